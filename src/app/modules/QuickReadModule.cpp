/*
 * Runs the promise-taking requests as pool tasks and turns radio broadcasts into JSON updates. A
 * start opens a channel, gives it to a command and lets that command's packet callback push items
 * into the batch, which decides when they leave. The Zel and Vor listeners are separate but share
 * this one batch and its stopwatch. Detail and extraction requests borrow the Zel listener's
 * protocol under fields_, so that listener must be started first, while starts and stops requested
 * through promises queue on operations_. Fake data, when present, replaces the radio for a quick
 * read and bypasses the batch.
 */
#include "app/modules/QuickReadModule.hpp"

#include <utility>

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "app/models/CommandResponse.hpp"
#include "app/modules/ApiException.hpp"
#include "app/modules/FakeData.hpp"
#include "app/modules/DownloadFolder.hpp"
#include "app/modules/InfraredChannels.hpp"
#include "app/modules/ReactConnectorExtensions.hpp"
#include "app/services/Settings.hpp"
#include "commands/radio/QuickReadDetails.hpp"
#include "commands/radio/RadioDataExtraction.hpp"
#include "core/Exceptions.hpp"
#include "core/text/Ascii.hpp"
#include "core/text/DateText.hpp"
#include "core/text/JsonText.hpp"
#include "errors/CodedErrors.hpp"
#include "errors/ForwardErrorException.hpp"

