/*
 * Sends requests to an endpoint, addressed by serial number, over one transceiver protocol and
 * hands back the wanted part of the reply. The same requests come in a waiting form, a callback
 * form and, for some, a future form run through the pool. The first two build a short-lived
 * command object from Link() and the pool, and Take or Relay then picks the field out of the reply
 * packet. Link() refuses to work once Dispose has run, so a late call throws before a command
 * exists.
 */
#include "endpoint/radio/TeskarZelRFCommunications.hpp"

#include "core/Exceptions.hpp"

namespace Varnok::Communication::Teskar::Zel::RF {

namespace {

// Unpacks a reply for the waiting calls: a null reply becomes an empty optional, anything else
// goes through wanted. The lambdas passed in return by value, so the result is a copy that does
// not depend on the packet. A wanted that returned a reference would not compile, since
// std::optional cannot hold one.
template <class Reply, class F>
auto Take(const std::shared_ptr<Reply>& reply, F wanted) -> std::optional<decltype(wanted(*reply))> {
    // This test has to come first, as wanted is given the dereferenced packet.
    if (!reply) return std::nullopt;
    return wanted(*reply);
}

// The callback form of a request: the wanted part of the reply goes to onReply.
template <class Reply, class V, class F>
ReplyCallback<Reply> Relay(ValueCallback<V> onReply, F wanted) {
    // Reply must be named at the call because it appears in the return type alone, while V and F
    // are deduced from the arguments. The returned lambda owns onReply and wanted, so it can run
    // after the requesting method has returned.
    return [onReply = std::move(onReply), wanted](const std::shared_ptr<Reply>& reply) {
        // An empty onReply is allowed, and the reply is then dropped without calling wanted. The
        // reply itself must not be null here: unlike Take, this form dereferences it untested, and
        // a missing reply is the business of the timeout action.
        if (onReply) onReply(wanted(*reply));
    };
}

// Lets callers leave out the timeout action: an empty one is replaced by an action that does
// nothing, so the command gets something it can call. Invoking an empty std::function would throw
// std::bad_function_call.
TimeoutAction OrNothing(TimeoutAction onTimeout) {
    return onTimeout ? std::move(onTimeout) : TimeoutAction([] {});
}

// History downloads report every ending through one callback with a status, so Relay and OrNothing
// do not fit. This joins the caller's two callbacks into that one and takes ownership of both.
DownloadCallback Ended(ValueCallback<HistoryDownload> onReply, TimeoutAction onTimeout) {
    return [onReply = std::move(onReply), onTimeout = std::move(onTimeout)](const HistoryDownload& download) {
        if (onReply) onReply(download);
        // A timeout reaches both callbacks, onReply first with the download and then onTimeout. A
        // caller that counts endings must not count both. With any other status onTimeout stays
        // silent.
        if (download.Status == HistoryDownloadStatus::TimedOut && onTimeout) onTimeout();
    };
}

// Named selectors for the callback forms. They are generic and hold no state, so each works on any
// packet with a field of that name, and copying one into Relay costs nothing.
constexpr auto Calibration = [](const auto& r) { return r.Calibration; };
constexpr auto Fixed = [](const auto& r) { return r.FixedConfiguration; };
constexpr auto Mobile = [](const auto& r) { return r.MobileConfiguration; };
constexpr auto PingResponses = [](const auto& r) { return r.Responses; };

}  // namespace

// The protocol is shared with whoever else holds it, whereas the pool is passed by reference and
// stays the caller's to keep alive.
TeskarZelRFCommunications::TeskarZelRFCommunications(std::shared_ptr<ITransceiverProtocol> protocol,
                                                     Services::ThreadPool& pool)
    : protocol_(std::move(protocol)), pool_(pool) {
    // The member is tested, not the parameter, because the parameter is already empty after the
    // move. Throwing here means that no object exists without a protocol, so Link and Protocol can
    // dereference it without a test.
    if (!protocol_) throw ArgumentNullException("protocol");
}

// Covers owners that never called Dispose; after an explicit call this one returns at once.
TeskarZelRFCommunications::~TeskarZelRFCommunications() { Dispose(); }

// Closes the protocol itself, not just this object's share in it, so other holders of the same
// pointer are affected too.
void TeskarZelRFCommunications::Dispose() {
    if (disposed_) return;
    if (protocol_) protocol_->Dispose();
    // Set last: if the protocol's Dispose throws, the flag stays false and a later call tries
    // again.
    disposed_ = true;
}

// Does not look at disposed_, so it still returns the protocol after Dispose. Requests should go
// through Link, which does.
ITransceiverProtocol& TeskarZelRFCommunications::Protocol() { return *protocol_; }

// The gate for the waiting and callback forms. They call it while building the command, before the
// callbacks are moved, so after Dispose the exception reaches the caller directly and neither
// onReply nor onTimeout runs.
ITransceiverProtocol& TeskarZelRFCommunications::Link() {
    if (disposed_) throw ObjectDisposedException("TeskarZelRFCommunications");
    return *protocol_;
}

// An empty result means no reply. A calibration of 0 is a present value, so test the optional
// itself and not the number in it.
std::optional<uint8_t> TeskarZelRFCommunications::GetCalibration(uint32_t serialNumber) {
    return Take(CalibrationCommand(Link(), pool_).Get(serialNumber), [](const auto& r) { return r.Calibration; });
}

// The returned number is the one in the endpoint's reply, not a copy of the argument, so comparing
// the two shows whether the endpoint reported the value that was sent.
std::optional<uint8_t> TeskarZelRFCommunications::SetCalibration(uint32_t serialNumber, uint8_t value) {
    return Take(CalibrationCommand(Link(), pool_).Set(serialNumber, value),
                [](const auto& r) { return r.Calibration; });
}

// The field is already a pointer, so null can stand for no reply and Take is not used; an optional
// around it would give two kinds of empty. Null can therefore also mean a reply without a status.
std::shared_ptr<Teskar::Status> TeskarZelRFCommunications::GetExtendedStatus(uint32_t serialNumber) {
    auto reply = ExtendedStatusCommand(Link(), pool_).Get(serialNumber);
    return reply ? reply->Status : nullptr;
}

std::shared_ptr<Model::FixedConfiguration> TeskarZelRFCommunications::GetFixedConfiguration(uint32_t serialNumber) {
    auto reply = FixedConfigurationCommand(Link(), pool_).Get(serialNumber);
    return reply ? reply->FixedConfiguration : nullptr;
}

// Returns the configuration carried by the reply as an object of its own; the one passed in is
// const and stays unchanged. Null means no reply or a reply without a configuration.
std::shared_ptr<Model::FixedConfiguration> TeskarZelRFCommunications::SetFixedConfiguration(
    uint32_t serialNumber, const Model::FixedConfiguration& configuration) {
    auto reply = FixedConfigurationCommand(Link(), pool_).Set(serialNumber, configuration);
    return reply ? reply->FixedConfiguration : nullptr;
}

std::shared_ptr<Model::MobileConfiguration> TeskarZelRFCommunications::GetMobileConfiguration(uint32_t serialNumber) {
    auto reply = MobileConfigurationCommand(Link(), pool_).Get(serialNumber);
    return reply ? reply->MobileConfiguration : nullptr;
}

// Follows the fixed configuration's pattern: compare the returned object with the argument to see
// what the endpoint reported.
std::shared_ptr<Model::MobileConfiguration> TeskarZelRFCommunications::SetMobileConfiguration(
    uint32_t serialNumber, const Model::MobileConfiguration& configuration) {
    auto reply = MobileConfigurationCommand(Link(), pool_).Set(serialNumber, configuration);
    return reply ? reply->MobileConfiguration : nullptr;
}

// The version is copied out of the packet, so it stays usable after the reply is released at the
// end of this statement.
std::optional<Model::FirmwareVersion> TeskarZelRFCommunications::GetVersion(uint32_t serialNumber) {
    return Take(FirmwareVersionCommand(Link(), pool_).GetVersion(serialNumber),
                [](const auto& r) { return r.Version; });
}

std::optional<Teskar::GPSCoordinates> TeskarZelRFCommunications::GetGPSCoordinates(uint32_t serialNumber) {
    return Take(GPSCoordinatesCommand(Link(), pool_).Get(serialNumber), [](const auto& r) { return r.GPSCoordinates; });
}

// A present value only says that an answer came. Whether the endpoint agreed is in the value, so
// compare it with Acknowledged before relying on the study.
std::optional<Model::AcknowledgementResponse> TeskarZelRFCommunications::StartFlowRateStudy(uint32_t serialNumber) {
    return Take(FlowRateStudyCommand(Link(), pool_).Start(serialNumber), [](const auto& r) { return r.Response; });
}

// A request separate from the start: nothing here remembers whether a study was begun, so the
// order of the two calls is up to the caller.
std::optional<Model::FlowRateResults> TeskarZelRFCommunications::GetFlowRateStudyResults(uint32_t serialNumber) {
    return Take(FlowRateStudyCommand(Link(), pool_).GetResults(serialNumber),
                [](const auto& r) { return r.FlowRateResults; });
}

// Returned as it comes, without an optional, because the download carries its own status: a
// timeout shows as HistoryDownloadStatus::TimedOut, not as an empty result.
HistoryDownload TeskarZelRFCommunications::GetIntervalHistory(uint32_t serialNumber, uint16_t days,
                                                              uint16_t intervalMinutes,
                                                              Services::IProgressReporter& progress) {
    return IntervalHistoryCommand(Link(), pool_).Get(serialNumber, days, intervalMinutes, progress);
}

// Has no interval length to pass, unlike the interval history; the outcome is again in the
// download's status.
HistoryDownload TeskarZelRFCommunications::GetDailyHistory(uint32_t serialNumber, uint16_t days,
                                                           Services::IProgressReporter& progress) {
    return DailyHistoryCommand(Link(), pool_).Get(serialNumber, days, progress);
}

// Keeps two cases apart: an empty optional means no reply, while a present but empty list means a
// reply that named no gateways.
std::optional<std::vector<uint32_t>> TeskarZelRFCommunications::Ping(uint32_t serialNumber) {
    return Take(NetworkPingCommand(Link(), pool_).Ping(serialNumber), [](const auto& r) { return r.GatewaysHeard; });
}

// The reply is an enhanced gateway ping, so the result is a list of details and not the bare
// gateway numbers that Ping gives.
std::optional<std::vector<Model::NetworkPingDetail>> TeskarZelRFCommunications::TargetedPing(uint32_t serialNumber,
                                                                                             uint32_t gateway,
                                                                                             uint8_t channel,
                                                                                             bool flag) {
    return Take(NetworkPingCommand(Link(), pool_).TargetedPing(serialNumber, gateway, channel, flag),
                [](const auto& r) { return r.Responses; });
}

// Gets the same kind of reply as TargetedPing but names no gateway, so both results can be handled
// by the same code.
std::optional<std::vector<Model::NetworkPingDetail>> TeskarZelRFCommunications::Broadcast(uint32_t serialNumber,
                                                                                          uint8_t channel) {
    return Take(NetworkPingCommand(Link(), pool_).Broadcast(serialNumber, channel),
                [](const auto& r) { return r.Responses; });
}

// Hands over the whole packet, since BlockIndex and Response both matter to the caller. A null
// from the command is passed on, so test it first.
std::shared_ptr<FirmwareUpgradeReceivedPacket> TeskarZelRFCommunications::EnterBootloader(uint32_t serialNumber,
                                                                                          uint16_t a, uint32_t b,
                                                                                          uint16_t c, uint32_t d) {
    return BootloadEndpointCommand(Link(), pool_).EnterBootloader(serialNumber, a, b, c, d);
}

// The answer here is a transceiver acknowledgement, not the firmware upgrade packet that
// EnterBootloader returns, so it has no BlockIndex and the caller must keep track of the block.
// The span does not own its bytes; they must stay valid during the call.
std::shared_ptr<TransceiverAcknowledgeReceivedPacket> TeskarZelRFCommunications::ProgramBlock(
    uint32_t serialNumber, uint16_t blockIndex, std::span<const uint8_t> data) {
    return BootloadEndpointCommand(Link(), pool_).ProgramBlock(serialNumber, blockIndex, data);
}

// The callback forms follow one pattern. The command is a temporary that ends with this statement,
// so what is needed later has to live in the callbacks, which is why both are moved in and not
// referenced. Either may be empty.
void TeskarZelRFCommunications::GetCalibration(uint32_t serialNumber, ValueCallback<uint8_t> onReply,
                                               TimeoutAction onTimeout) {
    CalibrationCommand(Link(), pool_)
        .Get(serialNumber,
             Relay<CalibrationReceivedPacket>(std::move(onReply), [](const auto& r) { return r.Calibration; }),
             OrNothing(std::move(onTimeout)));
}

// Passes the status pointer on as it stands, so onReply may get null if the reply held no status.
void TeskarZelRFCommunications::GetExtendedStatus(uint32_t serialNumber,
                                                  ValueCallback<std::shared_ptr<Teskar::Status>> onReply,
                                                  TimeoutAction onTimeout) {
    ExtendedStatusCommand(Link(), pool_)
        .Get(serialNumber,
             Relay<ExtendedStatusReceivedPacket>(std::move(onReply), [](const auto& r) { return r.Status; }),
             OrNothing(std::move(onTimeout)));
}

void TeskarZelRFCommunications::GetVersion(uint32_t serialNumber, ValueCallback<Model::FirmwareVersion> onReply,
                                           TimeoutAction onTimeout) {
    FirmwareVersionCommand(Link(), pool_)
        .GetVersion(serialNumber,
                    Relay<FirmwareVersionReceivedPacket>(std::move(onReply), [](const auto& r) { return r.Version; }),
                    OrNothing(std::move(onTimeout)));
}

void TeskarZelRFCommunications::GetGPSCoordinates(uint32_t serialNumber, ValueCallback<Teskar::GPSCoordinates> onReply,
                                                  TimeoutAction onTimeout) {
    GPSCoordinatesCommand(Link(), pool_)
        .Get(serialNumber,
             Relay<GPSCoordinatesReceivePacket>(std::move(onReply), [](const auto& r) { return r.GPSCoordinates; }),
             OrNothing(std::move(onTimeout)));
}

// The callback receives a shared pointer, so it may store the configuration beyond its own run.
void TeskarZelRFCommunications::GetMobileConfiguration(
    uint32_t serialNumber, ValueCallback<std::shared_ptr<Model::MobileConfiguration>> onReply,
    TimeoutAction onTimeout) {
    MobileConfigurationCommand(Link(), pool_)
        .Get(serialNumber,
             Relay<MobileConfigurationReceivedPacket>(std::move(onReply),
                                                      [](const auto& r) { return r.MobileConfiguration; }),
             OrNothing(std::move(onTimeout)));
}

void TeskarZelRFCommunications::GetFixedConfiguration(uint32_t serialNumber,
                                                      ValueCallback<std::shared_ptr<Model::FixedConfiguration>> onReply,
                                                      TimeoutAction onTimeout) {
    FixedConfigurationCommand(Link(), pool_)
        .Get(serialNumber,
             Relay<FixedConfigurationReceivedPacket>(std::move(onReply),
                                                     [](const auto& r) { return r.FixedConfiguration; }),
             OrNothing(std::move(onTimeout)));
}

// onReply runs for any answer, a refusal included; onTimeout is not the place to look for one.
void TeskarZelRFCommunications::StartFlowRateStudy(uint32_t serialNumber,
                                                   ValueCallback<Model::AcknowledgementResponse> onReply,
                                                   TimeoutAction onTimeout) {
    FlowRateStudyCommand(Link(), pool_)
        .Start(serialNumber,
               Relay<CommandAcknowledgeReceivedPacket>(std::move(onReply), [](const auto& r) { return r.Response; }),
               OrNothing(std::move(onTimeout)));
}

// The results are copied out of the packet for the callback, so they may be kept after it returns.
void TeskarZelRFCommunications::GetFlowRateStudyResults(uint32_t serialNumber,
                                                        ValueCallback<Model::FlowRateResults> onReply,
                                                        TimeoutAction onTimeout) {
    FlowRateStudyCommand(Link(), pool_)
        .GetResults(
            serialNumber,
            Relay<FlowRateResultsReceivedPacket>(std::move(onReply), [](const auto& r) { return r.FlowRateResults; }),
            OrNothing(std::move(onTimeout)));
}

// Reports the value from the reply, as the waiting form does.
void TeskarZelRFCommunications::SetCalibration(uint32_t serialNumber, uint8_t value, ValueCallback<uint8_t> onReply,
                                               TimeoutAction onTimeout) {
    CalibrationCommand(Link(), pool_)
        .Set(serialNumber, value, Relay<CalibrationReceivedPacket>(std::move(onReply), Calibration),
             OrNothing(std::move(onTimeout)));
}

// The configuration is passed by reference for building the request, while the callbacks are
// handed over for good.
void TeskarZelRFCommunications::SetFixedConfiguration(uint32_t serialNumber,
                                                      const Model::FixedConfiguration& configuration,
                                                      ValueCallback<std::shared_ptr<Model::FixedConfiguration>> onReply,
                                                      TimeoutAction onTimeout) {
    FixedConfigurationCommand(Link(), pool_)
        .Set(serialNumber, configuration, Relay<FixedConfigurationReceivedPacket>(std::move(onReply), Fixed),
             OrNothing(std::move(onTimeout)));
}

void TeskarZelRFCommunications::SetMobileConfiguration(
    uint32_t serialNumber, const Model::MobileConfiguration& configuration,
    ValueCallback<std::shared_ptr<Model::MobileConfiguration>> onReply, TimeoutAction onTimeout) {
    MobileConfigurationCommand(Link(), pool_)
        .Set(serialNumber, configuration, Relay<MobileConfigurationReceivedPacket>(std::move(onReply), Mobile),
             OrNothing(std::move(onTimeout)));
}

// Uses Ended, so onReply hears of every ending and must check the download's status before using
// the data. The reporter is passed by reference and not owned, so keep it alive until onReply has
// run.
void TeskarZelRFCommunications::GetIntervalHistory(uint32_t serialNumber, uint16_t days, uint16_t intervalMinutes,
                                                   Services::IProgressReporter& progress,
                                                   ValueCallback<HistoryDownload> onReply, TimeoutAction onTimeout) {
    IntervalHistoryCommand(Link(), pool_)
        .Get(serialNumber, days, intervalMinutes, progress, Ended(std::move(onReply), std::move(onTimeout)));
}

// The same rules as for the interval history apply to the reporter and to the two callbacks on a
// timeout.
void TeskarZelRFCommunications::GetDailyHistory(uint32_t serialNumber, uint16_t days,
                                                Services::IProgressReporter& progress,
                                                ValueCallback<HistoryDownload> onReply, TimeoutAction onTimeout) {
    DailyHistoryCommand(Link(), pool_)
        .Get(serialNumber, days, progress, Ended(std::move(onReply), std::move(onTimeout)));
}

// An empty list given to onReply is still a reply; silence goes to onTimeout.
void TeskarZelRFCommunications::Ping(uint32_t serialNumber, ValueCallback<std::vector<uint32_t>> onReply,
                                     TimeoutAction onTimeout) {
    NetworkPingCommand(Link(), pool_)
        .Ping(serialNumber,
              Relay<DiscoveryModeGatewaysHeardReceivedPacket>(std::move(onReply),
                                                              [](const auto& r) { return r.GatewaysHeard; }),
              OrNothing(std::move(onTimeout)));
}

void TeskarZelRFCommunications::TargetedPing(uint32_t serialNumber, uint32_t gateway, uint8_t channel, bool flag,
                                             ValueCallback<std::vector<Model::NetworkPingDetail>> onReply,
                                             TimeoutAction onTimeout) {
    NetworkPingCommand(Link(), pool_)
        .TargetedPing(serialNumber, gateway, channel, flag,
                      Relay<EnhancedGatewayPingReceivedPacket>(std::move(onReply), PingResponses),
                      OrNothing(std::move(onTimeout)));
}

// Shares the PingResponses selector with TargetedPing, as both wait for the same packet type.
void TeskarZelRFCommunications::Broadcast(uint32_t serialNumber, uint8_t channel,
                                          ValueCallback<std::vector<Model::NetworkPingDetail>> onReply,
                                          TimeoutAction onTimeout) {
    NetworkPingCommand(Link(), pool_)
        .Broadcast(serialNumber, channel, Relay<EnhancedGatewayPingReceivedPacket>(std::move(onReply), PingResponses),
                   OrNothing(std::move(onTimeout)));
}

// Relay is not used because it hands on a part of the dereferenced packet, while the caller here
// wants the shared pointer itself.
void TeskarZelRFCommunications::EnterBootloader(uint32_t serialNumber, uint16_t a, uint32_t b, uint16_t c, uint32_t d,
                                                ValueCallback<std::shared_ptr<FirmwareUpgradeReceivedPacket>> onReply,
                                                TimeoutAction onTimeout) {
    BootloadEndpointCommand(Link(), pool_)
        .EnterBootloader(
            serialNumber, a, b, c, d,
            [onReply = std::move(onReply)](const std::shared_ptr<FirmwareUpgradeReceivedPacket>& reply) {
                // The pointer is passed on untested, so onReply should check it before reading the
                // response.
                if (onReply) onReply(reply);
            },
            OrNothing(std::move(onTimeout)));
}

// The future forms run the waiting request inside OnPool, which supplies the protocol. The lambda
// captures the serial number by value, as it may run after this method has returned, and the
// command is built from the link alone, without pool_.
std::future<std::shared_ptr<Teskar::Status>> TeskarZelRFCommunications::GetExtendedStatusAsync(uint32_t serialNumber) {
    return OnPool([serialNumber](ITransceiverProtocol& link) -> std::shared_ptr<Teskar::Status> {
        auto reply = ExtendedStatusCommand(link).Get(serialNumber);
        return reply ? reply->Status : nullptr;
    });
}

// Null in the future has the same two meanings as in the waiting form: no reply, or a reply
// without a configuration.
std::future<std::shared_ptr<Model::MobileConfiguration>> TeskarZelRFCommunications::GetMobileConfigurationAsync(
    uint32_t serialNumber) {
    return OnPool([serialNumber](ITransceiverProtocol& link) -> std::shared_ptr<Model::MobileConfiguration> {
        auto reply = MobileConfigurationCommand(link).Get(serialNumber);
        return reply ? reply->MobileConfiguration : nullptr;
    });
}

// Take's return type sets the type in the future, so a missing reply arrives as an empty optional
// and not as an exception.
std::future<std::optional<Model::FirmwareVersion>> TeskarZelRFCommunications::GetVersionAsync(uint32_t serialNumber) {
    return OnPool([serialNumber](ITransceiverProtocol& link) {
        return Take(FirmwareVersionCommand(link).GetVersion(serialNumber), [](const auto& r) { return r.Version; });
    });
}

std::future<std::optional<Teskar::GPSCoordinates>> TeskarZelRFCommunications::GetGPSCoordinatesAsync(
    uint32_t serialNumber) {
    return OnPool([serialNumber](ITransceiverProtocol& link) {
        return Take(GPSCoordinatesCommand(link).Get(serialNumber), [](const auto& r) { return r.GPSCoordinates; });
    });
}

// The future being ready does not mean that the study started; the optional and then the response
// have to be checked.
std::future<std::optional<Model::AcknowledgementResponse>> TeskarZelRFCommunications::StartFlowRateStudyAsync(
    uint32_t serialNumber) {
    return OnPool([serialNumber](ITransceiverProtocol& link) {
        return Take(FlowRateStudyCommand(link).Start(serialNumber), [](const auto& r) { return r.Response; });
    });
}

// Does not wait for a pending StartFlowRateStudyAsync. A caller that needs the two in order must
// get the first future's result before calling this.
std::future<std::optional<Model::FlowRateResults>> TeskarZelRFCommunications::GetFlowRateStudyResultsAsync(
    uint32_t serialNumber) {
    return OnPool([serialNumber](ITransceiverProtocol& link) {
        return Take(FlowRateStudyCommand(link).GetResults(serialNumber),
                    [](const auto& r) { return r.FlowRateResults; });
    });
}

}  // namespace Varnok::Communication::Teskar::Zel::RF
