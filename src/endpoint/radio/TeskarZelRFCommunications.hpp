/*
 * Gives callers one facade for talking to an endpoint by serial number, in up to three styles per
 * operation: a blocking call that returns the decoded reply, a void call that reports through
 * callbacks, and, for a smaller set, a future. All of them work on the single transceiver link
 * held in protocol_. The futures go through OnPool, which checks in with Link() on the calling
 * thread and then gives the pool task its own share of the link. Because of that share, the link
 * object lives until both the facade and the last task have let go of it.
 */
#pragma once
// A Zel endpoint reached over the air: each operation runs one radio request
// over the transceiver link and hands back the part of the reply wanted.
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "core/IDisposable.hpp"
#include "core/services/IProgressReporter.hpp"
#include "core/services/ThreadPool.hpp"
#include "endpoint/radio/RadioCommands.hpp"
#include "endpoint/radio/TransceiverProtocol.hpp"

namespace Varnok::Communication::Teskar::Zel::RF {

// The value arrives by const reference, so a callback that needs it after returning must copy it.
// For the shared_ptr replies, copying the pointer is enough to keep the object alive.
template <class T>
using ValueCallback = std::function<void(const T&)>;

// The same name is overloaded for two styles, told apart by the arguments alone: with onReply the
// call returns void and reports later, without it the call blocks. Leaving the callback out still
// compiles, but turns the call into one that waits on the calling thread.
class ITeskarZelRFCommunications : public IDisposable {
public:
    // The reference carries no ownership. Whoever keeps it must not use it after the facade has
    // been disposed, since that disposes the link as well.
    virtual ITransceiverProtocol& Protocol() = 0;

    // Blocking forms: nothing when the endpoint did not answer within 16000 ms;
    // TimeoutException when the transceiver did not acknowledge the frame.
    virtual std::optional<uint8_t> GetCalibration(uint32_t serialNumber) = 0;
    // A calibration of 0 is a reply like any other. Test the optional itself and not the byte
    // inside: an optional holding 0 converts to true, an empty one to false.
    virtual std::optional<uint8_t> SetCalibration(uint32_t serialNumber, uint8_t value) = 0;
    // Here, and in the other shared_ptr forms, a null pointer is what stands for nothing, so check
    // it before reading the reply.
    virtual std::shared_ptr<Teskar::Status> GetExtendedStatus(uint32_t serialNumber) = 0;
    virtual std::shared_ptr<Model::FixedConfiguration> GetFixedConfiguration(uint32_t serialNumber) = 0;
    // The result is a configuration of the type GetFixedConfiguration returns, not a yes or no. A
    // caller who must be sure of the values compares the returned ones with those it passed in.
    virtual std::shared_ptr<Model::FixedConfiguration> SetFixedConfiguration(
        uint32_t serialNumber, const Model::FixedConfiguration& configuration) = 0;
    virtual std::shared_ptr<Model::MobileConfiguration> GetMobileConfiguration(uint32_t serialNumber) = 0;
    virtual std::shared_ptr<Model::MobileConfiguration> SetMobileConfiguration(
        uint32_t serialNumber, const Model::MobileConfiguration& configuration) = 0;
    virtual std::optional<Model::FirmwareVersion> GetVersion(uint32_t serialNumber) = 0;
    virtual std::optional<Teskar::GPSCoordinates> GetGPSCoordinates(uint32_t serialNumber) = 0;
    // Starting a study and fetching its figures are two separate requests: this one brings an
    // acknowledgement only, and the figures are asked for with GetFlowRateStudyResults.
    virtual std::optional<Model::AcknowledgementResponse> StartFlowRateStudy(uint32_t serialNumber) = 0;
    virtual std::optional<Model::FlowRateResults> GetFlowRateStudyResults(uint32_t serialNumber) = 0;
    // Unlike the single requests this returns neither an optional nor a pointer, so how the
    // download ended has to be read from the HistoryDownload itself. Both counts are 16 bits wide:
    // a computed 65536 would arrive as 0, so check the range before the call.
    virtual HistoryDownload GetIntervalHistory(uint32_t serialNumber, uint16_t days, uint16_t intervalMinutes,
                                               Services::IProgressReporter& progress) = 0;
    virtual HistoryDownload GetDailyHistory(uint32_t serialNumber, uint16_t days,
                                            Services::IProgressReporter& progress) = 0;
    // An empty optional and an optional holding an empty vector are different results, so look at
    // the optional before the size of the list.
    virtual std::optional<std::vector<uint32_t>> Ping(uint32_t serialNumber) = 0;
    // serialNumber and gateway have the same type, and numbers convert silently to channel and
    // flag, so the compiler does not catch arguments given in the wrong order.
    virtual std::optional<std::vector<Model::NetworkPingDetail>> TargetedPing(uint32_t serialNumber, uint32_t gateway,
                                                                              uint8_t channel, bool flag) = 0;
    virtual std::optional<std::vector<Model::NetworkPingDetail>> Broadcast(uint32_t serialNumber, uint8_t channel) = 0;
    // The four values alternate between 16 and 32 bits and convert to each other without an error.
    // Swapping a and b compiles and cuts b down to its low 16 bits: 0x12345 would arrive in a as
    // 0x2345.
    virtual std::shared_ptr<FirmwareUpgradeReceivedPacket> EnterBootloader(uint32_t serialNumber, uint16_t a,
                                                                           uint32_t b, uint16_t c, uint32_t d) = 0;
    // The one operation here with neither a callback nor a future form. The span does not own its
    // bytes, so the buffer behind data must stay alive and unchanged until the call returns.
    virtual std::shared_ptr<TransceiverAcknowledgeReceivedPacket> ProgramBlock(uint32_t serialNumber,
                                                                               uint16_t blockIndex,
                                                                               std::span<const uint8_t> data) = 0;

