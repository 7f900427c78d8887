/*
 * Keeps track of the folder that downloads go to, asks the user for it when none is remembered,
 * and writes downloaded data into it. The token in the shared settings stands for the folder:
 * GetDownloadsFolderToken returns it or opens the picker, and GetDownloadsFolder turns it into a
 * path and saves it. PickDownloadDirectory withholds the token first to force the picker, and puts
 * it back if no new folder results. DownloadData needs a token already stored and opens no picker.
 * Picking and downloading are posted to the UI thread.
 */
#include "app/modules/DownloadFolder.hpp"

#include <exception>
#include <optional>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "app/modules/ApiException.hpp"
#include "app/modules/ReactConnectorExtensions.hpp"
#include "app/services/FolderListing.hpp"
#include "app/services/Settings.hpp"
#include "app/services/UserStorage.hpp"
#include "core/Exceptions.hpp"
#include "core/text/Ascii.hpp"
#include "errors/CodedErrors.hpp"
#include "errors/ForwardErrorException.hpp"

namespace Varnok::Ostrel::Modules {

namespace fs = std::filesystem;
using HostServices::Settings;

namespace {

using Text::Ascii::IsBlank;

std::optional<std::string> StoredToken() {
    const auto values = Settings::Values();
    // The token is copied under the settings' lock, so callers can use the result without holding
    // it.
    std::lock_guard lock(Settings::Lock());
    return values->downloadFolderToken;
}

// Call only from inside a catch block, as it reads the exception being handled. A promise that is
// already settled is left alone, so an error raised after Resolve does not answer twice.
void Reject(ReactPromise& promise) {
    if (!promise.Settled()) promise.Reject(ReactConnectorExtensions::ToReactError(std::current_exception()));
}

JsValue Text(const std::optional<std::string>& text) { return text ? JsValue(*text) : JsValue(nullptr); }

}  // namespace

// The three members are always present, with null for one that is not set.
JsValue DownloadFolder::FolderSettings() {
    const auto settings = Settings::DownloadFolderSettings();
    JsValue answer = JsValue::object();
    for (const char* member : {"downloadFolderToken", "downloadFolderPath", "downloadFolderName"}) {
        answer[member] = Text(settings.at(member));
    }
    return answer;
}

void DownloadFolder::CheckPicked() {
    if (IsBlank(StoredToken()))
        throw Domain::Communication::ForwardErrorException(Model::CodedErrors::NoDownloadDirectory());
}

// Yields a token, a failure, or neither when the user cancelled. A remembered token is yielded at
// once on the calling thread, before this returns; a picked one comes later on the UI thread. The
// services are held by reference until then.
void DownloadFolder::GetDownloadsFolderToken(ModuleServices& services, Yield<std::string> yield) {
    if (auto token = StoredToken(); !IsBlank(token)) {
        yield(std::move(token), nullptr);
        return;
    }
    // The answer comes on the input thread: the rest belongs on the UI thread.
    Host::PickFolder(services.HostRequests, Host::PickerStart::Downloads,
                     [&services, yield = std::move(yield)](std::optional<fs::path> picked, std::exception_ptr failure) {
                         // The failure crosses to the UI thread as text and is made into an
                         // exception again there.
                         auto problem = Host::FailureText(failure);
                         PostToUi(services, [yield, picked = std::move(picked), problem = std::move(problem)] {
                             if (problem) {
                                 yield(std::nullopt, Host::RaiseAgain(problem));
                             } else if (!picked) {
                                 yield(std::nullopt, nullptr);
                             } else {
                                 // The path's own text serves as the token. It is registered
                                 // before the yield, because the receiver may look the token up
                                 // with FolderOf straight away.
                                 HostServices::UserStorage::Picked(picked->string(), *picked);
                                 yield(picked->string(), nullptr);
                             }
                         });
                     });
}

// Yields the folder only once it has been saved as the download folder; an error in the lookup or
// the save is yielded as a failure. No folder and no failure means that the user cancelled or that
// the token led to no folder.
void DownloadFolder::GetDownloadsFolder(ModuleServices& services, Yield<fs::path> yield) {
    GetDownloadsFolderToken(services,
                            [yield = std::move(yield)](std::optional<std::string> token, std::exception_ptr failure) {
                                if (failure || !token) {
                                    yield(std::nullopt, failure);
                                    return;
                                }
                                std::optional<fs::path> folder;
                                try {
                                    folder = HostServices::UserStorage::FolderOf(token);
                                    if (folder) Settings::SaveDownloadFolder(*token, *folder);
                                } catch (...) {
                                    yield(std::nullopt, std::current_exception());
                                    return;
                                }
                                // Outside the try block, so that an exception from the receiver is
                                // not caught above and yielded to it a second time.
                                yield(std::move(folder), nullptr);
                            });
}

void DownloadFolder::PickDownloadDirectory(ModuleServices& services, Host::PromisePtr promise) {
    PostToUi(services, [&services, promise = std::move(promise)] {
        // Cleared in memory only, so that the picker always shows.
        std::optional<std::string> remembered;
        try {
            remembered = Settings::WithholdDownloadFolderToken();
            GetDownloadsFolder(
                services, [promise, remembered](std::optional<fs::path> folder, std::exception_ptr failure) {
                    // This may run after the outer try block has been left, so it needs its own
                    // handler to reject the promise.
                    try {
                        if (!folder) {
                            // A picker that failed keeps the old folder as a cancelled one does.
                            Settings::RestoreDownloadFolderToken(remembered);
                            if (failure) std::rethrow_exception(failure);
                            // Thrown to the handler just below, so a cancelled choice is rejected
                            // through the same conversion as any other error. The token is back in
                            // place by then.
                            throw DownloadFolderSelectionCanceled();
                        }
                        // Read after GetDownloadsFolder has saved the choice, so the answer
                        // describes the new folder. The dump is a single line, and bytes that are
                        // not UTF-8 are replaced instead of raising an error.
                        promise->Resolve(FolderSettings().dump(-1, ' ', false, JsValue::error_handler_t::replace));
                    } catch (...) {
                        Reject(*promise);
                    }
                });
        } catch (...) {
            // No picker opened (none could be asked for): the old folder stays.
            Settings::RestoreDownloadFolderToken(remembered);
            Reject(*promise);
        }
    });
}

void DownloadFolder::DownloadData(ModuleServices& services, const std::optional<std::string>& name,
                                  const std::optional<std::string>& data, Host::PromisePtr promise) {
    PostToUi(services, [&services, name, data, promise = std::move(promise)] {
        try {
            // Comes first, so that without a picked folder the promise is rejected before any file
            // is begun.
            CheckPicked();
            HostServices::UserStorage storage;
            // Written whole before it takes its name: a download cut short
            // leaves no file behind to take the name from the next one.
            storage.Create(name.value_or(std::string()), {data.value_or(std::string())},
                           FileWriteTerms(services, [&promise](const fs::path& placed) {
                               JsValue answer = FolderSettings();
                               answer["Status"] = "OK";
                               // Taken from the path where the file was placed, not from the
                               // requested name: /d/a.csv answers "a.csv".
                               answer["downloadFileName"] = placed.filename().string();
                               promise->Resolve(answer.dump(-1, ' ', false, JsValue::error_handler_t::replace));
                           }));
        } catch (...) {
            Reject(*promise);
        }
    });
}

// Lists the installed location, not the download folder, so it works without a picked folder.
void DownloadFolder::BrowseFiles(ModuleServices& services, Host::PromisePtr promise) {
    ProcessCommand(services, std::string(), std::move(promise), [&services](ReactPromise& p) {
        const auto listing = HostServices::FolderListing::Of(InstalledLocation(services));
        const JsValue answer{{"files", listing.files}, {"folders", listing.folders}};
        p.Resolve(answer.dump(-1, ' ', false, JsValue::error_handler_t::replace));
    });
}

}  // namespace Varnok::Ostrel::Modules
