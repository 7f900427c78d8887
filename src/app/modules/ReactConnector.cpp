/*
 * Answers the front end's general requests: cancelling, logging, support and store information,
 * the clipboard and downloads. Running commands report themselves through SetActive, and Cancel
 * picks up that shared action from another call, with activeMutex_ between them. The platform
 * parts are completed once at construction, and the store is created only when first asked for.
 * Each request settles its promise itself or hands it to the helper that does.
 */
#include "app/modules/ReactConnector.hpp"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "app/host/Clipboard.hpp"
#include "app/models/LoggingResponse.hpp"
#include "app/modules/DownloadFolder.hpp"
#include "app/modules/ReactConnectorExtensions.hpp"
#include "app/services/Settings.hpp"
#include "core/Exceptions.hpp"
#include "core/services/DateTimeProvider.hpp"
#include "core/text/Ascii.hpp"
#include "core/text/JsonText.hpp"
#include "core/text/StringExtensions.hpp"
#include "viewmodel/response/ResponseKinds.hpp"

namespace Varnok::Ostrel::Modules {

namespace {

using Text::Ascii::IsBlank;

// A function-local static is built once, even with concurrent first calls, and lives until the
// program ends, so its address can be kept in a Platform.
const Varnok::Services::ITimeProvider& SystemTime() {
    static const Varnok::Services::DateTimeProvider time;
    return time;
}

// Fills in only what the caller left out. Store is a maker, not a store: it is set here but not
// called until StoreContext needs it.
ReactConnector::Platform Completed(ReactConnector::Platform platform, const ModuleServices& services) {
    if (!platform.SerialDevices) platform.SerialDevices = std::make_shared<SystemSerialDevices>();
    if (!platform.Information)
        platform.Information = std::make_shared<HostServices::LinuxPlatformInformation>(InstalledLocation(services));
    if (!platform.Store) platform.Store = [] { return std::make_shared<HostServices::NoStoreContext>(); };
    if (platform.Time == nullptr) platform.Time = &SystemTime();
    return platform;
}

}  // namespace

// applicationLog_ dereferences platform_.Time, so platform_ must be initialized first, which
// depends on the order of declaration in the class. The callback captures this, tying commands_ to
// the connector's lifetime.
ReactConnector::ReactConnector(ModuleServices& services, DeviceCommandContext commands, Platform platform)
    : services_(services),
      platform_(Completed(std::move(platform), services)),
      commands_(services, std::move(commands),
                [this](std::shared_ptr<ICancelableAction> command) { SetActive(std::move(command)); }),
      applicationLog_(services_.LocalFolder, *platform_.Time) {}

// Blank parameters, a missing interval and a text that is no number all give 90 days, while "30"
// gives 30. An interval that is not a JSON string throws.
std::int32_t ReactConnector::DaysToExtract(const std::optional<std::string>& parameters, const DateTime& now) {
    constexpr std::int32_t AllDays = 90;
    if (IsBlank(parameters)) return AllDays;
    const auto document = Varnok::Text::ParseJson<nlohmann::ordered_json>(
        *parameters, {.Subject = "The data-log parameters text", .Comments = true});
    const auto interval = Varnok::Text::JsonMemberAs<std::string>(document, "interval", [](auto, const auto&) {
        return FormatException("The data-log \"interval\" must be a JSON string.");
    });
    if (!interval) return AllDays;
    // A text that is no decimal number keeps the default rather than asking for no days.
    const std::int32_t days = StringExtensions::ToInt32(*interval).value_or(AllDays);
    // The walk reads the day before the first one asked: it must still be a calendar day.
    const std::int64_t mostDays = now.Ticks() / TimeSpan::TicksPerDay - 1;
    // The upper bound is one less than the whole days since the calendar began: at day 739000 up
    // to 738999 days are accepted. A parsed "0" or a negative number is refused, not turned into
    // the default.
    if (days < 1 || days > mostDays) {
        throw FormatException(
            fmt::format("The data-log \"interval\" must be a number of days from 1 to {}.", mostDays));
    }
    return days;
}

// No argument at all is passed on as an absent text and so means 90 days. The time comes from the
// platform, so a substituted clock also moves the upper bound.
Varnok::Ostrel::Commands::CommandArguments ReactConnector::DataLogArguments(const Host::Arguments& args,
                                                                            const ReactConnector& module) {
    return {.Days = DaysToExtract(args.empty() ? std::nullopt : args.front().Text, module.platform_.Time->UtcNow())};
}

void ReactConnector::SetActive(std::shared_ptr<ICancelableAction> action) {
    std::lock_guard lock(activeMutex_);
    active_ = std::move(action);
}

// The action is copied under the lock and cancelled after its release. The copy keeps it alive if
// SetActive replaces it meanwhile, and SetActive can run during the cancel without blocking on
// activeMutex_.
void ReactConnector::Cancel(ReactPromise& promise) {
    ViewModel::CanceledResponse response;
    std::shared_ptr<ICancelableAction> active;
    {
        std::lock_guard lock(activeMutex_);
        active = active_;
    }
    try {
        if (active) {
            active->Cancel();
            response.Status = ViewModel::ResponseStatus::Success;
            promise.Resolve(response.ToJsonText(ViewModel::JsonForm::Cancel()));
        } else {
            promise.Reject(ReactConnectorExtensions::ToReactError(response, std::string("DI-114"), std::nullopt,
                                                                  std::string("No active actions to cancel"),
                                                                  ViewModel::ResponseStatus::Failed));
        }
    } catch (...) {
        // The exception may come after the promise was settled, and a second answer must not be
        // given.
        if (!promise.Settled()) promise.Reject(ReactConnectorExtensions::ToReactError(std::current_exception()));
    }
}

std::string ReactConnector::LogFileName() {
    return HostServices::ApplicationLog::LogFileName(SystemTime().UtcNow().ToLocalTime());
}

void ReactConnector::Log(const std::optional<std::string>& message, std::shared_ptr<ReactPromise> promise) {
    // The UI thread when there is one: a serial queue, as the log's own is.
    auto& queue = services_.Ui != nullptr ? *services_.Ui : logQueue_;
    // The message is copied into the task because the caller's reference may be gone when the
    // queue reaches it. An absent message is logged as an empty one.
    queue.Post([this, message = message.value_or(""), promise = std::move(promise)] {
        try {
            // A line refused because the host stops is never written after its rejection.
            services_.Shutdown->Commit([&] {
                applicationLog_.Append(message);
                Models::LoggingResponse response(ViewModel::ResponseStatus::Success);
                promise->Resolve(response.ToJsonText(ViewModel::JsonForm::Cancel()));
            });
        } catch (...) {
            if (!promise->Settled()) promise->Reject(ReactConnectorExtensions::ToReactError(std::current_exception()));
        }
    });
}

void ReactConnector::GetSupportInfo(std::shared_ptr<ReactPromise> promise) {
    ProcessCommand(services_, "", std::move(promise), [this](ReactPromise& p) {
        p.Resolve(HostServices::SupportInformation::Json(*platform_.Information, *platform_.SerialDevices));
    });
}

// Failures come by two routes: the outer catch handles a request that could not be made, the
// callback one that the front end reports later. The reported text is wrapped in an exception so
// both are rejected in the same form.
void ReactConnector::CopyToClipboard(const std::optional<std::string>& data, std::shared_ptr<ReactPromise> promise) {
    PostToUi(services_, [this, text = data.value_or(""), promise = std::move(promise)] {
        try {
            // Settled where the front end's answer arrives: it holds nothing but the promise.
            Host::CopyToClipboard(services_.HostRequests, text, [promise](std::optional<std::string> failure) {
                if (!failure) {
                    promise->Resolve(R"({"Status":"OK"})");
                } else if (!promise->Settled()) {
                    promise->Reject(ReactConnectorExtensions::ToReactError(
                        std::make_exception_ptr(InvalidOperationException(*failure))));
                }
            });
        } catch (...) {
            if (!promise->Settled()) promise->Reject(ReactConnectorExtensions::ToReactError(std::current_exception()));
        }
    });
}

// Concurrent first calls share one store. If the maker throws, call_once stays open and the next
// request tries again. The maker must not return null, since the result is dereferenced.
HostServices::IStoreContext& ReactConnector::StoreContext() {
    std::call_once(storeOnce_, [this] { store_ = platform_.Store(); });
    return *store_;
}

void ReactConnector::CheckForUpdates(std::shared_ptr<ReactPromise> promise) {
    ProcessCommand(services_, "CheckForUpdates", std::move(promise), [this](ReactPromise& p) {
        auto& store = StoreContext();
        const auto updates = store.GetAppAndOptionalStorePackageUpdates();
        const auto product = store.GetStoreProduct();
        // A missing product is passed on as it is, whereas GetStoreInfo treats it as an error.
        p.Resolve(HostServices::StoreInformation::UpdatesJson(updates, product));
    });
}

void ReactConnector::GetStoreInfo(std::shared_ptr<ReactPromise> promise) {
    ProcessCommand(services_, "", std::move(promise), [this](ReactPromise& p) {
        const auto product = StoreContext().GetStoreProduct();
        if (!product) throw InvalidOperationException("The application store does not know this application.");
        // A known product without extended data still resolves, with an empty text.
        p.Resolve(product->ExtendedJsonData.value_or(""));
    });
}

// This and the two calls below move the promise into DownloadFolder, which has to settle it;
// nothing is caught here.
void ReactConnector::PickDownloadDirectory(std::shared_ptr<ReactPromise> promise) {
    DownloadFolder::PickDownloadDirectory(services_, std::move(promise));
}

void ReactConnector::DownloadData(const std::optional<std::string>& name, const std::optional<std::string>& data,
                                  std::shared_ptr<ReactPromise> promise) {
    DownloadFolder::DownloadData(services_, name, data, std::move(promise));
}

void ReactConnector::BrowseFiles(std::shared_ptr<ReactPromise> promise) {
    DownloadFolder::BrowseFiles(services_, std::move(promise));
}

}  // namespace Varnok::Ostrel::Modules
