#include "app/modules/IrCommunicationDeviceModule.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>

#include <fmt/format.h>

#include "app/host/HostRequests.hpp"
#include "app/modules/ReactConnectorExtensions.hpp"
#include "core/Exceptions.hpp"
#include "core/devices/DeviceNames.hpp"
#include "core/io/AtomicFile.hpp"
#include "core/io/FileDescriptor.hpp"
#include "core/text/JsonText.hpp"
#include "errors/CodedErrors.hpp"
#include "errors/ForwardErrorException.hpp"

namespace Varnok::Ostrel::Modules {

namespace fs = std::filesystem;

namespace {

using Domain::Communication::ForwardErrorException;
using Model::CodedErrors;
using EndpointConfig = Models::SettingsModel::SettingsEndpointConfig;

constexpr std::string_view FirmwareTag = "[Firmware Version]";
// A version word longer than this is no version, whatever it starts with.
constexpr std::size_t MaxVersionWord = 256;

std::string ModuleAction() { return std::string(DeviceNames::IrCommunicationDevice) + ": WriteConfiguration"; }

[[noreturn]] void Raise(Model::CodedError error) { throw ForwardErrorException(std::move(error)); }

// The third space-separated word of the first line that begins with the tag,
// or none when no line does. The file is scanned, not held: only the start
// of each line and the version word are kept.
std::optional<std::string> FirmwareWord(int fd, const fs::path& path) {
    enum class State { Prefix, Skip, Firmware } state = State::Prefix;
    std::string prefix;
    std::string word;
    int spaces = 0;
    bool first = true;
    const auto version = [&]() { return word.size() > MaxVersionWord ? std::string() : word; };
    const auto lineEnd = [&]() -> bool {
        if (state == State::Firmware) return true;
        state = State::Prefix;
        prefix.clear();
        return false;
    };
    char buffer[4096];
    for (;;) {
        const std::size_t n = IO::ReadSome(fd, buffer, sizeof buffer, path);
        if (n == 0) break;
        std::string_view chunk(buffer, n);
        if (first) {
            first = false;
            if (chunk.starts_with("\xEF\xBB\xBF")) chunk.remove_prefix(3);
        }
        for (const char c : chunk) {
            if (c == '\n' || c == '\r') {
                if (lineEnd()) return version();
                continue;
            }
            switch (state) {
                case State::Prefix:
                    prefix.push_back(c);
                    if (!FirmwareTag.starts_with(prefix)) {
                        state = State::Skip;
                    } else if (prefix.size() == FirmwareTag.size()) {
                        state = State::Firmware;
                        spaces = 1;  // the tag's own
                    }
                    break;
                case State::Skip: break;
                case State::Firmware:
                    if (c == ' ') {
                        if (++spaces == 3) return version();
                    } else if (spaces == 2 && word.size() <= MaxVersionWord) {
                        word.push_back(c);
                    }
                    break;
            }
        }
    }
    if (state == State::Firmware) return version();
    return std::nullopt;
}

bool ReadOnlyFolder(int folder) {
    struct stat info {};
    if (::fstat(folder, &info) != 0) return false;
    if ((info.st_mode & 0222) == 0) return true;
    struct statvfs volume {};
    if (::fstatvfs(folder, &volume) == 0 && (volume.f_flag & ST_RDONLY) != 0) return true;
    return ::faccessat(folder, ".", W_OK, 0) != 0 && (errno == EACCES || errno == EROFS);
}

bool HoldsLineBreakOrNul(const std::optional<std::string>& text) {
    return text && text->find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos;
}

// Replaces `name` in `folder` through a flushed temporary file renamed over
// it, so a failure leaves the old file whole. A file that cannot be replaced
// there is the read-only refusal.
void ReplaceFile(int folder, const fs::path& shown, const std::string& name, std::string_view text,
                 const IO::WriteTerms& terms) {
    const fs::path target = shown / name;
    struct stat existing {};
    if (::fstatat(folder, name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0) {
        const bool writable = (existing.st_mode & 0222) != 0;
        if (S_ISDIR(existing.st_mode) || (S_ISREG(existing.st_mode) && !writable)) {
            Raise(CodedErrors::ReadonlyDirectory().SetException(
                IOException(fmt::format("Unable to replace '{}'.", IO::Shown(target)))));
        }
    }
    // Whatever else fails leaves the old file whole and is the generic refusal.
    IO::WriteAtomically(folder, shown, name, text, terms);
}

void RejectWith(ReactPromise& promise, const std::exception_ptr& failure) {
    // A coded failure keeps its error; anything else is the generic one.
    try {
        std::rethrow_exception(failure);
    } catch (const ForwardErrorException&) {
        promise.Reject(ReactConnectorExtensions::ToReactError(failure));
    } catch (const std::exception& e) {
        promise.Reject(ReactConnectorExtensions::ToReactError(
            std::make_exception_ptr(ForwardErrorException(CodedErrors::UnknownError(e, ModuleAction())))));
    } catch (...) {
        const Varnok::Exception unknown("An unknown failure.");
        promise.Reject(ReactConnectorExtensions::ToReactError(
            std::make_exception_ptr(ForwardErrorException(CodedErrors::UnknownError(unknown, ModuleAction())))));
    }
}

}  // namespace

std::optional<HeadFirmwareVersion> HeadFirmwareVersion::Parse(std::string_view text) {
    HeadFirmwareVersion version;
    std::size_t count = 0;
    for (;;) {
        const auto dot = text.find('.');
        const std::string_view part = text.substr(0, dot);
        if (count == version.parts_.size() || part.empty()) return std::nullopt;
        std::int64_t value = 0;
        for (const char c : part) {
            if (c < '0' || c > '9') return std::nullopt;
            value = value * 10 + (c - '0');
            if (value > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
        }
        version.parts_[count++] = value;
        if (dot == std::string_view::npos) break;
        text.remove_prefix(dot + 1);
    }
    if (count < 2) return std::nullopt;
    return version;
}

IrCommunicationDeviceModule::IrCommunicationDeviceModule(ModuleServices& services) : services_(services) {}

std::string IrCommunicationDeviceModule::ConfigurationText(const EndpointConfig& config) {
    return fmt::format("RAT={}\nCatMBand={}\nNBIoTBand={}\nRegion={}\n", config.RAT.value_or(""),
                       config.CatMBand.value_or(""), config.NBIoTBand.value_or(""), config.RegionCode.value_or(""));
}

void IrCommunicationDeviceModule::CheckFirmwareVersion(const fs::path& folder) {
    const IO::FileDescriptor at(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!at) Raise(CodedErrors::NotAFob());
    CheckFirmwareVersion(at.Get(), folder);
}

void IrCommunicationDeviceModule::CheckFirmwareVersion(int folder, const fs::path& shown) {
    const fs::path info = shown / InfoFileName;
    // Not through a link, and not waiting on a FIFO of that name: what is not
    // a regular file of the drive itself is no head's.
    IO::FileDescriptor fd;
    try {
        fd = IO::OpenRegularBeneath(folder, InfoFileName, O_RDONLY, info);
    } catch (const IOException&) {
        Raise(CodedErrors::NotAFob());
    }
    const auto word = FirmwareWord(fd.Get(), info);
    if (!word) Raise(CodedErrors::FobRequiresUpdate());
    const auto version = HeadFirmwareVersion::Parse(*word);
    if (!version || *version < *HeadFirmwareVersion::Parse(MinimumFirmware)) Raise(CodedErrors::FobRequiresUpdate());
}

void IrCommunicationDeviceModule::WriteConfiguration(const std::optional<std::string>& json,
                                                     std::shared_ptr<ReactPromise> promise) {
    std::string text;
    try {
        const auto config = EndpointConfig::FromJson(Varnok::Text::GivenJsonText(json, EndpointConfig::JsonSubject));
        // A null record would write a file of empty values over a good one.
        if (!config) throw ArgumentException("The configuration must be a JSON object.", "json");
        for (const auto& [name, value] :
             {std::pair{"RAT", &config->RAT}, std::pair{"CatMBand", &config->CatMBand},
              std::pair{"NBIoTBand", &config->NBIoTBand}, std::pair{"RegionCode", &config->RegionCode}}) {
            // An absent value would replace the head's one with an empty line.
            if (!*value) {
                throw ArgumentException(fmt::format("The configuration member \"{}\" is missing.", name), name);
            }
            // One value must not become a line of its own in the head's file.
            if (HoldsLineBreakOrNul(*value)) {
                throw ArgumentException(
                    fmt::format("The configuration member \"{}\" holds a line break or a NUL character.", name), name);
            }
        }
        text = ConfigurationText(*config);
    } catch (...) {
        RejectWith(*promise, std::current_exception());
        return;
    }
    PostToUi(services_, [this, promise, text = std::move(text)] {
        try {
            Host::PickFolder(services_.HostRequests, Host::PickerStart::Computer,
                             [this, promise, text](std::optional<fs::path> folder, std::exception_ptr failure) {
                                 // The answer comes on the input's thread: the files are handled elsewhere.
                                 services_.Pool.Post([this, promise, text, folder = std::move(folder),
                                                      problem = Host::FailureText(failure)] {
                                     try {
                                         if (problem) std::rethrow_exception(Host::RaiseAgain(problem));
                                         WriteToChosen(folder, text, *promise);
                                     } catch (...) {
                                         if (!promise->Settled()) RejectWith(*promise, std::current_exception());
                                     }
                                 });
                             });
        } catch (...) {
            if (!promise->Settled()) RejectWith(*promise, std::current_exception());
        }
    });
}

void IrCommunicationDeviceModule::WriteToChosen(const std::optional<fs::path>& folder, const std::string& text,
                                                ReactPromise& promise) {
    if (!folder) Raise(CodedErrors::ActionCanceled("Write Configuration"));
    // One opening of the chosen folder for every step: the head checked is
    // the one written to.
    IO::FileDescriptor at(::open(folder->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!at) Raise(CodedErrors::NotAFob());
    if (ReadOnlyFolder(at.Get())) Raise(CodedErrors::ReadonlyDirectory());
    CheckFirmwareVersion(at.Get(), *folder);
    ReplaceFile(at.Get(), *folder, ConfigFileName, text, FileWriteTerms(services_, [&promise](const fs::path&) {
                    promise.Resolve("{\n  \"Status\": null\n}");
                }));
}

}  // namespace Varnok::Ostrel::Modules
