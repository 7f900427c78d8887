#pragma once
// "QuickReadModule": the radio listeners of the two endpoint editions, whose
// heard broadcasts go to the front end in batches of at most one a second,
// and the detail and history requests to one endpoint through the running
// Zel listener.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/host/ModuleBuilder.hpp"
#include "app/modules/ModuleServices.hpp"
#include "commands/radio/QuickReadCommand.hpp"
#include "commands/radio/QuickReadItem.hpp"
#include "core/services/Clock.hpp"
#include "endpoint/radio/TransceiverProtocol.hpp"
#include "transport/CommConfiguration.hpp"
#include "transport/IRawCommunications.hpp"

namespace Varnok::Ostrel::Modules {

// The items heard since the last update. An item heard more than a second
// after the last update goes out at once with those waiting; the others wait
// for a timer due 1001 ms after that update, so no item waits for a later
// broadcast and updates stay at most one a second.
class QuickReadBatch {
public:
    static constexpr Services::Milliseconds SendInterval{1000};

    // The clock must outlive the batch.
    explicit QuickReadBatch(Services::IClock& clock);
    ~QuickReadBatch();
    QuickReadBatch(const QuickReadBatch&) = delete;
    QuickReadBatch& operator=(const QuickReadBatch&) = delete;

    // Emits "quickReadUpdate"; called under the batch's lock, so updates
    // leave in the order they were made.
    Host::EventRaiser RaiseQuickReadUpdate;

    // Starts the batch clock unless it runs already.
    void Start();
    void Add(Commands::QuickReadItem item);
    // Drops the items waiting.
    void Clear();
    std::size_t Pending() const;

private:
    // The timer replaced; destroy it after the lock is released.
    std::unique_ptr<Services::ITimer> Arm(Services::Milliseconds due);
    std::unique_ptr<Services::ITimer> Disarm();
    void OnTimer(std::uint64_t generation);
    void Emit();

    Services::IClock& clock_;
    mutable std::mutex mutex_;
    std::vector<Commands::QuickReadItem> mobileReads_;
    Services::Stopwatch stopwatch_;
    std::unique_ptr<Services::ITimer> timer_;
    std::uint64_t generation_ = 0;
    bool armed_ = false;
};

class QuickReadModule {
public:
    // Opens a transceiver's port; by default a new serial channel
    // ("DI-140" when the port cannot be opened).
    using RadioChannelMaker = std::function<std::unique_ptr<Varnok::Communication::IRawCommunications>(
        const Communication::CommConfiguration& config)>;

    struct QuickReadDetailsParameters {
        uint32_t SerialNumber = 0;
        bool GetExtendedStatus = false;
        bool GetFirmwareVersion = false;
        bool GetLocation = false;

        // Members matched exactly; an absent one keeps its default, one of
        // the wrong type fails (FormatException).
        static QuickReadDetailsParameters Read(const std::optional<std::string>& json);
    };

    struct DataExtractionParameters {
        uint32_t SerialNumber = 0;
        uint8_t Days = 0;
        int32_t TestCircle = 0;

        static DataExtractionParameters Read(const std::optional<std::string>& json);
    };

    QuickReadModule(ModuleServices& services, RadioChannelMaker channels = nullptr);
    // Stops both listeners.
    ~QuickReadModule();
    QuickReadModule(const QuickReadModule&) = delete;
    QuickReadModule& operator=(const QuickReadModule&) = delete;

    // Every operation runs on the pool and settles its promise there.
    void QuickRead(std::shared_ptr<ReactPromise> promise);
    void ClearBuffer(std::shared_ptr<ReactPromise> promise);
    void StartZel(std::shared_ptr<ReactPromise> promise);
    void StopZel(std::shared_ptr<ReactPromise> promise);
    void StartVor(std::shared_ptr<ReactPromise> promise);
    void Stopvor(std::shared_ptr<ReactPromise> promise);
    void RemoveListeners(int32_t count);
    void AddListener(const std::optional<std::string>& eventName);
    void QuickReadDetails(std::optional<std::string> json, std::shared_ptr<ReactPromise> promise);
    void DataExtraction(std::optional<std::string> json, std::shared_ptr<ReactPromise> promise);

    QuickReadBatch& Batch() { return *batch_; }
    Host::EventRaiser RaiseQuickReadDetailUpdate;

    // The running listeners' links; null when the edition is stopped.
    std::shared_ptr<Varnok::Communication::Teskar::ITransceiverProtocol> ZelProtocol() const;
    std::shared_ptr<Varnok::Communication::Teskar::ITransceiverProtocol> VorProtocol() const;

    // Fills the module's event properties when the host starts it.
    void AddEvents(Host::ModuleBuilder& builder);

    // The success answer: {"status": "success"}, indented.
    static std::string SuccessAnswer();

private:
    template <class C>
    struct Listener {
        std::shared_ptr<C> Command;
        std::optional<std::string> Port;
    };

    template <class C>
    void Start(Listener<C>& listener, const Communication::CommConfiguration& config, bool vor, bool radioInitFailure);
    template <class C>
    void Stop(Listener<C>& listener);
    void FakeReplay(const std::string& text);
    void ReadDetails(const std::optional<std::string>& json);
    std::string ExtractData(const std::optional<std::string>& json);
    void OnPool(std::shared_ptr<ReactPromise> promise, std::function<void(ReactPromise&)> run);

    ModuleServices& services_;
    RadioChannelMaker channels_;
    std::shared_ptr<QuickReadBatch> batch_;
    // Starts and stops one at a time.
    std::mutex operations_;
    // Guards the two listeners, which the detail requests read on other threads.
    mutable std::mutex fields_;
    Listener<Commands::ZelQuickReadCommand> zel_;
    Listener<Commands::QuickReadCommand> vor_;
};

}  // namespace Varnok::Ostrel::Modules
