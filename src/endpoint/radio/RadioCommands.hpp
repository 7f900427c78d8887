#pragma once
// What the host sends over the radio link: the T frame to Zel endpoints, the
// transceiver's channel set-up with its daily channel plan, and the request
// commands (one reply each), history downloads, network ping and bootload.
#include <array>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "core/DateTime.hpp"
#include "core/Exceptions.hpp"
#include "core/Locker.hpp"
#include "core/io/MemoryStream.hpp"
#include "core/services/IProgressReporter.hpp"
#include "core/services/ThreadPool.hpp"
#include "endpoint/radio/TransceiverProtocol.hpp"

namespace Varnok::Communication::Teskar::Zel::RF {

class TCommandGenerator {
public:
    // 9 + N must fit the length byte.
    static constexpr std::size_t MaxPayload = 246;

    TCommandGenerator(uint32_t serialNumber, uint8_t MessageType);

    uint32_t SeriaNumber;
    uint8_t MessageType;
    std::shared_ptr<IO::MemoryStream> Payload = std::make_shared<IO::MemoryStream>();

    // 54 00 N+9 serial(4) 00×4 type payload sum 0D. A payload over MaxPayload
    // bytes is ArgumentOutOfRangeException "Payload": its length byte would wrap.
    std::vector<uint8_t> ToPacket() const;
};

class ChannelCalculator {
public:
    static constexpr uint32_t CHANNEL_GROUP_OFFSET = 28800;
    static constexpr uint32_t CHANNEL_GROUP_SIZE = 16;

    std::array<uint8_t, 3> DetermineChannels(DateTime utcNow) const;
    std::array<uint8_t, 3> DetermineChannels() const { return DetermineChannels(DateTime::UtcNow()); }
};

// A transceiver acknowledgement other than Ok: the frame was not taken.
class TransceiverRefusedException : public Exception {
public:
    explicit TransceiverRefusedException(Model::TransceiverAcknowledgementResponse response);
    Model::TransceiverAcknowledgementResponse Response;
};

namespace detail {
// SendCommand(frame, 0xFE) with the acknowledgement checked.
std::shared_ptr<TransceiverAcknowledgeReceivedPacket> SendAcknowledged(
    ITransceiverProtocol& transComs, std::span<const uint8_t> frame,
    int32_t timeout = ITransceiverProtocol::DefaultTimeout);

// A blocking wait for a reply on the receive thread would never see it:
// InvalidOperationException.
void RefuseReceiveThread(const ITransceiverProtocol& transComs);

// The link as a worker holds it: whole until the worker is done with it.
// InvalidOperationException for a link that no shared_ptr owns.
std::shared_ptr<ITransceiverProtocol> SharedLink(ITransceiverProtocol& transComs);

// While it lives, disposal of the link runs `wake`. Make it before taking the
// lock that `wake` takes: on a link already disposed it runs at once.
class WakeOnDisposal {
public:
    WakeOnDisposal(ITransceiverProtocol& transComs, std::function<void()> wake)
        : transComs_(transComs), token_(transComs.AddDisposed(std::move(wake))) {}
    ~WakeOnDisposal() { transComs_.RemoveDisposed(token_); }
    WakeOnDisposal(const WakeOnDisposal&) = delete;
    WakeOnDisposal& operator=(const WakeOnDisposal&) = delete;

private:
    ITransceiverProtocol& transComs_;
    EventToken token_;
};
}  // namespace detail

class ChannelSetupCommand {
public:
    static constexpr int32_t AcknowledgeTimeout = 1000;
    explicit ChannelSetupCommand(ITransceiverProtocol& transComs) : transComs_(transComs) {}