    // Callback forms: onReply and onTimeout run on the receive thread.
    virtual void GetCalibration(uint32_t serialNumber, ValueCallback<uint8_t> onReply,
                                TimeoutAction onTimeout = {}) = 0;
    // onTimeout may be left out, which passes an empty TimeoutAction. A caller who does so gets no
    // notice from this call when the reply stays away.
    virtual void GetExtendedStatus(uint32_t serialNumber, ValueCallback<std::shared_ptr<Teskar::Status>> onReply,
                                   TimeoutAction onTimeout = {}) = 0;
    // These return before the outcome is known and report on another thread, so what the callbacks
    // capture must be ready before the call, must outlive it, and needs its own locking if the
    // calling thread uses it too.
    virtual void GetVersion(uint32_t serialNumber, ValueCallback<Model::FirmwareVersion> onReply,
                            TimeoutAction onTimeout = {}) = 0;
    virtual void GetGPSCoordinates(uint32_t serialNumber, ValueCallback<Teskar::GPSCoordinates> onReply,
                                   TimeoutAction onTimeout = {}) = 0;
    virtual void GetMobileConfiguration(uint32_t serialNumber,
                                        ValueCallback<std::shared_ptr<Model::MobileConfiguration>> onReply,
                                        TimeoutAction onTimeout = {}) = 0;
    virtual void GetFixedConfiguration(uint32_t serialNumber,
                                       ValueCallback<std::shared_ptr<Model::FixedConfiguration>> onReply,
                                       TimeoutAction onTimeout = {}) = 0;
    // To follow one request with another from inside onReply, use a callback or asynchronous form.
    // TransceiverProtocol::SendCommand throws InvalidOperationException on the receive thread,
    // because waiting there would hold up the very thread that has to deliver the reply.
    virtual void StartFlowRateStudy(uint32_t serialNumber, ValueCallback<Model::AcknowledgementResponse> onReply,
                                    TimeoutAction onTimeout = {}) = 0;
    virtual void GetFlowRateStudyResults(uint32_t serialNumber, ValueCallback<Model::FlowRateResults> onReply,
                                         TimeoutAction onTimeout = {}) = 0;
    virtual void SetCalibration(uint32_t serialNumber, uint8_t value, ValueCallback<uint8_t> onReply,
                                TimeoutAction onTimeout = {}) = 0;
    virtual void SetFixedConfiguration(uint32_t serialNumber, const Model::FixedConfiguration& configuration,
                                       ValueCallback<std::shared_ptr<Model::FixedConfiguration>> onReply,
                                       TimeoutAction onTimeout = {}) = 0;
    virtual void SetMobileConfiguration(uint32_t serialNumber, const Model::MobileConfiguration& configuration,
                                        ValueCallback<std::shared_ptr<Model::MobileConfiguration>> onReply,
                                        TimeoutAction onTimeout = {}) = 0;
    // Downloads hand over how they ended once; onTimeout runs too when they timed out.
    // The reporter must outlive the download.
    virtual void GetIntervalHistory(uint32_t serialNumber, uint16_t days, uint16_t intervalMinutes,
                                    Services::IProgressReporter& progress, ValueCallback<HistoryDownload> onReply,
                                    TimeoutAction onTimeout = {}) = 0;
    // A download that times out therefore makes two calls, onReply and onTimeout. Work that must
    // happen once per download, such as releasing the reporter, belongs in one of them only, and
    // onReply is the one that covers the other endings too.
    virtual void GetDailyHistory(uint32_t serialNumber, uint16_t days, Services::IProgressReporter& progress,
                                 ValueCallback<HistoryDownload> onReply, TimeoutAction onTimeout = {}) = 0;
    virtual void Ping(uint32_t serialNumber, ValueCallback<std::vector<uint32_t>> onReply,
                      TimeoutAction onTimeout = {}) = 0;
    virtual void TargetedPing(uint32_t serialNumber, uint32_t gateway, uint8_t channel, bool flag,
                              ValueCallback<std::vector<Model::NetworkPingDetail>> onReply,
                              TimeoutAction onTimeout = {}) = 0;
    virtual void Broadcast(uint32_t serialNumber, uint8_t channel,
                           ValueCallback<std::vector<Model::NetworkPingDetail>> onReply,
                           TimeoutAction onTimeout = {}) = 0;
    virtual void EnterBootloader(uint32_t serialNumber, uint16_t a, uint32_t b, uint16_t c, uint32_t d,
                                 ValueCallback<std::shared_ptr<FirmwareUpgradeReceivedPacket>> onReply,
                                 TimeoutAction onTimeout = {}) = 0;