namespace Varnok::Ostrel::Modules {

namespace {

using JsonValue = nlohmann::ordered_json;
using Commands::QuickReadItem;
using Varnok::Communication::Teskar::MobileMessageReceivedPacket;
using Varnok::Communication::Teskar::PacketPtr;


// Builds the exception and leaves the throw to the caller, so one wording serves both a member of
// the wrong JSON type and a date text that does not parse.
FormatException WrongType(std::string_view member, std::string_view type) {
    return FormatException(fmt::format("The JSON value of '{}' could not be converted to {}.", member, type));
}

// A document read as the platform's default reader does: plain JSON, names
// matched exactly.
JsonValue ParseDocument(const std::optional<std::string>& json, std::string_view subject) {
    return Varnok::Text::ParseJson<JsonValue>(json, {.Subject = subject});
}

// Refuses arrays, texts and numbers before a member is looked up. FakeReplay calls ParseDocument
// instead because its text must be a list.
JsonValue ParseObject(const std::optional<std::string>& json, std::string_view subject) {
    auto document = ParseDocument(json, subject);
    if (!document.is_object()) throw FormatException("The JSON value could not be converted to an object.");
    return document;
}

// The member as `T`, none when it is absent; `type` names T in a refusal.
template <class T>
std::optional<T> Read(const JsonValue& object, std::string_view member, std::string_view type,
                      Varnok::Text::JsonNull null = Varnok::Text::JsonNull::Refused) {
    return Varnok::Text::JsonMemberAs<T>(
        object, member, [type](std::string_view name, const JsonValue&) { return WrongType(name, type); }, null);
}

// The fallback stands in for an absent member only; a present value of the wrong type throws
// instead of being replaced.
template <class T>
T Integer(const JsonValue& object, std::string_view member, T fallback, std::string_view type) {
    return Read<T>(object, member, type).value_or(fallback);
}

bool Boolean(const JsonValue& object, std::string_view member, bool fallback) {
    return Read<bool>(object, member, "a boolean").value_or(fallback);
}

// Passes JsonNull::Absent, so a null text gives the fallback just as a missing one does, whereas
// Integer and Boolean leave null handling at Refused.
std::string String(const JsonValue& object, std::string_view member, std::string fallback) {
    return Read<std::string>(object, member, "a string", Varnok::Text::JsonNull::Absent).value_or(std::move(fallback));
}

// A fake-data item, its members named as the update writes them.
QuickReadItem ReadItem(const JsonValue& object) {
    if (!object.is_object()) throw FormatException("The JSON value could not be converted to a quick-read item.");
    QuickReadItem item;
    // An absent time keeps the item's own default. A text that ParseDate cannot read fails with
    // the same error as a value of another JSON type.
    if (const auto text = Read<std::string>(object, "PacketReceived", "a date and time")) {
        const auto date = Text::ParseDate(*text, DateTimeStyles::RoundtripKind);
        if (!date) throw WrongType("PacketReceived", "a date and time");
        item.PacketReceived = *date;
    }
    item.Technology = String(object, "Technology", item.Technology);
    item.Name = String(object, "Name", item.Name);
    item.SerialNumber = String(object, "SerialNumber", item.SerialNumber);
    item.CurrentReading = Integer<uint32_t>(object, "CurrentReading", 0, "an unsigned 32-bit number");
    // Absent and null both leave this reading empty, which stays distinct from a real reading of
    // 0. CurrentReading has no such state and becomes 0 when absent.
    item.MidnightReading =
        Read<uint32_t>(object, "MidnightReading", "an unsigned 32-bit number", Varnok::Text::JsonNull::Absent);
    item.Status = String(object, "Status", item.Status);
    item.Signal = Integer<int32_t>(object, "Signal", 0, "a 32-bit number");
    item.SignalBars = Integer<int32_t>(object, "SignalBars", 0, "a 32-bit number");
    item.ViaIrRf = Boolean(object, "ViaIrRf", false);
    item.Tamper = Boolean(object, "Tamper", false);
    item.NoUsage = Boolean(object, "NoUsage", false);
    item.LowBattery = Boolean(object, "LowBattery", false);
    item.MeterType = String(object, "MeterType", item.MeterType);
    item.CoverRemoval = Boolean(object, "CoverRemoval", false);
    item.ReverseFlow = Boolean(object, "ReverseFlow", false);
    item.IndexChanged = Boolean(object, "IndexChanged", false);
    item.EndpointType = String(object, "EndpointType", item.EndpointType);
    return item;
}

// The module's coded error for the reply the extraction went without.
ApiException Unanswered(Commands::DataExtractionGap gap) {
    // IntervalHistory only breaks, so the return after the switch serves it and the function has a
    // result on every path.
    switch (gap) {
        case Commands::DataExtractionGap::ExtendedStatus: return ApiException::CannotReadExtendedStatus();
        case Commands::DataExtractionGap::MobileConfiguration: return ApiException::CannotReadMobileConfiguration();
        case Commands::DataExtractionGap::IntervalHistory: break;
    }
    return ApiException::CannotReadIntervalHistory();
}

// A configuration without a port name compares as empty text. Listener::Port is an optional, so a
// listener with no port recorded still differs from it.
std::string ConfiguredPort(const Communication::CommConfiguration& config) { return config.PortName.value_or(""); }

}  // namespace

// ---- The batch ----

QuickReadBatch::QuickReadBatch(Services::IClock& clock) : clock_(clock), stopwatch_(clock) {}

// The timer is stopped with the lock released, so a callback blocked on mutex_ can take it, find
// its generation outdated and return.
QuickReadBatch::~QuickReadBatch() {
    std::unique_ptr<Services::ITimer> timer;
    {
        std::lock_guard lock(mutex_);
        timer = Disarm();
    }
    if (timer) timer->Stop();
}

// Starting a second listener leaves the running stopwatch alone; a reset would push back the
// moment when items already waiting may leave.
void QuickReadBatch::Start() {
    std::lock_guard lock(mutex_);
    if (!stopwatch_.IsRunning()) stopwatch_.Start();
}

// The replaced timer is declared before the lock because locals are destroyed in reverse order:
// the lock goes first, then the timer. Swapping the two lines would destroy the timer while mutex_
// is held.
void QuickReadBatch::Add(QuickReadItem item) {
    std::unique_ptr<Services::ITimer> replaced;
    std::lock_guard lock(mutex_);
    mobileReads_.push_back(std::move(item));
    const auto elapsed = stopwatch_.Elapsed();
    if (elapsed > SendInterval) {
        // An armed timer was meant for the items that leave now, so it is cancelled before they
        // are sent.
        replaced = Disarm();
        Emit();
    } else if (!armed_) {
        // The comparison above is strict, so at exactly 1000 ms an item still waits; hence the
        // extra millisecond. With 400 ms elapsed the timer is due in 1000 + 1 - 400 = 601 ms.
        // Later items find armed_ set and join the same wait.
        replaced = Arm(SendInterval + Services::Milliseconds(1) - elapsed);
    }
}

// The stopwatch is not reset, so the next item is still timed from the last update. Disarming also
// makes a timer callback that is waiting for the lock do nothing.
void QuickReadBatch::Clear() {
    std::unique_ptr<Services::ITimer> replaced;
    std::lock_guard lock(mutex_);
    mobileReads_ = {};
    replaced = Disarm();
}

std::size_t QuickReadBatch::Pending() const {
    std::lock_guard lock(mutex_);
    return mobileReads_.size();
}

std::unique_ptr<Services::ITimer> QuickReadBatch::Arm(Services::Milliseconds due) {
    auto replaced = Disarm();
    armed_ = true;
    // Read after Disarm has raised the counter, so the callback carries the number of this arming
    // and matches until the next Arm or Disarm.
    const auto generation = generation_;
    timer_ = clock_.StartTimer(due, Services::Milliseconds(0), [this, generation] { OnTimer(generation); });
    return replaced;
}

// Raising the generation is what really cancels: a callback that has already begun cannot be
// recalled, but OnTimer compares its number and returns. The caller receives the timer so that it
// can outlive the lock.
std::unique_ptr<Services::ITimer> QuickReadBatch::Disarm() {
    armed_ = false;
    ++generation_;
    return std::move(timer_);
}

void QuickReadBatch::OnTimer(std::uint64_t generation) {
    // A timer may destroy itself in its own callback.
    std::unique_ptr<Services::ITimer> replaced;
    std::lock_guard lock(mutex_);
    if (generation != generation_) return;
    armed_ = false;
    if (mobileReads_.empty()) return;
    // The stopwatch is checked again rather than trusting the timer. If it fired early, at 990 ms
    // say, the batch is armed once more for 11 ms instead of being sent too soon.
    const auto elapsed = stopwatch_.Elapsed();
    if (elapsed > SendInterval) {
        Emit();
    } else {
        replaced = Arm(SendInterval + Services::Milliseconds(1) - elapsed);
    }
}

// Needs mutex_ held by the caller. The raiser runs under that lock too, so it must not call back
// into the batch, whose mutex is not recursive. The items are taken out even when no raiser is
// set.
void QuickReadBatch::Emit() {
    const auto taken = std::exchange(mobileReads_, {});
    stopwatch_.Restart();
    if (RaiseQuickReadUpdate) RaiseQuickReadUpdate(QuickReadItem::Json(taken));
}

// ---- The parameters ----

QuickReadModule::QuickReadDetailsParameters QuickReadModule::QuickReadDetailsParameters::Read(
    const std::optional<std::string>& json) {
    const auto object = ParseObject(json, "The details request text");
    QuickReadDetailsParameters parameters;
    parameters.SerialNumber = Integer<uint32_t>(object, "SerialNumber", 0, "an unsigned 32-bit number");
    parameters.GetExtendedStatus = Boolean(object, "GetExtendedStatus", false);
    parameters.GetFirmwareVersion = Boolean(object, "GetFirmwareVersion", false);
    parameters.GetLocation = Boolean(object, "GetLocation", false);
    return parameters;
}

QuickReadModule::DataExtractionParameters QuickReadModule::DataExtractionParameters::Read(
    const std::optional<std::string>& json) {
    // An absent serial number is read as 0, which ExtractData then refuses as missing.
    const auto object = ParseObject(json, "The data extraction request text");
    DataExtractionParameters parameters;
    parameters.SerialNumber = Integer<uint32_t>(object, "SerialNumber", 0, "an unsigned 32-bit number");
    parameters.Days = Integer<uint8_t>(object, "Days", 0, "an unsigned 8-bit number");
    parameters.TestCircle = Integer<int32_t>(object, "TestCircle", 0, "a 32-bit number");
    return parameters;
}

// ---- The module ----

QuickReadModule::QuickReadModule(ModuleServices& services, RadioChannelMaker channels)
    : services_(services), channels_(std::move(channels)), batch_(std::make_shared<QuickReadBatch>(services.Clock)) {
    if (!channels_) {
        // The default maker captures the clock's address rather than the module, so the clock has
        // to live as long as the maker does.
        Services::IClock* clock = &services_.Clock;
        channels_ = [clock](const Communication::CommConfiguration& config)
            -> std::unique_ptr<Varnok::Communication::IRawCommunications> {
            return InfraredChannels::Serial(config, *clock);
        };
    }
}

QuickReadModule::~QuickReadModule() { RemoveListeners(0); }

std::string QuickReadModule::SuccessAnswer() {
    Models::CommandResponse response;
    response.Status = Models::CommandResponse::Statuses::Success;
    return response.Json();
}

// The task captures this, so the module must outlive the work it has posted. An exception from the
// operation rejects the promise, which lets the operations below simply throw.
void QuickReadModule::OnPool(std::shared_ptr<ReactPromise> promise, std::function<void(ReactPromise&)> run) {
    services_.Pool.Post([this, promise = std::move(promise), run = std::move(run)] {
        try {
            run(*promise);
        } catch (...) {
            if (!promise->Settled()) {
                promise->Reject(ReactConnectorExtensions::ToReactError(std::current_exception()));
            } else {
                // A promise settles once, so a failure after the answer can only be logged.
                services_.Log.Error("A quick-read operation failed after it had answered.");
            }
        }
    });
}

// Expects operations_ to be held, since the steps release fields_ between them and two starts
// could otherwise mix. The listener's fields are set before the radio is initialized, so every
// failure from there on is undone by the outer catch.
template <class C>
void QuickReadModule::Start(Listener<C>& listener, const Communication::CommConfiguration& config, bool vor,
                            bool radioInitFailure) {
    std::shared_ptr<C> running;
    {
        std::lock_guard lock(fields_);
        // A listener on another port is stopped first; one on this port
        // still holds it, so the opening below fails and stops it.
        if (listener.Command && listener.Port != ConfiguredPort(config)) {
            running = std::exchange(listener.Command, nullptr);
            listener.Port.reset();
        }
    }
    // Disposed outside fields_, so a request asking for the protocol does not wait for the
    // shutdown.
    if (running) running->Dispose();

    std::unique_ptr<Varnok::Communication::IRawCommunications> channel;
    try {
        config.CheckForCommPort();
        channel = channels_(config);
        auto command = std::make_shared<C>();
        {
            std::lock_guard lock(fields_);
            listener.Command = command;
            listener.Port = ConfiguredPort(config);
        }
        try {
            command->Initialize(std::move(channel), services_.Clock, &services_.Log);
            // The callback holds the batch weakly: a packet arriving after the module has released
            // it is dropped and does not keep it alive. Packets that are not mobile messages are
            // ignored.
            std::weak_ptr<QuickReadBatch> batch = batch_;
            command->Execute([batch](const PacketPtr& packet) {
                const auto* broadcast = dynamic_cast<const MobileMessageReceivedPacket*>(packet.get());
                if (broadcast == nullptr) return;
                if (const auto target = batch.lock()) target->Add(QuickReadItem(*broadcast));
            });
        } catch (...) {
            // Covers only Initialize and Execute; a failure to check or open the port keeps its
            // own error. The original exception stays nested inside the coded one.
            if (radioInitFailure) std::throw_with_nested(ApiException::RadioInitFailure(vor));
            throw;
        }
        batch_->Start();
    } catch (...) {
        std::shared_ptr<C> failed;
        {
            std::lock_guard lock(fields_);
            // This takes whichever command the listener holds: the new one when the radio failed,
            // or the earlier one on the same port when the opening failed. Either way the edition
            // ends up stopped.
            failed = std::exchange(listener.Command, nullptr);
            listener.Port.reset();
        }
        if (failed) failed->Dispose();
        channel.reset();
        throw;
    }
}

// Stopping a listener that is not running does nothing, so the stop requests still answer success.
template <class C>
void QuickReadModule::Stop(Listener<C>& listener) {
    std::shared_ptr<C> running;
    {
        std::lock_guard lock(fields_);
        running = std::exchange(listener.Command, nullptr);
        listener.Port.reset();
    }
    if (running) running->Dispose();
}

void QuickReadModule::StartZel(std::shared_ptr<ReactPromise> promise) {
    OnPool(std::move(promise), [this](ReactPromise& p) {
        // Settings are read before waiting for operations_, so a start queued behind another uses
        // the configuration as it was before the wait.
        const auto config = HostServices::Settings::ZelRfConfiguration();
        std::lock_guard lock(operations_);
        Start(zel_, config, false, true);
        p.Resolve(SuccessAnswer());
    });
}

void QuickReadModule::StartVor(std::shared_ptr<ReactPromise> promise) {
    OnPool(std::move(promise), [this](ReactPromise& p) {
        const auto config = HostServices::Settings::VorRfConfiguration();
        std::lock_guard lock(operations_);
        // The third argument only selects the Vor form of the initialization error; the listener
        // passed decides which command type is run.
        Start(vor_, config, true, true);
        p.Resolve(SuccessAnswer());
    });
}

void QuickReadModule::StopZel(std::shared_ptr<ReactPromise> promise) {
    OnPool(std::move(promise), [this](ReactPromise& p) {
        std::lock_guard lock(operations_);
        Stop(zel_);
        p.Resolve(SuccessAnswer());
    });
}

void QuickReadModule::Stopvor(std::shared_ptr<ReactPromise> promise) {
    OnPool(std::move(promise), [this](ReactPromise& p) {
        std::lock_guard lock(operations_);
        Stop(vor_);
        p.Resolve(SuccessAnswer());
    });
}

// The count is ignored: any call stops both editions, and the destructor relies on that.
void QuickReadModule::RemoveListeners(int32_t) {
    Stop(zel_);
    Stop(vor_);
}

// Subscribing needs no bookkeeping, as updates go to the raisers whether or not a listener was
// added.
void QuickReadModule::AddListener(const std::optional<std::string>&) {}

void QuickReadModule::ClearBuffer(std::shared_ptr<ReactPromise> promise) {
    OnPool(std::move(promise), [this](ReactPromise& p) {
        batch_->Clear();
        p.Resolve(SuccessAnswer());
    });
}

// With fake data no port is opened, and the answer comes only after the whole replay. The radio
// path passes false for the last flag, so an initialization failure reaches the front end under
// its own error and not as RadioInitFailure.
void QuickReadModule::QuickRead(std::shared_ptr<ReactPromise> promise) {
    OnPool(std::move(promise), [this](ReactPromise& p) {
        if (auto canned =
                FakeData::GetFakeData("QuickRead", services_.Clock, services_.LocalFolder, *services_.Shutdown)) {
            FakeReplay(*canned);
        } else {
            const auto config = HostServices::Settings::ZelRfConfiguration();
            std::lock_guard lock(operations_);
            Start(zel_, config, false, false);
        }
        p.Resolve(SuccessAnswer());
    });
}

// All items are parsed before the first is sent, so a malformed one fails the replay without any
// update. Each item is an update of its own, spaced by the recorded times: two items 300 ms apart
// go out 300 ms apart, with no limit of one a second.
void QuickReadModule::FakeReplay(const std::string& text) {
    const auto document = ParseDocument(text, "The fake-data text");
    if (!document.is_array()) throw FormatException("The JSON value could not be converted to a list of items.");
    std::vector<QuickReadItem> items;
    for (const auto& element : document) items.push_back(ReadItem(element));
    std::optional<DateTime> previous;
    for (const auto& item : items) {
        // An item older than the one before goes out at once.
        if (previous && item.PacketReceived > *previous) {
            const auto wait = (item.PacketReceived - *previous).Ticks / TimeSpan::TicksPerMillisecond;
            // Two items' times can be any distance apart: the host's end cuts the wait short.
            services_.Shutdown->Wait(services_.Clock, Services::Milliseconds(wait));
        }
        previous = item.PacketReceived;
        if (batch_->RaiseQuickReadUpdate) batch_->RaiseQuickReadUpdate(item.Json());
    }
}

// The shared pointer returned keeps the protocol object alive for the caller even if the listener
// is stopped during its request.
std::shared_ptr<Varnok::Communication::Teskar::ITransceiverProtocol> QuickReadModule::ZelProtocol() const {
    std::lock_guard lock(fields_);
    return zel_.Command ? zel_.Command->XcvrProtocol() : nullptr;
}

std::shared_ptr<Varnok::Communication::Teskar::ITransceiverProtocol> QuickReadModule::VorProtocol() const {
    std::lock_guard lock(fields_);
    return vor_.Command ? vor_.Command->XcvrProtocol() : nullptr;
}

void QuickReadModule::QuickReadDetails(std::optional<std::string> json, std::shared_ptr<ReactPromise> promise) {
    OnPool(std::move(promise), [this, json = std::move(json)](ReactPromise& p) {
        ReadDetails(json);
        p.Resolve(SuccessAnswer());
    });
}

// The request text is parsed before the listener is looked up, so a malformed request fails as
// such even with no listener running. operations_ is not taken, so a long read does not hold up a
// stop.
void QuickReadModule::ReadDetails(const std::optional<std::string>& json) {
    const auto parameters = QuickReadDetailsParameters::Read(json);
    // Only a delay or an injected error of the file counts.
    (void)FakeData::GetFakeData("QuickReadDetails", services_.Clock, services_.LocalFolder, *services_.Shutdown);
    const auto protocol = ZelProtocol();
    if (!protocol) throw ApiException::MobileReadsNotRunning();
    auto details = Commands::QuickReadDetailCollection::ForRequest(
        parameters.SerialNumber, parameters.GetExtendedStatus, parameters.GetFirmwareVersion, parameters.GetLocation);
    details.Read(protocol, [this](const std::string& text) {
        if (RaiseQuickReadDetailUpdate) RaiseQuickReadDetailUpdate(text);
    });
}

void QuickReadModule::DataExtraction(std::optional<std::string> json, std::shared_ptr<ReactPromise> promise) {
    OnPool(std::move(promise), [this, json = std::move(json)](ReactPromise& p) { p.Resolve(ExtractData(json)); });
}

// The order of the checks decides which error is reported: no listener comes first, then the
// download folder, then a malformed request, then serial number 0.
std::string QuickReadModule::ExtractData(const std::optional<std::string>& json) {
    const auto protocol = ZelProtocol();
    if (!protocol) throw ApiException::ZelRadioNotListening();
    DownloadFolder::CheckPicked();
    const auto parameters = DataExtractionParameters::Read(json);
    if (parameters.SerialNumber == 0) throw ApiException::MissingSerialNumber();

    try {
        auto extraction = Commands::RadioDataExtraction::Read(protocol, parameters.SerialNumber, parameters.Days);
        Models::CommandResponse response;
        response.Status = Models::CommandResponse::Statuses::Success;
        response.Add("Interval", extraction.Interval);
        response.Add("History", std::move(extraction.History));
        response.Add("SerialNumber", parameters.SerialNumber);
        response.Add("Days", parameters.Days);
        return response.Json();
    } catch (const Commands::DataExtractionIncomplete& incomplete) {
        // Only an incomplete extraction is translated into a coded error; other exceptions pass on
        // to OnPool unchanged.
        throw Unanswered(incomplete.Gap);
    }
}

// A raiser that is still unset is tested for and skipped where updates are sent, so items heard
// before this are lost rather than causing a failure.
void QuickReadModule::AddEvents(Host::ModuleBuilder& builder) {
    builder.AddInitializer(Host::EventInitializer("quickReadUpdate", batch_->RaiseQuickReadUpdate));
    builder.AddInitializer(Host::EventInitializer("quickReadDetailsUpdate", RaiseQuickReadDetailUpdate));
}

}  // namespace Varnok::Ostrel::Modules