    static std::vector<uint8_t> Frame(std::span<const uint8_t> channels, uint8_t lengthByte);
    void SetupChannels(DateTime utcNow);
    void SetupChannels() { SetupChannels(DateTime::UtcNow()); }
    void SetupSpecificChannels(uint8_t low, uint8_t medium, uint8_t high);

private:
    ITransceiverProtocol& transComs_;
};

class RetryingChannelSetupCommand {
public:
    static constexpr int32_t AttemptWait = 5000;
    explicit RetryingChannelSetupCommand(ITransceiverProtocol& transComs) : transComs_(transComs) {}
    bool SetupChannels();
    // One attempt on a worker of its own, awaited at most AttemptWait ms on the
    // link's clock: a worker that hangs is left behind and reads as a failure.
    // The worker shares the link, which a shared_ptr must own.
    bool SetupChannelsInternal();

private:
    ITransceiverProtocol& transComs_;
};

// The request pattern: register for the reply, send, wait for the acknowledgement.
template <class Reply>
using ReplyCallback = std::function<void(const std::shared_ptr<Reply>&)>;

class RadioRequest {
public:
    // Background forms send on the pool, sharing the link (a shared_ptr must own it).
    explicit RadioRequest(ITransceiverProtocol& transComs, Services::ThreadPool& pool = Services::ThreadPool::Shared())
        : transComs_(transComs), pool_(pool) {}

    template <class Reply>
    void Send(uint32_t serialNumber, const std::vector<uint8_t>& frame, std::vector<uint8_t> replyTypes,
              ReplyCallback<Reply> callback, TimeoutAction onTimeout, PacketFilter extra = {}) {
        auto filter = [serialNumber, replyTypes = std::move(replyTypes), extra](const PacketPtr& p) {
            return p->Source == serialNumber &&
                   std::find(replyTypes.begin(), replyTypes.end(), p->MessageType) != replyTypes.end() &&
                   dynamic_cast<Reply*>(p.get()) != nullptr && (!extra || extra(p));
        };
        auto reference = transComs_.RegisterAutoRemoveCallback(
            [callback = std::move(callback)](const PacketPtr& p) { callback(std::static_pointer_cast<Reply>(p)); },
            filter, std::move(onTimeout));
        try {
            SendFromHere(frame);
        } catch (...) {
            transComs_.RemoveCallback(reference);
            throw;
        }
    }

    // Runs a callback form and waits at most 16000 ms for its reply;
    // ObjectDisposedException when the link is disposed meanwhile.
    // InvalidOperationException on the receive thread, where no reply could come.
    template <class Reply>
    std::shared_ptr<Reply> Wait(const std::function<void(ReplyCallback<Reply>, TimeoutAction)>& callbackForm) {
        detail::RefuseReceiveThread(transComs_);
        struct State {
            std::mutex mutex;
            std::condition_variable signal;
            std::shared_ptr<Reply> reply;
            bool linkGone = false;
        };
        auto state = std::make_shared<State>();
        callbackForm(
            [state](const std::shared_ptr<Reply>& reply) {
                std::lock_guard lock(state->mutex);
                state->reply = reply;
                state->signal.notify_all();
            },
            [] {});
        detail::WakeOnDisposal wake(transComs_, [state] {
            std::lock_guard lock(state->mutex);
            state->linkGone = true;
            state->signal.notify_all();
        });
        std::unique_lock lock(state->mutex);
        transComs_.Clock().WaitFor(lock, state->signal, Services::Milliseconds(ITransceiverProtocol::DefaultTimeout),
                                   [&] { return state->reply != nullptr || state->linkGone; });
        if (!state->reply && state->linkGone) throw ObjectDisposedException("TransceiverProtocol");
        return state->reply;
    }

    // A whole request of the table: T frame of type with payload, replies of replyTypes.
    template <class Reply>
    void Request(uint32_t serialNumber, uint8_t type, std::span<const uint8_t> payload, std::vector<uint8_t> replyTypes,
                 ReplyCallback<Reply> callback, TimeoutAction onTimeout) {
        TCommandGenerator generator(serialNumber, type);
        generator.Payload->Write(payload);
        Send<Reply>(serialNumber, generator.ToPacket(), std::move(replyTypes), std::move(callback),
                    std::move(onTimeout));
    }
    template <class Reply>
    std::shared_ptr<Reply> Request(uint32_t serialNumber, uint8_t type, std::span<const uint8_t> payload,
                                   std::vector<uint8_t> replyTypes) {
        std::vector<uint8_t> bytes(payload.begin(), payload.end());
        return Wait<Reply>([&](ReplyCallback<Reply> cb, TimeoutAction t) {
            Request<Reply>(serialNumber, type, bytes, replyTypes, std::move(cb), std::move(t));
        });
    }