    // Asynchronous forms: the blocking form run on the pool; a missing
    // acknowledgement reaches whoever waits on the future.
    virtual std::future<std::shared_ptr<Teskar::Status>> GetExtendedStatusAsync(uint32_t serialNumber) = 0;
    // An endpoint that stays silent is no exception here: the future becomes ready with a null
    // pointer or an empty optional, as the blocking form would return. get() can be called once
    // per future; use share() when several readers need the result.
    virtual std::future<std::shared_ptr<Model::MobileConfiguration>> GetMobileConfigurationAsync(
        uint32_t serialNumber) = 0;
    virtual std::future<std::optional<Model::FirmwareVersion>> GetVersionAsync(uint32_t serialNumber) = 0;
    virtual std::future<std::optional<Teskar::GPSCoordinates>> GetGPSCoordinatesAsync(uint32_t serialNumber) = 0;
    // Only reads and the start of a study have a future form. Setters, history downloads and pings
    // have to be called in one of the other two styles.
    virtual std::future<std::optional<Model::AcknowledgementResponse>> StartFlowRateStudyAsync(
        uint32_t serialNumber) = 0;
    virtual std::future<std::optional<Model::FlowRateResults>> GetFlowRateStudyResultsAsync(uint32_t serialNumber) = 0;
};

// Both overloads of a name are declared again here because a declaration in a derived class hides
// every base overload of that name. Dropping one would make it uncallable through this type, even
// if the base supplied a body.
class TeskarZelRFCommunications final : public ITeskarZelRFCommunications {
public:
    // Takes the link over: disposing the facade disposes it. The pool runs the
    // asynchronous forms and what a callback form sends from the receive thread.
    explicit TeskarZelRFCommunications(std::shared_ptr<ITransceiverProtocol> protocol,
                                       Services::ThreadPool& pool = Services::ThreadPool::Shared());
    ~TeskarZelRFCommunications() override;

