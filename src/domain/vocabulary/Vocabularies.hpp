/*
 * Gathers constant texts in structs that cannot be instantiated, so each use names both the group
 * and the text. The constants are views of literals and stay valid for the whole run. A few
 * entries are functions and return a fresh object by value: the re-home message and the masks
 * Float and Fixed. There is no shared state and no required order of calls.
 */
#pragma once
// The fixed texts the front end receives: device names, progress-dialog
// titles and messages, input masks and permission keys.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/devices/DeviceNames.hpp"
#include "domain/records/Message.hpp"

namespace Varnok::Ostrel {

struct DialogTitles {
    DialogTitles() = delete;
    static constexpr std::string_view Read = "Reading Device";
    // DialogMessages has no entry of this name; it holds a separate text for each of three valve
    // positions instead.
    static constexpr std::string_view ValveMovement = "Moving Valve";
    static constexpr std::string_view ValveRehome = "Re-Homing Valve";
    static constexpr std::string_view StorageMode = "Updating Device to Storage Mode";
    static constexpr std::string_view TestMode = "Updating Device to Test Mode";
    static constexpr std::string_view GetProgramData = "Loading Programming";
    static constexpr std::string_view SetProgramData = "Saving Programming";
    // ActivateEndpoint and ForceRf have no namesake in DialogMessages, so titles and messages
    // cannot be paired by name throughout.
    static constexpr std::string_view ActivateEndpoint = "Activating Endpoint";
    static constexpr std::string_view ForceRf = "Running Network Session";
};

// The texts keep their established spellings ("ValveParial", "postition").
struct DialogMessages {
    DialogMessages() = delete;
    static constexpr std::string_view Read = "Data processing in progress...";
    static constexpr std::string_view ValveRestricted = "Moving valve to restricted flow position in progress...";
    static constexpr std::string_view ValveParial = "Moving valve to partially restricted position in progress...";
    static constexpr std::string_view ValveOpen = "Moving valve to open postition in progress...";
    static constexpr std::string_view ValveRehome = "Re-Homing valve in progress...";
    static constexpr std::string_view StorageMode = "Updating device to Storage mode in progress...";
    static constexpr std::string_view TestMode = "Updating device to Test mode in progress...";
    static constexpr std::string_view GetProgramData = "Loading programming options in progress...";
    static constexpr std::string_view SetProgramData = "Saving programming changes in progress...";
};

// Returns a whole Message, not just a text, so the severity travels with the wording.
struct ResponseMessages {
    ResponseMessages() = delete;
    // A new record on every use.
    static Model::Message RehomeRequired() {
        return Model::Message(Model::Message::Severity::warning, "New Valve Detected. Re-Home Action is Required.");
    }
};

// Regular expressions the front end applies to typed input.
struct InputMasks {
    InputMasks() = delete;
    // The digit after the dot is optional, so "12." passes as well as "12.5", while "12.55" fails.
    // Empty input and a lone dot pass too, so a match does not prove there is a number to parse.
    static constexpr std::string_view SingleDecimalPlace = R"(^[0-9]*(\.[0-9]?)?$)";
    // The same text as Fixed(4), available without building a string.
    static constexpr std::string_view FourDecimalPlaces = R"(^[0-9]*(\.[0-9]{0,4})?$)";
    // Limits the length only: empty input passes, and so do leading zeros.
    static constexpr std::string_view NineDigitInteger = "^[0-9]{0,9}$";
    static constexpr std::string_view EightDigitInteger = "^[0-9]{0,8}$";
    // Needs at least one digit, unlike the two length masks above, and sets no upper limit. A
    // matching text can therefore still overflow an integer type.
    static constexpr std::string_view Integer = "^[0-9]+$";
    // A dot must be followed by a digit here: "12." fails, though SingleDecimalPlace takes it,
    // while ".5" and empty input pass. It returns an owned string, so do not keep a view of the
    // temporary.
    static std::string Float() { return R"(^[0-9]*(\.[0-9]+)?$)"; }
    // Up to `decimalDigits` decimals.
    static std::string Fixed(std::int32_t decimalDigits);
};

// One key, or several joined by commas: "OST:device:device:action"; the cloud
// keys "KVAL:OST:device:Parameters" or "...:Actions".
struct Permissions {
    Permissions() = delete;
    // Two keys in one string, with no blank after the comma. The action is spelled Local_Actuation
    // in the first and LocalActuation in the second, so neither can be derived from the other's
    // device name alone.
    static constexpr std::string_view OST_KavloPlusValve_LocalActuation =
        "OST:KavloPlus:KavloPlus:Local_Actuation,OST:KavloPlusValve:KavloPlusValve:LocalActuation";
    static constexpr std::string_view OST_KavloPlusValve_ReHome =
        "OST:KavloPlus:KavloPlus:Re_Home_Valve,OST:KavloPlusValve:KavloPlusValve:ReHome";
    static constexpr std::string_view OST_KavloPlusValve_Test =
        "OST:KavloPlus:KavloPlus:Enter_Test_Mode,OST:KavloPlusValve:KavloPlusValve:Test";
    // Teskar_Endpoint and TeskarEndpoint are different device words to a text comparison, and the
    // actions differ as well: Activation and Activate.
    static constexpr std::string_view OST_TeskarEndpoint_Activate =
        "OST:Teskar_Endpoint:Teskar_Endpoint:Activation,OST:TeskarEndpoint:TeskarEndpoint:Activate";
    static constexpr std::string_view OST_TeskarEndpoint_ClearAlarms = "OST:TeskarEndpoint:TeskarEndpoint:ClearAlarms";
    static constexpr std::string_view OST_TeskarEndpoint_ClockSync = "OST:TeskarEndpoint:TeskarEndpoint:ClockSync";
    static constexpr std::string_view OST_TeskarEndpoint_DeviceReset = "OST:TeskarEndpoint:TeskarEndpoint:DeviceReset";
    static constexpr std::string_view OST_TeskarEndpoint_ForceRead = "OST:TeskarEndpoint:TeskarEndpoint:ForceRead";
    // The key ends in "RF" in capitals, unlike the constant's name, which matters where case
    // counts.
    static constexpr std::string_view OST_TeskarEndpoint_ForceRf = "OST:TeskarEndpoint:TeskarEndpoint:ForceRF";
    static constexpr std::string_view OST_TeskarEndpoint_HighPower = "OST:TeskarEndpoint:TeskarEndpoint:HighPower";
    static constexpr std::string_view OST_TeskarEndpoint_ProgramDevice =
        "OST:TeskarEndpoint:TeskarEndpoint:ProgramDevice";
    static constexpr std::string_view OST_TeskarEndpoint_QuickRead = "OST:TeskarEndpoint:TeskarEndpoint:QuickRead";
    static constexpr std::string_view OST_TeskarEndpoint_Start = "OST:TeskarEndpoint:TeskarEndpoint:Start";
    static constexpr std::string_view OST_TeskarEndpoint_Pause = "OST:TeskarEndpoint:TeskarEndpoint:Pause";
    static constexpr std::string_view OST_TeskarEndpoint_Stop = "OST:TeskarEndpoint:TeskarEndpoint:Stop";
    // Cloud keys also have four parts, but the device stands once, in third place, and the last
    // part names a group, not a single action.
    static constexpr std::string_view KVAL_Teskar_Parameters = "KVAL:OST:TeskarEndpoint:Parameters";
    static constexpr std::string_view KVAL_Teskar_Actions = "KVAL:OST:TeskarEndpoint:Actions";
    static constexpr std::string_view KVAL_KavloG2_Parameters = "KVAL:OST:KavloG2:Parameters";
    // Three keys. The first stops after the device and has no action part, so code that splits at
    // colons cannot count on four parts.
    static constexpr std::string_view OST_KavloG2_ProgramDevice =
        "OST:KavloPlusG2:KavloPlusG2,OST:KavloG2:KavloG2:Program,OST:KavloG2:KavloG2:ProgramDevice";
    static constexpr std::string_view OST_KavloG2_Activate = "OST:KavloG2:KavloG2:Activate";
    static constexpr std::string_view OST_KavloG2_ExtractData = "OST:KavloG2:KavloG2:ExtractData";
    static constexpr std::string_view OST_KavloG2_StorageMode = "OST:KavloG2:KavloG2:StorageMode";
    static constexpr std::string_view OST_KavloG2_ZeroTotalizer = "OST:KavloG2:KavloG2:ZeroTotalizer";
    static constexpr std::string_view OST_KavloG2_ClearAlarms = "OST:KavloG2:KavloG2:ClearAlarms";
    static constexpr std::string_view OST_IrCommunicationDevice_WriteConfiguration =
        "OST:IrCommunicationDevice:IrCommunicationDevice:WriteConfiguration";
};

}  // namespace Varnok::Ostrel