    // The background form: the frame is sent from the pool and nothing is
    // registered, so only callbacks others registered see the reply. A missing
    // acknowledgement is counted and logged by the pool.
    void Background(uint32_t serialNumber, uint8_t type, std::span<const uint8_t> payload) {
        TCommandGenerator generator(serialNumber, type);
        generator.Payload->Write(payload);
        SendOnPool(generator.ToPacket());
    }

protected:
    void SendOnPool(std::vector<uint8_t> frame) {
        pool_.Post([link = detail::SharedLink(transComs_), frame = std::move(frame)] {
            detail::SendAcknowledged(*link, frame);
        });
    }
    // The send of a callback form. On the receive thread (a retry from an
    // expiry action, say) the acknowledgement could only come once that thread
    // returns, so the frame goes out from the pool; a failure there is the
    // pool's to count, and the registration is left to time out.
    void SendFromHere(const std::vector<uint8_t>& frame) {
        if (transComs_.OnReceiveThread()) return SendOnPool(frame);
        detail::SendAcknowledged(transComs_, frame);
    }

    ITransceiverProtocol& transComs_;
    Services::ThreadPool& pool_;
};

inline constexpr std::array<uint8_t, 4> Zeros{0, 0, 0, 0};

// One row each: message type, payload, accepted replies, reply class.
#define OSTREL_RADIO_GET(Name, Method, Type, Reply, ...)                                                         \
    class Name : public RadioRequest {                                                                           \
    public:                                                                                                      \
        using RadioRequest::RadioRequest;                                                                        \
        void Method(uint32_t serialNumber, ReplyCallback<Reply> callback, TimeoutAction onTimeout) {             \
            Request<Reply>(serialNumber, Type, Zeros, {__VA_ARGS__}, std::move(callback), std::move(onTimeout)); \
        }                                                                                                        \
        std::shared_ptr<Reply> Method(uint32_t serialNumber) {                                                   \
            return Request<Reply>(serialNumber, Type, Zeros, {__VA_ARGS__});                                     \
        }                                                                                                        \
        void Method##Async(uint32_t serialNumber) { Background(serialNumber, Type, Zeros); }                     \
    }

OSTREL_RADIO_GET(ExtendedStatusCommand, Get, 0x23, ExtendedStatusReceivedPacket, 0x08, 0x18, 0x38, 0x48);
OSTREL_RADIO_GET(FirmwareVersionCommand, GetVersion, 0x31, FirmwareVersionReceivedPacket, 0x0D);
OSTREL_RADIO_GET(GPSCoordinatesCommand, Get, 0x32, GPSCoordinatesReceivePacket, 0x0E);

class MobileConfigurationCommand : public RadioRequest {
public:
    using RadioRequest::RadioRequest;
    void Get(uint32_t serialNumber, ReplyCallback<MobileConfigurationReceivedPacket> callback, TimeoutAction onTimeout);
    std::shared_ptr<MobileConfigurationReceivedPacket> Get(uint32_t serialNumber);
    void GetAsync(uint32_t serialNumber) { Background(serialNumber, 0x28, Zeros); }
    void Set(uint32_t serialNumber, const Model::MobileConfiguration& configuration,
             ReplyCallback<MobileConfigurationReceivedPacket> callback, TimeoutAction onTimeout);
    std::shared_ptr<MobileConfigurationReceivedPacket> Set(uint32_t serialNumber,
                                                           const Model::MobileConfiguration& configuration);
};

class FixedConfigurationCommand : public RadioRequest {
public:
    using RadioRequest::RadioRequest;
    void Get(uint32_t serialNumber, ReplyCallback<FixedConfigurationReceivedPacket> callback, TimeoutAction onTimeout);
    std::shared_ptr<FixedConfigurationReceivedPacket> Get(uint32_t serialNumber);
    void Set(uint32_t serialNumber, const Model::FixedConfiguration& configuration,
             ReplyCallback<FixedConfigurationReceivedPacket> callback, TimeoutAction onTimeout);
    std::shared_ptr<FixedConfigurationReceivedPacket> Set(uint32_t serialNumber,
                                                          const Model::FixedConfiguration& configuration);
};

class CalibrationCommand : public RadioRequest {
public:
    using RadioRequest::RadioRequest;
    void Get(uint32_t serialNumber, ReplyCallback<CalibrationReceivedPacket> callback, TimeoutAction onTimeout);
    std::shared_ptr<CalibrationReceivedPacket> Get(uint32_t serialNumber);
    void Set(uint32_t serialNumber, uint8_t calibration, ReplyCallback<CalibrationReceivedPacket> callback,
             TimeoutAction onTimeout);
    std::shared_ptr<CalibrationReceivedPacket> Set(uint32_t serialNumber, uint8_t calibration);
};

class FlowRateStudyCommand : public RadioRequest {
public:
    using RadioRequest::RadioRequest;
    void Start(uint32_t serialNumber, ReplyCallback<CommandAcknowledgeReceivedPacket> callback,
               TimeoutAction onTimeout);
    std::shared_ptr<CommandAcknowledgeReceivedPacket> Start(uint32_t serialNumber);
    void StartAsync(uint32_t serialNumber) { Background(serialNumber, 0x33, Zeros); }
    void GetResults(uint32_t serialNumber, ReplyCallback<FlowRateResultsReceivedPacket> callback,
                    TimeoutAction onTimeout);
    std::shared_ptr<FlowRateResultsReceivedPacket> GetResults(uint32_t serialNumber);
    void GetResultsAsync(uint32_t serialNumber) { Background(serialNumber, 0x34, Zeros); }
};

// Valve requests go out in the background only; the valve's replies (type
// 0x3F) reach whatever callbacks are registered.
class ValveRequestCommand : public RadioRequest {
public:
    using RadioRequest::RadioRequest;
    void SetPositionAsync(uint32_t serialNumber, uint32_t valveSerialNumber, uint8_t position);
    void GetStatusAsync(uint32_t serialNumber);
};

// ---- History downloads ----

VARNOK_ENUM(HistoryDownloadStatus, std::int32_t, Complete = 0, TimedOut = 1, Canceled = 2);

// What a download received, in arrival order, and how it ended.
struct HistoryDownload {
    std::vector<std::shared_ptr<Model::HistoryBlock>> Blocks;
    HistoryDownloadStatus Status = HistoryDownloadStatus::TimedOut;
    bool IsComplete() const { return Status == HistoryDownloadStatus::Complete; }
};

using DownloadCallback = std::function<void(const HistoryDownload&)>;

class HistoryDownloadCommand : public RadioRequest {
public:
    // How often a blocking download that can be cancelled looks at its reporter.
    static constexpr int32_t CancelCheckPeriod = 100;
    using RadioRequest::RadioRequest;

protected:
    // What the handlers of one download may reach of its caller, and only while
    // it runs: a dispatch already under way on the receive thread may still run
    // a handler after the download ended. Re-entrant, as a handler may end the
    // download itself.
    struct Lease {
        Locker locker;
        Services::IProgressReporter* reporter = nullptr;
        bool cancellable = false;
        bool live = true;
        // Ends the download's hold on the caller: waits for a handler in flight.
        void End();
    };