    ITransceiverProtocol& Protocol() override;
    // Not part of the interface, so only code that holds the concrete class can ask this.
    bool Disposed() const { return disposed_; }
    // Tasks already handed to the pool keep the link object alive past this call, but not working:
    // TransceiverProtocol::SendCommand throws ObjectDisposedException once the link is disposed,
    // also for a command that was still waiting for its reply.
    void Dispose() override;

    std::optional<uint8_t> GetCalibration(uint32_t serialNumber) override;
    std::optional<uint8_t> SetCalibration(uint32_t serialNumber, uint8_t value) override;
    std::shared_ptr<Teskar::Status> GetExtendedStatus(uint32_t serialNumber) override;
    std::shared_ptr<Model::FixedConfiguration> GetFixedConfiguration(uint32_t serialNumber) override;
    std::shared_ptr<Model::FixedConfiguration> SetFixedConfiguration(
        uint32_t serialNumber, const Model::FixedConfiguration& configuration) override;
    std::shared_ptr<Model::MobileConfiguration> GetMobileConfiguration(uint32_t serialNumber) override;
    std::shared_ptr<Model::MobileConfiguration> SetMobileConfiguration(
        uint32_t serialNumber, const Model::MobileConfiguration& configuration) override;
    std::optional<Model::FirmwareVersion> GetVersion(uint32_t serialNumber) override;
    std::optional<Teskar::GPSCoordinates> GetGPSCoordinates(uint32_t serialNumber) override;
    std::optional<Model::AcknowledgementResponse> StartFlowRateStudy(uint32_t serialNumber) override;
    std::optional<Model::FlowRateResults> GetFlowRateStudyResults(uint32_t serialNumber) override;
    HistoryDownload GetIntervalHistory(uint32_t serialNumber, uint16_t days, uint16_t intervalMinutes,
                                       Services::IProgressReporter& progress) override;
    HistoryDownload GetDailyHistory(uint32_t serialNumber, uint16_t days,
                                    Services::IProgressReporter& progress) override;
    std::optional<std::vector<uint32_t>> Ping(uint32_t serialNumber) override;
    std::optional<std::vector<Model::NetworkPingDetail>> TargetedPing(uint32_t serialNumber, uint32_t gateway,
                                                                      uint8_t channel, bool flag) override;
    std::optional<std::vector<Model::NetworkPingDetail>> Broadcast(uint32_t serialNumber, uint8_t channel) override;
    std::shared_ptr<FirmwareUpgradeReceivedPacket> EnterBootloader(uint32_t serialNumber, uint16_t a, uint32_t b,
                                                                   uint16_t c, uint32_t d) override;
    std::shared_ptr<TransceiverAcknowledgeReceivedPacket> ProgramBlock(uint32_t serialNumber, uint16_t blockIndex,
                                                                       std::span<const uint8_t> data) override;

