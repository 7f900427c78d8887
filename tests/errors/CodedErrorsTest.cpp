/*
 * Checks the coded error factories, the record they return and the exception that carries such a
 * record to a caller. Expected records sit in one table whose rows hold a callable beside the
 * exact texts, and a single loop calls each one and compares field by field. Separate tests follow
 * an exception's text into a record, show that records share no state, and replace one cause by
 * another. The last tests wrap records in the forwarding exception and read them back after a
 * catch by base class. The tests depend on no order among themselves, since each builds its own
 * records.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/Exceptions.hpp"
#include "errors/CodedError.hpp"
#include "errors/CodedErrors.hpp"
#include "errors/ForwardErrorException.hpp"

using Varnok::Ostrel::Domain::Communication::ForwardErrorException;
using Varnok::Ostrel::Model::CodedError;
using Varnok::Ostrel::Model::CodedErrors;

namespace {

using Text = std::optional<std::string>;
using Map = std::map<std::string, std::string>;

// Expected Data for the errors that point the user to the settings page. It is compared as a whole
// map, so an extra key in a record fails the check; InvalidSerialPortNamed adds two keys and
// therefore spells out its own map.
const Map kSettingsLink{{"link", "Settings"}};

// One expected record together with the call that makes it. The rows are filled by position, so
// the member order is part of the table's format: adding or moving a member here shifts the
// meaning of the values in the rows.
struct CatalogueCase {
    const char* name;
    // A std::function takes both forms used in the table: the plain name of a factory that needs
    // no argument, and a lambda that supplies arguments or leaves a defaulted one out.
    std::function<CodedError()> make;
    const char* code;
    std::string message;
    // Unset and empty are different expectations. A row with std::nullopt demands that the factory
    // leaves the action unset, and an empty string would not match it.
    Text action;
    // The defaults let a row stop after the action, and the loop then requires both remaining
    // fields to be unset. A row that expects data but no reason must still write std::nullopt for
    // the reason, as NoComPort does, because positions cannot be skipped.
    Text reason = std::nullopt;
    std::optional<Map> data = std::nullopt;
};

// Values run from 0 for Start to 5 for TestMode. The table tries both ends and also passes a plain
// 7, which matches no enumerator, so the number itself is expected in the quotes.
enum class OperatingModeAction : int { Start, Stop, Pause, Activate, Hibernate, TestMode };
// The values are not consecutive, so a name has to be found by value and not by position: 98 must
// give ChecksumFailure and 10 must give CommandLocked. The number 0x41 matches none of them and is
// expected in decimal, as 65.
enum class ProgramResponse : int { Success = 6, ChecksumFailure = 98, CommandLocked = 10 };

// Builds the table afresh and returns it by value. The factories are not run here; each row only
// stores how to call one, and the loop in the test makes the calls later.
std::vector<CatalogueCase> Catalogue() {
    // Its text appears in none of the expected messages below, because the communication errors
    // use fixed wording. UnknownError is the row that shows the text of its exception, and it is
    // given the other object.
    const Varnok::TimeoutException timeout("port read timed out");
    // The word boom must come out behind the fixed prefix, giving "Unknown Error Encountered:
    // boom".
    const std::runtime_error failure("boom");
    // Lambdas that use the two local exceptions capture by copy, since the locals are gone when
    // the rows are called; a reference would dangle. Codes are not unique: DI-102, DI-103 and
    // DI-119 each belong to more than one factory, so a row is identified by its name. Number
    // formats differ too. Status codes are padded to four upper-case digits, 0xabc giving 0x0ABC,
    // while meter sizes and units use at least two lower-case digits, 5 giving 0x05 and 0x1A3
    // giving 0x1a3. A size of -1 prints as its 32-bit pattern, 0xffffffff.
    return {
        {"UnableToOpenComm", [=] { return CodedErrors::UnableToOpenComm(timeout); }, "DI-100",
         "Unable to open communications. Ensure other applications are not using the same COM port", "Read"},
        {"CommunicationTimeout", [=] { return CodedErrors::CommunicationTimeout(timeout, "ClearAlarms"); }, "DI-102",
         "Communication timed out. Please ensure that the IR Programming Cable is properly aligned. If aligned "
         "properly, check that you are using the correct COM port.",
         "ClearAlarms"},
        {"VorSignOnRefused", [=] { return CodedErrors::VorSignOnRefused(timeout); }, "DI-102",
         "A Vor endpoint answered but refused the sign-on. Please check the settings "
         "VNK.TeskarVorWakeUpSender.SignOnWord and VNK.LegacyPasswordGenerator.MasterKey.",
         "Read"},
        {"UnknownError", [=] { return CodedErrors::UnknownError(failure); }, "DI-103",
         "Unknown Error Encountered: boom", "Read"},
        {"UnknownPelagonError", [] { return CodedErrors::UnknownPelagonError(0x1F); }, "DI-103",
         "Unknown Error Encountered: 0x001F", "Read"},
        {"UnknownPelagonErrorHighBits", [] { return CodedErrors::UnknownPelagonError(0xFF00, "Zero Totalizer"); },
         "DI-103", "Unknown Error Encountered: 0xFF00", "Zero Totalizer"},
        {"UnknownFirmwareError", [] { return CodedErrors::UnknownFirmwareError(0xabc, std::nullopt); }, "DI-104",
         "Unknown Error Encountered. The firmware returned the following status: 0x0ABC", std::nullopt},
        {"UnknownDevice", CodedErrors::UnknownDevice, "DI-107",
         "Unknown device detected. Please ensure that the device is compatible with software.", std::nullopt},
        {"ValveMovementFailed", CodedErrors::ValveMovementFailed, "DI-108", "Valve movement failed", "Valve Movement"},
        {"UnsupportedDevice", CodedErrors::UnsupportedDevice, "DI-109",
         "Unsupported device detected. Please ensure that the device is compatible with software.", std::nullopt},
        {"NoActiveAlarmsToClear", CodedErrors::NoActiveAlarmsToClear, "DI-110",
         "This device does not have any active alarms to clear.", "Clear Alarms"},
        {"NoComPort", CodedErrors::NoComPort, "DI-113", "The IR COM Port has not been configured", std::nullopt,
         std::nullopt, kSettingsLink},
        {"NoDownloadDirectory", CodedErrors::NoDownloadDirectory, "DI-115",
         "This command writes a file to your Download directory.  Please go to the settings page to configure your "
         "Download directory.",
         std::nullopt, std::nullopt, kSettingsLink},
        {"ProgrammingJsonParsingError", [] { return CodedErrors::ProgrammingJsonParsingError("bad unit"); }, "DI-118",
         "Programming failed.  Please contact technical support.", "Programming - JSON Parsing", "bad unit"},
        {"PossibleMovedIRCable", [] { return CodedErrors::PossibleMovedIRCable("Clearing alarms", "Clear Alarms"); },
         "DI-119", "Clearing alarms\nCheck that the IR Programming Cable was not moved to another device.",
         "Clear Alarms"},
        {"PossibleMovedIRCableNoTask", [] { return CodedErrors::PossibleMovedIRCable(std::nullopt); }, "DI-119",
         "\nCheck that the IR Programming Cable was not moved to another device.", "Read"},
        {"SomeParametersNotProgrammed", CodedErrors::SomeParametersNotProgrammed, "DI-119",
         "Some Parameters Were Not Programmed Successfully", std::nullopt},
        {"ParametersNotProgrammed", CodedErrors::ParametersNotProgrammed, "DI-120",
         "The Parameters Were Not Programmed Successfully", std::nullopt},
        {"FailedToReadProgrammableItems", CodedErrors::FailedToReadProgrammableItems, "DI-127",
         "Failed to Read Programmable Items", "Read Programmable Items"},
        {"UnsupportedMeterSize", [] { return CodedErrors::UnsupportedMeterSize(0x1A3); }, "DI-129",
         "Unsupported meter size: 0x1a3", std::nullopt},
        {"UnsupportedUnitOfMeasure", [] { return CodedErrors::UnsupportedUnitOfMeasure(5); }, "DI-130",
         "Unsupported volume Unit-of-Measure: 0x05", std::nullopt},
        {"UnsupportedMeterSizeUom", [] { return CodedErrors::UnsupportedMeterSizeUom(3, 0x11); }, "DI-131",
         "Unsupported meter size/volume unit combination: Meter-Size=0x03, Unit-of-Measure=0x11", std::nullopt},
        {"UnsupportedMeterSizeNegative", [] { return CodedErrors::UnsupportedMeterSize(-1); }, "DI-129",
         "Unsupported meter size: 0xffffffff", std::nullopt},
        {"InvalidOperatingMode", [] { return CodedErrors::InvalidOperatingMode(OperatingModeAction::TestMode); },
         "DI-133", "'TestMode' is not a valid operating mode", "SetOperatingMode"},
        {"InvalidOperatingModeStart", [] { return CodedErrors::InvalidOperatingMode(OperatingModeAction::Start); },
         "DI-133", "'Start' is not a valid operating mode", "SetOperatingMode"},
        {"InvalidOperatingModeOutside", [] { return CodedErrors::InvalidOperatingMode(7); }, "DI-133",
         "'7' is not a valid operating mode", "SetOperatingMode"},
        {"SetOperatingModeFailed", CodedErrors::SetOperatingModeFailed, "DI-134",
         "Operating Mode change failed.  The Operating Mode has not been changed.", "SetOperatingMode"},
        {"ActionNotSupported", CodedErrors::ActionNotSupported, "DI-135", "This device does not support that action.",
         std::nullopt},
        {"MinimumFirmwareVersion", [] { return CodedErrors::MinimumFirmwareVersion("1.11.1200", "1.10.7"); }, "DI-136",
         "That command is only available with firmware 1.11.1200 and above.  Your current firmware version is 1.10.7",
         "EndpointActivation"},
        {"DownloadDirectorySettingCorrupt", CodedErrors::DownloadDirectorySettingCorrupt, "DI-137",
         "The Download Directory setting has become corrupt.  Please go to the settings page to re-configure your "
         "Download directory (you can select the same directory).",
         std::nullopt, std::nullopt, kSettingsLink},
        {"ReadonlyDirectory", CodedErrors::ReadonlyDirectory, "DI-138",
         "The configuration cannot be written to the location that you chose .  Please retry, and choose a different "
         "directory.",
         "IrCommunicationDevice WriteConfiguration"},
        {"ActionCanceled", [] { return CodedErrors::ActionCanceled("Endpoint Activation"); }, "DI-139",
         "The following action was canceled during its operation: Endpoint Activation", "Endpoint Activation"},
        {"ActionCanceledDefault", [] { return CodedErrors::ActionCanceled(); }, "DI-139",
         "The following action was canceled during its operation: Read", "Read"},
        {"ActionCanceledNone", [] { return CodedErrors::ActionCanceled(std::nullopt); }, "DI-139",
         "The following action was canceled during its operation: ", std::nullopt},
        {"InvalidSerialPort", CodedErrors::InvalidSerialPort, "DI-140", "Serial port invalid or already in use.",
         std::nullopt, std::nullopt, kSettingsLink},
        {"InvalidSerialPortNamed", [] { return CodedErrors::InvalidSerialPortNamed("/dev/ttyUSB0", "It is in use."); },
         "DI-140", "Serial port invalid or already in use.", std::nullopt, std::nullopt,
         Map{{"link", "Settings"}, {"port", "/dev/ttyUSB0"}, {"reason", "It is in use."}}},
        {"NoZelRfComPort", CodedErrors::NoZelRfComPort, "DI-141", "The Zel RF COM Port has not been configured",
         std::nullopt, std::nullopt, kSettingsLink},
        {"NotAFob", CodedErrors::NotAFob, "DI-144",
         "The drive you selected does not appear to be an IR Communication Device.  Please verify that the USB cable "
         "is plugged in to the IR Communication Device, and that you have selected the correct drive.",
         "IrCommunicationDevice WriteConfiguration"},
        {"FobRequiresUpdate", CodedErrors::FobRequiresUpdate, "DI-145",
         "The IR Communication Device requires a firmware update in order to configure the device for the desired "
         "country when activating Teskar Cellular VREB endpoints.  Please see the Sarvik Downloads page for updated "
         "firmware and installation instructions.\nIf further assistance is required, please contact Technical "
         "Support with any questions.",
         "IrCommunicationDevice WriteConfiguration"},
        {"NoVorRfComPort", CodedErrors::NoVorRfComPort, "DI-146", "The Vor RF COM Port has not been configured",
         std::nullopt, std::nullopt, kSettingsLink},
        {"DrisselLcdLocked", [] { return CodedErrors::DrisselLcdLocked("Drissel LCD Zero Totalizer"); }, "DI-153",
         "Cannot program meter.  Device locked.", "Drissel LCD Zero Totalizer"},
        {"DrisselLcdCommunicationsError", CodedErrors::DrisselLcdCommunicationsError, "DI-154",
         "Communication error.  Please try again.", "Drissel LCD Zero Totalizer"},
        {"DrisselLcdUnknownError", [] { return CodedErrors::DrisselLcdUnknownError(ProgramResponse::ChecksumFailure); },
         "DI-155", "An unknown error has occurred. The command returned ChecksumFailure", "Drissel LCD Zero Totalizer"},
        {"DrisselLcdUnknownErrorLocked",
         [] { return CodedErrors::DrisselLcdUnknownError(ProgramResponse::CommandLocked); }, "DI-155",
         "An unknown error has occurred. The command returned CommandLocked", "Drissel LCD Zero Totalizer"},
        {"DrisselLcdUnknownErrorOutside", [] { return CodedErrors::DrisselLcdUnknownError(0x41); }, "DI-155",
         "An unknown error has occurred. The command returned 65", "Drissel LCD Zero Totalizer"},
        {"DrisselLcdParsingError", [] { return CodedErrors::DrisselLcdParsingError(); }, "DI-156",
         "There was a problem processing the requested change.  Please re-read the meter, and try again.",
         "DrisselLcd Programming - JSON Parsing"},
        {"DrisselLcdProgrammingError", [] { return CodedErrors::DrisselLcdProgrammingError("checksum"); }, "DI-157",
         "There was a problem processing the requested change.  Try pressing 'Save' again.  If that fails, please "
         "re-read the meter and try again.",
         "DrisselLcd Programming", "checksum"},
        {"DrisselLcdSerialNumber", CodedErrors::DrisselLcdSerialNumber, "DI-158",
         "Serial Number mismatch.  Did you move the IR head to a different meter?", "DrisselLcd Programming"},
    };
}

}  // namespace

// Compares the text exactly, including double spaces and line breaks, so rewording a message means
// changing its row as well. The exception text is left to the next test, because the table has no
// column for it.
TEST(CodedErrorsTest, CatalogueGivesExactRecords) {
    for (const auto& c : Catalogue()) {
        // The checks below are the same lines for each row, so without this name a failure would
        // not show which factory it came from.
        SCOPED_TRACE(c.name);
        // The factory runs here, after Catalogue() has returned. The loop keeps the returned
        // vector alive until it ends, which is why a reference to a row is fine.
        const CodedError e = c.make();
        EXPECT_EQ(e.Code, c.code);
        EXPECT_EQ(e.Message, c.message);
        EXPECT_EQ(e.Action, c.action);
        EXPECT_EQ(e.Reason, c.reason);
        EXPECT_EQ(e.Severity, "Error");
        // Both sides are optional maps: they match when both are unset or when both hold the same
        // pairs.
        EXPECT_EQ(e.Data, c.data);
        // Also holds for the rows that are given an exception: the factories take over its text
        // but no stack trace and no source.
        EXPECT_FALSE(e.StackTrace.has_value());
        EXPECT_FALSE(e.Source.has_value());
    }
}

// Uses an IOException where the table uses a TimeoutException and a runtime_error, so the recorded
// text has to come from the object passed in and not from one particular type.
TEST(CodedErrorsTest, FactoriesGivenAnExceptionRecordItsMessage) {
    const Varnok::IOException io("Access to the port is denied.");
    EXPECT_EQ(CodedErrors::UnableToOpenComm(io).ExceptionMessage, "Access to the port is denied.");
    EXPECT_EQ(CodedErrors::CommunicationTimeout(io).ExceptionMessage, "Access to the port is denied.");
    // The message appears twice: after the prefix and as the exception text.
    const auto unknown = CodedErrors::UnknownError(io, "Zero Totalizer");
    // The action argument must not leak into the message; it is passed here only to replace the
    // default.
    EXPECT_EQ(unknown.Message, "Unknown Error Encountered: Access to the port is denied.");
    EXPECT_EQ(unknown.ExceptionMessage, "Access to the port is denied.");
    // Factories without an exception leave the exception text unset.
    EXPECT_FALSE(CodedErrors::NoComPort().ExceptionMessage.has_value());
}

// Guards against factories that hand out shared data. One record is changed in three fields, and
// both an earlier record and a newly made one must still show the original values.
TEST(CodedErrorsTest, EveryCallBuildsAnIndependentRecord) {
    auto first = CodedErrors::NoComPort();
    const auto second = CodedErrors::NoComPort();
    first.Message = "changed";
    // Writes into the existing map instead of assigning a new one, as that is the change a shared
    // map would pass on to the second record. It relies on NoComPort setting Data with a "link"
    // key.
    first.Data->at("link") = "Elsewhere";
    first.Action = "Read";
    EXPECT_EQ(second.Message, "The IR COM Port has not been configured");
    EXPECT_EQ(second.Data, kSettingsLink);
    EXPECT_FALSE(second.Action.has_value());
    // A third record, made after the changes, must equal the second as a whole. This would fail if
    // the edits had reached a stored template.
    EXPECT_EQ(CodedErrors::NoComPort(), second);
}

namespace {

// An exception whose what() is null, as a careless subclass might return.
struct NullMessage : std::exception {
    // Building a std::string from a null pointer is undefined behaviour, so code that copies
    // what() into a record has to test the pointer first. The checks that use this type depend on
    // that test.
    const char* what() const noexcept override { return nullptr; }
};

}  // namespace

// Follows a record from blank, through construction from an exception, to a change of cause, and
// ends with an exception that has no text.
TEST(CodedErrorTest, ConstructionAndSetException) {
    const CodedError blank;
    EXPECT_EQ(blank.Severity, "Error");
    // An optional counts as true when it holds a value, even an empty string, so this requires the
    // fields to be unset and not merely empty.
    EXPECT_FALSE(blank.Code || blank.Message || blank.Action || blank.Reason || blank.ExceptionMessage ||
                 blank.StackTrace || blank.Source || blank.Data);

    const CodedError fromException(Varnok::FormatException("bad digits"));
    EXPECT_EQ(fromException.ExceptionMessage, "bad digits");
    EXPECT_EQ(fromException.Severity, "Error");
    EXPECT_FALSE(fromException.Data.has_value());

    // A later cause replaces everything recorded of an earlier one.
    CodedError e = CodedErrors::InvalidSerialPort();
    // Gives SetException something to clear. Data needs no such line, because InvalidSerialPort
    // already fills it with the settings link.
    e.StackTrace = "old stack";
    e.Source = "old source";
    // The result is bound to a reference so that the address check can show that SetException
    // returns the same record and not a copy, which is what makes chained calls work on the
    // original.
    CodedError& chained = e.SetException(std::runtime_error("new"));
    EXPECT_EQ(&chained, &e);
    EXPECT_EQ(e.ExceptionMessage, "new");
    EXPECT_FALSE(e.StackTrace || e.Source || e.Data);
    // The code describes the error and not its cause, so it must survive the change. Data, in
    // contrast, is dropped together with the stack trace and source.
    EXPECT_EQ(e.Code, "DI-140");

    // Without a text the field stays unset; it does not become an empty string.
    EXPECT_FALSE(CodedError(NullMessage{}).ExceptionMessage.has_value());
    // The prefix is kept with its trailing space and nothing is added after it.
    EXPECT_EQ(CodedErrors::UnknownError(NullMessage{}).Message, "Unknown Error Encountered: ");
}

// Covers three ways to build the exception: record alone, record with an inner exception, and a
// record without a message.
TEST(ForwardErrorExceptionTest, CarriesTheErrorAndItsMessage) {
    const ForwardErrorException plain(CodedErrors::ActionNotSupported());
    // The record does have a message here, yet what() gives the default text. The record's message
    // becomes the exception's message when an inner exception is passed along, as the wrapped case
    // shows, so callers of the short form read the details from Error.
    EXPECT_STREQ(plain.what(),
                 "Exception of type 'Varnok.Ostrel.Domain.Communication.ForwardErrorException' was thrown.");
    EXPECT_EQ(plain.Error.Code, "DI-135");
    // A null exception_ptr converts to false, which is how the absence of an inner exception
    // shows.
    EXPECT_FALSE(plain.InnerException());

    std::exception_ptr inner;
    try {
        // The exception has to be really thrown, because std::current_exception returns a null
        // pointer outside a handler.
        throw Varnok::TimeoutException();
    } catch (...) {
        // The exception_ptr shares ownership of the exception object, which therefore outlives
        // this handler and can be rethrown further down.
        inner = std::current_exception();
    }
    const ForwardErrorException wrapped(CodedErrors::CommunicationTimeout(Varnok::TimeoutException()), inner);
    // Dereferencing is valid because CommunicationTimeout always sets a message; on an unset
    // optional it would be undefined.
    EXPECT_EQ(wrapped.Message(), *wrapped.Error.Message);
    EXPECT_EQ(wrapped.Error.Code, "DI-102");
    // Rethrowing shows that the concrete type survives storage, not just that some pointer was
    // kept.
    EXPECT_THROW(std::rethrow_exception(wrapped.InnerException()), Varnok::TimeoutException);

    // A record without a message falls back to the default message.
    EXPECT_STREQ(ForwardErrorException(CodedError{}, inner).what(), ForwardErrorException::DefaultMessage());
}

TEST(ForwardErrorExceptionTest, IsCaughtAsThePlatformErrorAndKeepsTheRecord) {
    try {
        throw ForwardErrorException(CodedErrors::NoVorRfComPort());
    } catch (const Varnok::Exception& e) {
        // The handler must catch by reference: a copy of the base type would lose the record. The
        // pointer form of dynamic_cast gives null on a mismatch where the reference form would
        // throw.
        const auto* forwarded = dynamic_cast<const ForwardErrorException*>(&e);
        // An ASSERT leaves the test at once, so the next line cannot dereference null.
        ASSERT_NE(forwarded, nullptr);
        EXPECT_EQ(forwarded->Error, CodedErrors::NoVorRfComPort());
    }
}