    // Registers one handler for the whole download, sends the request and
    // returns the registration. The handler drops itself once all blocks are
    // in, the lease's reporter is cancelled, or the lease has ended; onTimeout
    // runs when 16000 ms pass without a block (on the receive thread) or the
    // link is disposed (on the disposing thread), outside the lease. Blocking,
    // Collect gathers until all blocks are in, 16000 ms pass without one, or
    // the reporter is cancelled, and removes the registration before it returns.
    std::shared_ptr<ICallback> Download(uint32_t serialNumber, uint8_t type, uint16_t blocksToGet,
                                        std::vector<uint8_t> replyTypes, int32_t profileInterval,
                                        ReplyCallback<ParsedTransceiverReceivedPacket> callback,
                                        TimeoutAction onTimeout, std::shared_ptr<Lease> lease);
    HistoryDownload Collect(uint32_t serialNumber, uint8_t type, uint16_t blocksToGet, std::vector<uint8_t> replyTypes,
                            int32_t profileInterval, Services::IProgressReporter& reporter, bool cancellable);
    // The same without blocking: onDone runs once, on the receive thread, when
    // all blocks are in, or (noticed at the next packet) when 16000 ms pass
    // without one or the reporter was cancelled; disposal of the link ends it
    // as timed out, and onDone then runs on the disposing thread. The reporter
    // is no longer used once onDone is called: the caller may drop it there.
    void Gather(uint32_t serialNumber, uint8_t type, uint16_t blocksToGet, std::vector<uint8_t> replyTypes,
                int32_t profileInterval, Services::IProgressReporter& reporter, bool cancellable,
                DownloadCallback onDone);
};

class IntervalHistoryCommand : public HistoryDownloadCommand {
public:
    using HistoryDownloadCommand::HistoryDownloadCommand;
    static uint16_t CalculateBlocksToGet(uint16_t days, uint16_t interval);
    void Get(uint32_t serialNumber, uint16_t days, uint16_t interval,
             ReplyCallback<IntervalHistoryReceivedPacket> callback, TimeoutAction onTimeout);
    HistoryDownload Get(uint32_t serialNumber, uint16_t days, uint16_t interval, Services::IProgressReporter& reporter);
    void Get(uint32_t serialNumber, uint16_t days, uint16_t interval, Services::IProgressReporter& reporter,
             DownloadCallback onDone);
};

class DailyHistoryCommand : public HistoryDownloadCommand {
public:
    using HistoryDownloadCommand::HistoryDownloadCommand;
    // 0 days is ArgumentOutOfRangeException "days".
    static uint16_t CalculateBlocksToGet(uint16_t days);
    void Get(uint32_t serialNumber, uint16_t days, ReplyCallback<DailyHistoryReceivedPacket> callback,
             TimeoutAction onTimeout);
    HistoryDownload Get(uint32_t serialNumber, uint16_t days, Services::IProgressReporter& reporter);
    void Get(uint32_t serialNumber, uint16_t days, Services::IProgressReporter& reporter, DownloadCallback onDone);
};

// ---- Network ping ----

class NetworkPingCommand : public RadioRequest {
public:
    static constexpr uint32_t BroadcastGateway = 0xFFFFFFFF;
    using RadioRequest::RadioRequest;