    // Default arguments of virtual functions come from the static type of the caller's expression,
    // not from the object. The {} here and below must stay equal to those in the interface, or the
    // same call would behave differently through the base and through this class.
    void GetCalibration(uint32_t serialNumber, ValueCallback<uint8_t> onReply, TimeoutAction onTimeout = {}) override;
    void GetExtendedStatus(uint32_t serialNumber, ValueCallback<std::shared_ptr<Teskar::Status>> onReply,
                           TimeoutAction onTimeout = {}) override;
    void GetVersion(uint32_t serialNumber, ValueCallback<Model::FirmwareVersion> onReply,
                    TimeoutAction onTimeout = {}) override;
    void GetGPSCoordinates(uint32_t serialNumber, ValueCallback<Teskar::GPSCoordinates> onReply,
                           TimeoutAction onTimeout = {}) override;
    void GetMobileConfiguration(uint32_t serialNumber,
                                ValueCallback<std::shared_ptr<Model::MobileConfiguration>> onReply,
                                TimeoutAction onTimeout = {}) override;
    void GetFixedConfiguration(uint32_t serialNumber, ValueCallback<std::shared_ptr<Model::FixedConfiguration>> onReply,
                               TimeoutAction onTimeout = {}) override;
    void StartFlowRateStudy(uint32_t serialNumber, ValueCallback<Model::AcknowledgementResponse> onReply,
                            TimeoutAction onTimeout = {}) override;
    void GetFlowRateStudyResults(uint32_t serialNumber, ValueCallback<Model::FlowRateResults> onReply,
                                 TimeoutAction onTimeout = {}) override;
    void SetCalibration(uint32_t serialNumber, uint8_t value, ValueCallback<uint8_t> onReply,
                        TimeoutAction onTimeout = {}) override;
    void SetFixedConfiguration(uint32_t serialNumber, const Model::FixedConfiguration& configuration,
                               ValueCallback<std::shared_ptr<Model::FixedConfiguration>> onReply,
                               TimeoutAction onTimeout = {}) override;
    void SetMobileConfiguration(uint32_t serialNumber, const Model::MobileConfiguration& configuration,
                                ValueCallback<std::shared_ptr<Model::MobileConfiguration>> onReply,
                                TimeoutAction onTimeout = {}) override;
    void GetIntervalHistory(uint32_t serialNumber, uint16_t days, uint16_t intervalMinutes,
                            Services::IProgressReporter& progress, ValueCallback<HistoryDownload> onReply,
                            TimeoutAction onTimeout = {}) override;
    void GetDailyHistory(uint32_t serialNumber, uint16_t days, Services::IProgressReporter& progress,
                         ValueCallback<HistoryDownload> onReply, TimeoutAction onTimeout = {}) override;
    void Ping(uint32_t serialNumber, ValueCallback<std::vector<uint32_t>> onReply,
              TimeoutAction onTimeout = {}) override;
    void TargetedPing(uint32_t serialNumber, uint32_t gateway, uint8_t channel, bool flag,
                      ValueCallback<std::vector<Model::NetworkPingDetail>> onReply,
                      TimeoutAction onTimeout = {}) override;
    void Broadcast(uint32_t serialNumber, uint8_t channel, ValueCallback<std::vector<Model::NetworkPingDetail>> onReply,
                   TimeoutAction onTimeout = {}) override;
    void EnterBootloader(uint32_t serialNumber, uint16_t a, uint32_t b, uint16_t c, uint32_t d,
                         ValueCallback<std::shared_ptr<FirmwareUpgradeReceivedPacket>> onReply,
                         TimeoutAction onTimeout = {}) override;

    // A pooled request can start after the caller's stack frame is gone, so whatever it needs,
    // such as serialNumber, has to be captured by value.
    std::future<std::shared_ptr<Teskar::Status>> GetExtendedStatusAsync(uint32_t serialNumber) override;
    std::future<std::shared_ptr<Model::MobileConfiguration>> GetMobileConfigurationAsync(
        uint32_t serialNumber) override;
    std::future<std::optional<Model::FirmwareVersion>> GetVersionAsync(uint32_t serialNumber) override;
    std::future<std::optional<Teskar::GPSCoordinates>> GetGPSCoordinatesAsync(uint32_t serialNumber) override;
    std::future<std::optional<Model::AcknowledgementResponse>> StartFlowRateStudyAsync(uint32_t serialNumber) override;
    std::future<std::optional<Model::FlowRateResults>> GetFlowRateStudyResultsAsync(uint32_t serialNumber) override;

private:
    // Returns a plain reference, which keeps nothing alive. That is enough for a call that stays
    // inside the facade, but not for a task that may outlive it.
    ITransceiverProtocol& Link();

    // Runs a blocking request on the pool; the task shares the link, so a
    // facade disposed meanwhile leaves it valid until the task ends.
    template <class F>
    auto OnPool(F request) {
        // Called for its effect alone. Whatever it throws leaves here, on the caller's thread and
        // before any task exists, instead of turning up later in the future.
        Link();
        // The task copies the shared_ptr and does not capture this, so it never touches the
        // facade. The lambda is not mutable, so request is const inside it and must be callable as
        // such. The return type follows from Submit and with it from what the request returns.
        return pool_.Submit([protocol = protocol_, request = std::move(request)] { return request(*protocol); });
    }

    // Shared with every task from OnPool, so letting go of it here does not necessarily destroy
    // the link.
    std::shared_ptr<ITransceiverProtocol> protocol_;
    // Borrowed, not owned: a pool passed to the constructor must outlive the facade.
    Services::ThreadPool& pool_;
    bool disposed_ = false;
};

}  // namespace Varnok::Communication::Teskar::Zel::RF
