// The firmware update of the cellular facade.
#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "core/Exceptions.hpp"
#include "core/services/EmptyProgressReporter.hpp"
#include "endpoint/cellular/BootloadEndpointCommand.hpp"
#include "endpoint/cellular/TeskarCellularIRCommunications.hpp"
#include "endpoint/firmware/BootloaderFile.hpp"
#include "endpoint/firmware/FirmwareVersionText.hpp"
#include "endpoint/firmware/ImageDigest.hpp"

namespace Varnok::Communication::Teskar::Cellular {

namespace {

// Sends allowed per block; it also scales the frame budget for the whole image.
constexpr int32_t BlockAttempts = 3;
// Filler for the tail of a short last block: the erased state of flash.
constexpr uint8_t BlockFiller = 0xFF;

// Warnings do not count, so an update that needed retries can still pass as successful.
bool HasGenericError(const std::vector<Error>& errors) {
    return std::any_of(errors.begin(), errors.end(),
                       [](const Error& e) { return e.Type() == ErrorType::GenericError; });
}

// Runs `action` up to `attempts` times while it times out; the retries and
// the final failure are recorded, everything but a time-out goes to the caller.
bool SuppressTimeout(std::vector<Error>& errors, const std::string& retryMessage, const std::string& failureMessage,
                     const std::function<void()>& action, int32_t attempts = 2) {
    // The first attempt records nothing. With the default of two, a complete failure leaves one
    // warning and one GenericError.
    for (int32_t attempt = 0; attempt < attempts; ++attempt) {
        if (attempt > 0) errors.emplace_back(ErrorType::Warning, retryMessage);
        try {
            action();
            return true;
        } catch (const TimeoutException&) {
        }
    }
    errors.emplace_back(ErrorType::GenericError, failureMessage);
    return false;
}

// Returns the number of image bytes read; the rest of the buffer keeps the filler. With 100 bytes
// left and a 256-byte buffer, bytes 100 to 255 stay 0xFF.
int32_t ReadAt(IO::Stream& image, int64_t offset, std::vector<uint8_t>& buffer) {
    std::fill(buffer.begin(), buffer.end(), BlockFiller);
    image.SetPosition(offset);
    int32_t total = 0;
    // One Read may hand over less than was asked, so reading goes on until the buffer is full or
    // the stream ends.
    while (total < static_cast<int32_t>(buffer.size())) {
        const auto read = image.Read(std::span(buffer).subspan(static_cast<std::size_t>(total)));
        if (read <= 0) break;
        total += read;
    }
    return total;
}

}  // namespace

// Runs in three phases: Enter announces the image and gets the first index, Program sends blocks
// at the indexes the endpoint answers with, and the version read back afterwards confirms the
// result. Time-outs, refused blocks and a wrong version end up in errors; other exceptions go to
// the caller. Pass a list without a GenericError, since one left from earlier stops the update
// right after Enter.
void TeskarCellularIRCommunications::Bootload(uint32_t productCode, std::string_view firmwareVersion, uint32_t fileCrc,
                                              std::span<const uint8_t> hash, IO::Stream& image,
                                              Services::IProgressReporter& reporter, std::vector<Error>& errors,
                                              int32_t blockSize) {
    // The block size is a divisor and the buffer size below, so it is checked first.
    if (blockSize <= 0) throw ArgumentOutOfRangeException("blockSize", "The block size must be positive");
    ThrowIfDisposed();
    const int64_t length = image.Length();
    BootloadEndpointCommand command(Coms(), Clock());

    // Rounds up so that a short tail counts as a block: 1000 bytes in blocks of 256 give 4.
    const int64_t blocks = (length + blockSize - 1) / blockSize;
    reporter.SetMaxProgress(static_cast<int32_t>(blocks));
    reporter.SetProgress(0);
    reporter.SetStyle(Services::ProgressStyle::Blocks);
    reporter.SetProgressText("Starting Update");
    // An index at or past the image's end leaves no bytes to send: the loading is done.
    const auto within = [length](int64_t index) { return std::min(index, length); };
    int64_t entered = 0;
    SuppressTimeout(
        errors, "Retrying to start update", "Unable to start update Align IR head with endpoint LED and retry", [&] {
            entered =
                command.Enter(productCode, firmwareVersion, static_cast<uint32_t>(length), fileCrc, hash).FileIndex;
        });
    // When every Enter attempt timed out, SuppressTimeout has left a GenericError, and that is
    // what this test finds.
    if (HasGenericError(errors) || reporter.Canceled()) return;
    // The endpoint may name an index other than 0; the loop takes its starting offset from this
    // position.
    image.SetPosition(within(entered));

    reporter.SetProgressText("Loading Firmware");
    std::vector<uint8_t> buffer(static_cast<std::size_t>(blockSize));
    // Holds the index as the endpoint reported it, not limited to the image length, for the
    // failure message.
    int64_t lastIndex = entered;
    // The endpoint steers the offsets: however it moves them, the image gets
    // no more frames than every block of it retried to the last attempt.
    int64_t framesLeft = BlockAttempts * std::max<int64_t>(blocks, 1);
    bool refused = false;
    // The stream position carries the next offset from one turn to the next, and reaching the
    // length ends the loading.
    while (!refused && !reporter.Canceled() && image.Position() < length) {
        int64_t offset = image.Position();
        bool sent = false;
        for (int32_t attempt = 0; attempt < BlockAttempts && !sent && framesLeft > 0; ++attempt) {
            if (attempt > 0) errors.emplace_back(ErrorType::Warning, fmt::format("Retrying at index {}", offset));
            // Every send reads the image afresh at the offset the endpoint asked for.
            ReadAt(image, offset, buffer);
            --framesLeft;
            try {
                // The whole buffer goes out, filler included, even for a short last block.
                const auto answer = command.Program(static_cast<uint32_t>(offset), buffer);
                lastIndex = answer.FileIndex;
                // An Ok that does not move the index on took nothing: it counts as a refusal.
                sent = answer.Response == SetResponse::Ok && answer.FileIndex > offset;
                // Taken over after a refusal too, so the next attempt goes to the index the
                // endpoint named. After a time-out the offset is unchanged and the same block is
                // sent again.
                offset = within(answer.FileIndex);
            } catch (const TimeoutException&) {
            }
        }
        // ReadAt has moved the position past the block, so the offset for the next turn is put
        // back.
        image.SetPosition(offset);
        if (sent) {
            reporter.SetProgress(reporter.Progress() + 1);
        } else {
            refused = true;
        }
    }
    if (image.Position() < length || reporter.Canceled()) {
        errors.emplace_back(ErrorType::GenericError, fmt::format("Failed to update endpoint at index {}", lastIndex));
        return;
    }

    reporter.SetStyle(Services::ProgressStyle::Marquee);
    reporter.SetProgressText("Validating Update Please Wait");
    Clock().Sleep(RestartWait);
    // Only a time-out is tried again. A wrong version is recorded inside the action, which then
    // returns normally and ends the validation.
    SuppressTimeout(
        errors, "Retrying Validation", "Validation timeout failure Align IR head with endpoint LED and retry", [&] {
            const auto reported = GetFirmwareVersion();
            if (!Firmware::FirmwareVersionText::SameVersion(reported, firmwareVersion))
                errors.emplace_back(
                    ErrorType::GenericError,
                    fmt::format("Validation failure unable to update endpoint Endpoint is reporting version {}",
                                reported));
        });
}

// Takes the key data from the file's named entries. The image is read through file.Data, so its
// position moves even though the file itself is const.
void TeskarCellularIRCommunications::Bootload(const Firmware::BootloaderFile& file,
                                              Services::IProgressReporter& reporter, std::vector<Error>& errors,
                                              int32_t blockSize) {
    if (!file.Data) throw ArgumentException("The firmware file holds no image", "file");
    const auto hash = file.Get<Firmware::ImageHash>("Hash");
    Bootload(file.Get<uint32_t>("ProductCode"), file.Get<std::string>("FirmwareVersion"), file.Get<uint32_t>("CRC"),
             hash, *file.Data, reporter, errors, blockSize);
}

void TeskarCellularIRCommunications::Bootload(const Firmware::BootloaderFile& file,
                                              Services::IProgressReporter& reporter, std::vector<Error>& errors) {
    Bootload(file, reporter, errors, DefaultBlockSize);
}

// For callers who want a single result: the CRC and hash are computed from the image, progress is
// discarded and the error list is reduced to one code. Exceptions that the full update lets
// through still reach the caller.
SetResponse TeskarCellularIRCommunications::Bootload(uint32_t productCode, std::string_view firmwareVersion,
                                                     IO::Stream& image) {
    const auto crc = Firmware::ImageDigest::CellularCrc(image);
    const auto hash = Firmware::ImageDigest::Md5(image);
    // Computing the digests reads the image, so it is rewound before the update.
    image.SetPosition(0);
    Services::EmptyProgressReporter reporter;
    std::vector<Error> errors;
    Bootload(productCode, firmwareVersion, crc, hash, image, reporter, errors, DefaultBlockSize);
    // Recorded retries alone still give Ok.
    return HasGenericError(errors) ? SetResponse::CommandFailed : SetResponse::Ok;
}

}  // namespace Varnok::Communication::Teskar::Cellular