    void Ping(uint32_t serialNumber, ReplyCallback<DiscoveryModeGatewaysHeardReceivedPacket> callback,
              TimeoutAction onTimeout);
    std::shared_ptr<DiscoveryModeGatewaysHeardReceivedPacket> Ping(uint32_t serialNumber);
    void TargetedPing(uint32_t serialNumber, uint32_t gatewaySerialNumber, uint8_t numberOfPings, bool isLast,
                      ReplyCallback<EnhancedGatewayPingReceivedPacket> callback, TimeoutAction onTimeout);
    std::shared_ptr<EnhancedGatewayPingReceivedPacket> TargetedPing(uint32_t serialNumber, uint32_t gatewaySerialNumber,
                                                                    uint8_t numberOfPings, bool isLast);
    void Broadcast(uint32_t serialNumber, uint8_t numberOfPings,
                   ReplyCallback<EnhancedGatewayPingReceivedPacket> callback, TimeoutAction onTimeout);
    std::shared_ptr<EnhancedGatewayPingReceivedPacket> Broadcast(uint32_t serialNumber, uint8_t numberOfPings);

    static std::vector<uint8_t> TargetedPingFrame(uint32_t serialNumber, uint32_t gatewaySerialNumber,
                                                  uint8_t numberOfPings, bool isLast);
};

// ---- Bootload ----

class BootloadEndpointCommand : public RadioRequest {
public:
    using RadioRequest::RadioRequest;
    static std::vector<uint8_t> EnterBootloaderFrame(uint32_t serialNumber, uint16_t fileSize, uint32_t password,
                                                     uint16_t version, uint32_t fileChecksum);
    void EnterBootloader(uint32_t serialNumber, uint16_t fileSize, uint32_t password, uint16_t version,
                         uint32_t fileChecksum, ReplyCallback<FirmwareUpgradeReceivedPacket> callback,
                         TimeoutAction onTimeout);
    std::shared_ptr<FirmwareUpgradeReceivedPacket> EnterBootloader(uint32_t serialNumber, uint16_t fileSize,
                                                                   uint32_t password, uint16_t version,
                                                                   uint32_t fileChecksum);
    // The acknowledgement as it came: its Response says whether the frame was taken.
    std::shared_ptr<TransceiverAcknowledgeReceivedPacket> ProgramBlock(uint32_t serialNumber, uint16_t blockIndex,
                                                                       std::span<const uint8_t> data);
};

}  // namespace Varnok::Communication::Teskar::Zel::RF
