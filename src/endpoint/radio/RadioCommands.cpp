/*
 * Builds frames for endpoints and for the local transceiver, sends them over a shared link and
 * matches the packets that come back. Plain requests name a message type, a payload and the
 * accepted reply types, and exist in a callback form and a blocking form. History downloads all
 * pass through Download, which Collect turns into a blocking wait and Gather into one completion
 * callback. A lease guards the caller's progress reporter against late packets; where a download
 * needs both locks, it takes the lease before its own state.
 */
#include "endpoint/radio/RadioCommands.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <thread>

#include "core/TimeoutActionReference.hpp"
#include "core/io/LittleEndianStream.hpp"
#include "endpoint/common/TeskarTime.hpp"

namespace Varnok::Communication::Teskar::Zel::RF {

using Model::TransceiverAcknowledgementResponse;

namespace {
// Least significant byte first: 0x12345678 becomes 78 56 34 12.
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void PutU16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
// Throws through ToPacket when the payload exceeds MaxPayload, so callers that append variable
// data can fail here before anything is sent.
std::vector<uint8_t> TFrame(uint32_t serialNumber, uint8_t type, std::span<const uint8_t> payload) {
    TCommandGenerator generator(serialNumber, type);
    generator.Payload->Write(payload);
    return generator.ToPacket();
}
}  // namespace

TCommandGenerator::TCommandGenerator(uint32_t serialNumber, uint8_t messageType)
    : SeriaNumber(serialNumber), MessageType(messageType) {}

// The frame is 0x54, 0x00, a length, the serial number, four zero bytes, the message type, the
// payload, a checksum and 0x0D. The length counts what lies between itself and the checksum, that
// is 4 + 4 + 1 bytes plus the payload: a 4-byte payload gives 13 in a frame of 18 bytes.
std::vector<uint8_t> TCommandGenerator::ToPacket() const {
    const std::vector<uint8_t> payload = Payload->ToArray();
    if (payload.size() > MaxPayload) throw ArgumentOutOfRangeException("Payload");
    std::vector<uint8_t> frame{0x54, 0x00, static_cast<uint8_t>(payload.size() + 9)};
    PutU32(frame, SeriaNumber);
    PutU32(frame, 0);
    frame.push_back(MessageType);
    frame.insert(frame.end(), payload.begin(), payload.end());
    // The checksum covers every byte so far, the first 0x54 and the length included, and keeps the
    // low 8 bits: a sum of 0x1F3 is sent as 0xF3. It must be taken before the closing 0x0D is
    // added.
    uint32_t sum = 0;
    for (const uint8_t b : frame) sum += b;
    frame.push_back(static_cast<uint8_t>(sum));
    frame.push_back(0x0D);
    return frame;
}

// Picks one channel for each of three daily slots, at 0, 8 and 16 hours, using the latest start of
// each that has already come. At 10:00 these are today 00:00, today 08:00 and yesterday 16:00, so
// a channel changes only when its own slot starts.
std::array<uint8_t, 3> ChannelCalculator::DetermineChannels(DateTime utcNow) const {
    const DateTime today = utcNow.Date();
    const DateTime yesterday = today.AddDays(-1);
    const std::array<DateTime, 3> slots{today, (utcNow.Hour() >= 8 ? today : yesterday).AddHours(8),
                                        (utcNow.Hour() >= 16 ? today : yesterday).AddHours(16)};
    const DateTime epoch = TeskarTime::StartDateTime();
    std::array<uint8_t, 3> channels{};
    for (uint32_t i = 0; i < 3; ++i) {
        // The slot is given the epoch's kind first, so that the subtraction is between two times
        // of the same kind.
        const double seconds = (DateTime::SpecifyKind(slots[i], epoch.Kind()) - epoch).TotalSeconds();
        // A time before the epoch counts as 0, since converting a negative double to an unsigned
        // type is undefined.
        const uint32_t s = seconds <= 0 ? 0 : static_cast<uint32_t>(seconds);
        // Each group is shifted by its own multiple of the offset. The comparison keeps an early
        // time from wrapping round to a huge unsigned value.
        const uint32_t v = s >= i * CHANNEL_GROUP_OFFSET ? s - i * CHANNEL_GROUP_OFFSET : 0;
        // The channel moves up by one per full day and repeats after 16: for group 0, 20 days give
        // 20 % 16 = 4 and so channel 5. The 1 makes channel numbers start at 1.
        channels[i] = static_cast<uint8_t>(i * CHANNEL_GROUP_SIZE + 1 + (v / 86400) % 16);
    }
    return channels;
}

// A response value without a name reads as Unknown in the text, while Response still holds the
// value itself.
TransceiverRefusedException::TransceiverRefusedException(TransceiverAcknowledgementResponse response)
    : Exception(fmt::format("Transceiver refused the frame: {}", EnumName(response).value_or("Unknown"))),
      Response(response) {}

// The cast yields null both for no reply and for a packet of another type, so either one counts as
// a time-out. A refusal has its own exception, which lets callers tell a silent transceiver from
// one that said no.
std::shared_ptr<TransceiverAcknowledgeReceivedPacket> detail::SendAcknowledged(ITransceiverProtocol& transComs,
                                                                               std::span<const uint8_t> frame,
                                                                               int32_t timeout) {
    auto ack =
        std::dynamic_pointer_cast<TransceiverAcknowledgeReceivedPacket>(transComs.SendCommand(frame, 0xFE, timeout));
    if (!ack) throw TimeoutException();
    if (ack->Response != TransceiverAcknowledgementResponse::Ok) throw TransceiverRefusedException(ack->Response);
    return ack;
}

// Replies are handled on the receive thread, so a wait there would block the thread that has to
// end it. Blocking calls check this before they send.
void detail::RefuseReceiveThread(const ITransceiverProtocol& transComs) {
    if (transComs.OnReceiveThread())
        throw InvalidOperationException("A request cannot wait for its reply on the radio receive thread");
}

// The returned pointer keeps the link alive for as long as a worker holds it. A link that no
// shared_ptr owns cannot be kept that way and is refused.
std::shared_ptr<ITransceiverProtocol> detail::SharedLink(ITransceiverProtocol& transComs) {
    auto link = transComs.weak_from_this().lock();
    if (!link) throw InvalidOperationException("A worker needs a radio link that a shared_ptr owns");
    return link;
}

// The length byte goes in as the caller gives it and is part of the checksum. Channels 1, 17 and
// 33 with length 4 give 43 04 01 11 21 7A 0D in hex.
std::vector<uint8_t> ChannelSetupCommand::Frame(std::span<const uint8_t> channels, uint8_t lengthByte) {
    std::vector<uint8_t> frame{0x43, lengthByte};
    frame.insert(frame.end(), channels.begin(), channels.end());
    uint32_t sum = 0;
    for (const uint8_t b : frame) sum += b;
    frame.push_back(static_cast<uint8_t>(sum));
    frame.push_back(0x0D);
    return frame;
}

// Returning at all means success: a time-out or a refusal leaves as an exception, which the worker
// in RetryingChannelSetupCommand turns into false.
void ChannelSetupCommand::SetupChannels(DateTime utcNow) {
    const auto channels = ChannelCalculator().DetermineChannels(utcNow);
    detail::SendAcknowledged(transComs_, Frame(channels, static_cast<uint8_t>(channels.size() + 2)),
                             AcknowledgeTimeout);
}

void ChannelSetupCommand::SetupSpecificChannels(uint8_t low, uint8_t medium, uint8_t high) {
    const std::array<uint8_t, 3> channels{low, medium, high};
    detail::SendAcknowledged(transComs_, Frame(channels, 0x04), AcknowledgeTimeout);
}

// Makes at most two attempts with a second between them. A caller can therefore be held for two
// attempt waits plus that second before it gets false.
bool RetryingChannelSetupCommand::SetupChannels() {
    if (SetupChannelsInternal()) return true;
    transComs_.Clock().Sleep(Services::Milliseconds(1000));
    return SetupChannelsInternal();
}

bool RetryingChannelSetupCommand::SetupChannelsInternal() {
    // Shared with the worker, which may outlive the wait when the set-up hangs.
    struct Attempt {
        std::mutex mutex;
        std::condition_variable signal;
        bool done = false;
        bool success = false;
    };
    auto attempt = std::make_shared<Attempt>();
    // SharedLink runs on the calling thread while the capture is built, so an unowned link throws
    // to the caller before a thread exists. The captured pointer then keeps the link alive for the
    // detached worker.
    std::thread([attempt, link = detail::SharedLink(transComs_)] {
        bool success = false;
        // An exception that left the thread function would end the whole program, so each failure
        // is swallowed here and shows only as success staying false.
        try {
            ChannelSetupCommand(*link).SetupChannels();
            success = true;
        } catch (...) {
        }
        std::lock_guard lock(attempt->mutex);
        attempt->done = true;
        attempt->success = success;
        attempt->signal.notify_all();
    }).detach();
    std::unique_lock lock(attempt->mutex);
    transComs_.Clock().WaitFor(lock, attempt->signal, Services::Milliseconds(AttemptWait),
                               [&] { return attempt->done; });
    // Still under the lock. An attempt that hangs past the wait reads as false, just like one that
    // failed, and its late result goes to an Attempt that no one looks at any more.
    return attempt->success;
}

// ---- Requests with logic of their own ----

void MobileConfigurationCommand::Get(uint32_t serialNumber, ReplyCallback<MobileConfigurationReceivedPacket> callback,
                                     TimeoutAction onTimeout) {
    // Set waits for the same reply type, 0x29, so reading and writing both end with the
    // configuration packet from the endpoint.
    Request<MobileConfigurationReceivedPacket>(serialNumber, 0x28, Zeros, {0x29}, std::move(callback),
                                               std::move(onTimeout));
}
std::shared_ptr<MobileConfigurationReceivedPacket> MobileConfigurationCommand::Get(uint32_t serialNumber) {
    return Request<MobileConfigurationReceivedPacket>(serialNumber, 0x28, Zeros, {0x29});
}
void MobileConfigurationCommand::Set(uint32_t serialNumber, const Model::MobileConfiguration& configuration,
                                     ReplyCallback<MobileConfigurationReceivedPacket> callback,
                                     TimeoutAction onTimeout) {
    // The record is what the configuration writes, with no Zeros put before it here, unlike in
    // FixedConfigurationCommand::Set.
    IO::MemoryStream record;
    configuration.WriteTo(record);
    Request<MobileConfigurationReceivedPacket>(serialNumber, 0x27, record.ToArray(), {0x29}, std::move(callback),
                                               std::move(onTimeout));
}
std::shared_ptr<MobileConfigurationReceivedPacket> MobileConfigurationCommand::Set(
    uint32_t serialNumber, const Model::MobileConfiguration& configuration) {
    // Wait supplies the callback and the time-out for the callback form above, so the frame is
    // built in one place. The lambda captures by reference, which holds because this call does not
    // return before Wait does.
    return Wait<MobileConfigurationReceivedPacket>(
        [&](auto cb, auto t) { Set(serialNumber, configuration, std::move(cb), std::move(t)); });
}

void FixedConfigurationCommand::Get(uint32_t serialNumber, ReplyCallback<FixedConfigurationReceivedPacket> callback,
                                    TimeoutAction onTimeout) {
    Request<FixedConfigurationReceivedPacket>(serialNumber, 0x22, Zeros, {0x07}, std::move(callback),
                                              std::move(onTimeout));
}
std::shared_ptr<FixedConfigurationReceivedPacket> FixedConfigurationCommand::Get(uint32_t serialNumber) {
    return Request<FixedConfigurationReceivedPacket>(serialNumber, 0x22, Zeros, {0x07});
}
void FixedConfigurationCommand::Set(uint32_t serialNumber, const Model::FixedConfiguration& configuration,
                                    ReplyCallback<FixedConfigurationReceivedPacket> callback, TimeoutAction onTimeout) {
    IO::MemoryStream record;
    record.Write(Zeros);
    configuration.WriteTo(record);
    // The generation picks the request and the reply as a pair: 0x2A is answered by 0x37, 0x21 by
    // 0x07. Changing one without the other would leave the request waiting for a reply type that
    // does not come.
    const bool gen2 = configuration.IsGen2();
    Request<FixedConfigurationReceivedPacket>(serialNumber, gen2 ? 0x2A : 0x21, record.ToArray(),
                                              {static_cast<uint8_t>(gen2 ? 0x37 : 0x07)}, std::move(callback),
                                              std::move(onTimeout));
}
std::shared_ptr<FixedConfigurationReceivedPacket> FixedConfigurationCommand::Set(
    uint32_t serialNumber, const Model::FixedConfiguration& configuration) {
    return Wait<FixedConfigurationReceivedPacket>(
        [&](auto cb, auto t) { Set(serialNumber, configuration, std::move(cb), std::move(t)); });
}

void CalibrationCommand::Get(uint32_t serialNumber, ReplyCallback<CalibrationReceivedPacket> callback,
                             TimeoutAction onTimeout) {
    Request<CalibrationReceivedPacket>(serialNumber, 0x2E, Zeros, {0x3C}, std::move(callback), std::move(onTimeout));
}
std::shared_ptr<CalibrationReceivedPacket> CalibrationCommand::Get(uint32_t serialNumber) {
    return Request<CalibrationReceivedPacket>(serialNumber, 0x2E, Zeros, {0x3C});
}
void CalibrationCommand::Set(uint32_t serialNumber, uint8_t calibration,
                             ReplyCallback<CalibrationReceivedPacket> callback, TimeoutAction onTimeout) {
    // Four zero bytes come before the value. The blocking form below builds the same payload
    // itself, so a change to the layout belongs in both.
    const std::array<uint8_t, 5> payload{0, 0, 0, 0, calibration};
    Request<CalibrationReceivedPacket>(serialNumber, 0x2F, payload, {0x3C}, std::move(callback), std::move(onTimeout));
}
std::shared_ptr<CalibrationReceivedPacket> CalibrationCommand::Set(uint32_t serialNumber, uint8_t calibration) {
    const std::array<uint8_t, 5> payload{0, 0, 0, 0, calibration};
    return Request<CalibrationReceivedPacket>(serialNumber, 0x2F, payload, {0x3C});
}

void FlowRateStudyCommand::Start(uint32_t serialNumber, ReplyCallback<CommandAcknowledgeReceivedPacket> callback,
                                 TimeoutAction onTimeout) {
    // Start gets only an acknowledgement, 0x35. The measured values need a separate GetResults
    // request.
    Request<CommandAcknowledgeReceivedPacket>(serialNumber, 0x33, Zeros, {0x35}, std::move(callback),
                                              std::move(onTimeout));
}
std::shared_ptr<CommandAcknowledgeReceivedPacket> FlowRateStudyCommand::Start(uint32_t serialNumber) {
    return Request<CommandAcknowledgeReceivedPacket>(serialNumber, 0x33, Zeros, {0x35});
}
void FlowRateStudyCommand::GetResults(uint32_t serialNumber, ReplyCallback<FlowRateResultsReceivedPacket> callback,
                                      TimeoutAction onTimeout) {
    // Two reply types are accepted and both are delivered as the same packet class, so the caller
    // need not tell them apart.
    Request<FlowRateResultsReceivedPacket>(serialNumber, 0x34, Zeros, {0x0F, 0x1F}, std::move(callback),
                                           std::move(onTimeout));
}
std::shared_ptr<FlowRateResultsReceivedPacket> FlowRateStudyCommand::GetResults(uint32_t serialNumber) {
    return Request<FlowRateResultsReceivedPacket>(serialNumber, 0x34, Zeros, {0x0F, 0x1F});
}

// The payload is the valve's serial number, least significant byte first, two bytes of 0x01 and
// the position. Nothing is returned, so the caller does not learn here how the valve responded.
void ValveRequestCommand::SetPositionAsync(uint32_t serialNumber, uint32_t valveSerialNumber, uint8_t position) {
    const std::array<uint8_t, 7> payload{static_cast<uint8_t>(valveSerialNumber),
                                         static_cast<uint8_t>(valveSerialNumber >> 8),
                                         static_cast<uint8_t>(valveSerialNumber >> 16),
                                         static_cast<uint8_t>(valveSerialNumber >> 24),
                                         0x01,
                                         0x01,
                                         position};
    Background(serialNumber, 0x3E, payload);
}
void ValveRequestCommand::GetStatusAsync(uint32_t serialNumber) {
    // The same message type as a position request. The payload alone tells them apart: six zero
    // bytes here, seven bytes with a serial number and a position there.
    Background(serialNumber, 0x3E, std::array<uint8_t, 6>{});
}

// ---- History downloads ----

namespace {
// Null stands for a packet that is neither kind of history, which Download takes as nothing to
// count.
std::shared_ptr<Model::HistoryBlock> BlockOf(const PacketPtr& p) {
    if (auto i = std::dynamic_pointer_cast<IntervalHistoryReceivedPacket>(p)) return i->Block;
    if (auto d = std::dynamic_pointer_cast<DailyHistoryReceivedPacket>(p)) return d->Block;
    return nullptr;
}
}  // namespace

// Taking the lock waits for a handler that is still using the reporter, and later ones see live as
// false. Once this returns, the caller may destroy the reporter. Gather reaches this from a
// handler that already holds the lock, so locker must let the same thread take it again.
void HistoryDownloadCommand::Lease::End() {
    std::lock_guard hold(locker);
    live = false;
    reporter = nullptr;
}

// Asks for blocks 0 to blocksToGet and returns the registration without waiting. The callback gets
// each block number once and runs under the lease; onTimeout runs at most once, outside it, when
// blocks stop coming or the link is disposed. Completion has no signal of its own, so callers
// count the blocks.
std::shared_ptr<ICallback> HistoryDownloadCommand::Download(uint32_t serialNumber, uint8_t type, uint16_t blocksToGet,
                                                            std::vector<uint8_t> replyTypes, int32_t profileInterval,
                                                            ReplyCallback<ParsedTransceiverReceivedPacket> callback,
                                                            TimeoutAction onTimeout, std::shared_ptr<Lease> lease) {
    // Clears a cancel left from an earlier download, which would end this one at its first packet.
    if (lease->cancellable && lease->reporter != nullptr) lease->reporter->SetCanceled(false);
    // The last byte carries the block number with its top bit set: 24, or 0x18, is sent as 0x98.
    // The largest value the callers compute is 90, which leaves that bit free.
    const std::array<uint8_t, 5> payload{0, 0, 0, 0, static_cast<uint8_t>(blocksToGet | 0x80)};
    const auto frame = TFrame(serialNumber, type, payload);
    // How the download ended, under the lease: disposal of the link ends it too.
    struct Ending {
        bool ended = false;
        EventToken disposal = 0;
    };
    auto ending = std::make_shared<Ending>();
    auto timedOut = std::make_shared<TimeoutAction>(std::move(onTimeout));
    ITransceiverProtocol* transComs = &transComs_;
    // The handler and the expiry run on the receive thread, the wake in the
    // link's disposal: the link is whole for each.
    auto end = [ending, transComs] {
        // Returns true to the first caller only, so completion, expiry and disposal cannot each
        // report an end. The flag has no lock of its own: call this with the lease held.
        if (ending->ended) return false;
        ending->ended = true;
        // A token of 0 means that the disposal handler is not registered yet. The end of Download
        // covers that case.
        if (ending->disposal != 0) transComs->RemoveDisposed(std::exchange(ending->disposal, 0));
        return true;
    };
    // The time-out runs outside the lease: a retry from it takes the link's
    // locks, which the receive thread holds while it takes the lease.
    auto expire = [lease, timedOut, end] {
        bool fire = false;
        {
            std::lock_guard hold(lease->locker);
            // The last test is for an empty action: Collect passes none, because it keeps time
            // itself.
            fire = end() && lease->live && *timedOut;
        }
        if (fire) (*timedOut)();
    };
    auto reference = std::make_shared<TimeoutActionReference<PacketPtr>>(ITransceiverProtocol::DefaultTimeout,
                                                                         std::move(expire), transComs_.Clock());
    // The handler is stored inside the reference, so a shared pointer in it would form a cycle and
    // neither would ever be freed.
    std::weak_ptr<TimeoutActionReference<PacketPtr>> weak = reference;
    auto seen = std::make_shared<std::set<uint32_t>>();
    reference->Value = Action<PacketPtr>([=](const PacketPtr& p) {
        // The link delivers packets of other endpoints and other types too, so both are filtered
        // out before any lock is taken.
        if (p->Source != serialNumber) return;
        if (std::find(replyTypes.begin(), replyTypes.end(), p->MessageType) == replyTypes.end()) return;
        auto self = weak.lock();
        if (!self) return;
        std::lock_guard hold(lease->locker);
        // Removes the handler, stops the time-out and marks the end together, so that no expiry
        // can fire after a finished or canceled download.
        auto drop = [&] {
            transComs->RemoveCallback(self);
            self->SetStale();
            end();
        };
        if (!lease->live) return drop();
        auto block = BlockOf(p);
        // A packet without a block, or a repeat of a block already seen, neither reaches the
        // callback nor restarts the time-out. An endpoint that repeats itself cannot keep a
        // download alive.
        if (block && seen->insert(block->BlockNumber()).second) {
            // Restarted for each new block, so the time-out limits the gap between blocks and not
            // the whole download.
            self->Reset();
            block->ProfileInterval = profileInterval;
            callback(p);
            // Blocks are numbered from 0, so blocksToGet 24 is complete at 25 different blocks.
            if (seen->size() >= static_cast<std::size_t>(blocksToGet) + 1) return drop();
        }
        // The callback may have ended the lease, as Gather's does, and that sets the reporter to
        // null. Testing live first keeps it from being used then.
        if (!lease->live || (lease->cancellable && lease->reporter->Canceled())) drop();
    });
    // Registered before the frame goes out, so a quick first block cannot slip past.
    transComs_.RegisterCallback(reference);
    try {
        SendFromHere(frame);
    } catch (...) {
        // With a failed send the caller gets the exception and the handler must not stay behind on
        // the link.
        transComs_.RemoveCallback(reference);
        throw;
    }
    // No block comes after disposal: the download times out then, as every waiter fails.
    const auto disposal = transComs_.AddDisposed([weak, lease, timedOut, end] {
        bool fire = false;
        {
            std::lock_guard hold(lease->locker);
            if (auto self = weak.lock()) self->SetStale();
            fire = end() && lease->live && *timedOut;
        }
        if (fire) (*timedOut)();
    });
    // The download can end between the send and this point, when end still saw a token of 0 and
    // had nothing to remove. The handler is then removed here; otherwise the token is stored for
    // end to use.
    std::lock_guard hold(lease->locker);
    if (ending->ended)
        transComs_.RemoveDisposed(disposal);
    else
        ending->disposal = disposal;
    return reference;
}

// Blocks the caller until the last block, a cancel, a silence of DefaultTimeout or the disposal of
// the link. The first three return the blocks received so far with a status, and disposal throws.
HistoryDownload HistoryDownloadCommand::Collect(uint32_t serialNumber, uint8_t type, uint16_t blocksToGet,
                                                std::vector<uint8_t> replyTypes, int32_t profileInterval,
                                                Services::IProgressReporter& reporter, bool cancellable) {
    detail::RefuseReceiveThread(transComs_);
    struct State {
        std::mutex mutex;
        std::condition_variable signal;
        HistoryDownload result;
        bool done = false;
        bool linkGone = false;
        int64_t lastBlock = 0;
    };
    auto& clock = transComs_.Clock();
    auto state = std::make_shared<State>();
    auto lease = std::make_shared<Lease>();
    lease->reporter = &reporter;
    lease->cancellable = cancellable;
    reporter.SetStyle(Services::ProgressStyle::Blocks);
    reporter.SetMaxProgress(blocksToGet + 1);
    reporter.SetProgress(0);
    // Set before the request is sent, so that an endpoint that never answers is timed from here.
    state->lastBlock = clock.NowMilliseconds();
    // Runs under the lease, so the reporter is the caller's still.
    const auto registration = Download(
        serialNumber, type, blocksToGet, std::move(replyTypes), profileInterval,
        [state, lease, &clock](const PacketPtr& p) {
            auto& r = *lease->reporter;
            std::lock_guard lock(state->mutex);
            // A block that arrives after a cancel is not stored. It only wakes the waiting thread,
            // which then sees the cancel.
            if (!(lease->cancellable && r.Canceled())) {
                state->lastBlock = clock.NowMilliseconds();
                state->result.Blocks.push_back(BlockOf(p));
                r.SetProgress(static_cast<int32_t>(state->result.Blocks.size()));
                // A block in the middle does not wake the waiter. The loop works out the remaining
                // time from lastBlock whenever its wait runs out.
                if (static_cast<int32_t>(state->result.Blocks.size()) < r.MaxProgress()) return;
                state->done = true;
            }
            state->signal.notify_all();
        },
        {}, lease);
    // Without this wake the wait would notice a disposed link only when its time ran out.
    detail::WakeOnDisposal wake(transComs_, [state] {
        std::lock_guard lock(state->mutex);
        state->linkGone = true;
        state->signal.notify_all();
    });
    std::unique_lock lock(state->mutex);
    for (;;) {
        // Limited to DefaultTimeout so that the wait below cannot become negative when the thread
        // wakes late.
        const int64_t since =
            std::min<int64_t>(clock.NowMilliseconds() - state->lastBlock, ITransceiverProtocol::DefaultTimeout);
        int64_t wait = ITransceiverProtocol::DefaultTimeout - since;
        // A reporter tells no one of a cancel: look at it now and then.
        if (cancellable) wait = std::min<int64_t>(wait, CancelCheckPeriod);
        clock.WaitFor(lock, state->signal, Services::Milliseconds(wait),
                      [&] { return state->done || state->linkGone || (cancellable && reporter.Canceled()); });
        // A finished download wins over a vanished link: with all the blocks in hand there is
        // nothing left to fail.
        if (state->linkGone && !state->done) {
            lock.unlock();
            lease->End();
            throw ObjectDisposedException("TransceiverProtocol");
        }
        if (state->done) {
            state->result.Status = HistoryDownloadStatus::Complete;
            break;
        }
        if (cancellable && reporter.Canceled()) {
            state->result.Status = HistoryDownloadStatus::Canceled;
            break;
        }
        // Measured again because the wait may have ended merely for a cancel check, or because a
        // block may have moved lastBlock meanwhile. In both cases the loop goes round once more.
        if (clock.NowMilliseconds() - state->lastBlock >= ITransceiverProtocol::DefaultTimeout) {
            state->result.Status = HistoryDownloadStatus::TimedOut;
            break;
        }
    }
    // A handler takes the lease before the state: let go of the state first.
    lock.unlock();
    lease->End();
    transComs_.RemoveCallback(registration);
    // Read without the lock: ending the lease waited for a running handler and keeps later ones
    // from adding blocks.
    return state->result;
}

// The counterpart of Collect that does not wait: it returns once the request is sent, and onDone
// later gets the blocks and the status. The reporter must stay alive until onDone runs.
void HistoryDownloadCommand::Gather(uint32_t serialNumber, uint8_t type, uint16_t blocksToGet,
                                    std::vector<uint8_t> replyTypes, int32_t profileInterval,
                                    Services::IProgressReporter& reporter, bool cancellable, DownloadCallback onDone) {
    struct State {
        std::mutex mutex;
        HistoryDownload result;
        bool finished = false;
    };
    auto state = std::make_shared<State>();
    auto lease = std::make_shared<Lease>();
    lease->reporter = &reporter;
    lease->cancellable = cancellable;
    // Runs onDone once, outside the state's lock, whichever way the download
    // ends; the lease ends first, so onDone may drop the reporter.
    auto finish = [state, lease, onDone](HistoryDownloadStatus status, std::unique_lock<std::mutex>& lock) {
        if (state->finished) return;
        state->finished = true;
        state->result.Status = status;
        // Copied while the lock is held, because onDone runs without it.
        auto result = state->result;
        // The lease is taken before the state elsewhere, so holding the state while End takes the
        // lease could deadlock.
        lock.unlock();
        lease->End();
        if (onDone) onDone(result);
    };
    reporter.SetStyle(Services::ProgressStyle::Blocks);
    reporter.SetMaxProgress(blocksToGet + 1);
    reporter.SetProgress(0);
    // The block handler runs under the lease and the time-out takes it, so the
    // reporter is the caller's still.
    Download(
        serialNumber, type, blocksToGet, std::move(replyTypes), profileInterval,
        [state, lease, finish](const PacketPtr& p) {
            auto& r = *lease->reporter;
            std::unique_lock lock(state->mutex);
            if (state->finished) return;
            // A cancel is noticed only when a new block arrives or the time-out fires, so onDone
            // can follow it with a delay. The block that reveals it is not stored.
            if (lease->cancellable && r.Canceled()) return finish(HistoryDownloadStatus::Canceled, lock);
            state->result.Blocks.push_back(BlockOf(p));
            r.SetProgress(static_cast<int32_t>(state->result.Blocks.size()));
            if (static_cast<int32_t>(state->result.Blocks.size()) >= r.MaxProgress())
                finish(HistoryDownloadStatus::Complete, lock);
        },
        [state, lease, finish] {
            bool canceled = false;
            {
                // A cancel followed by silence ends here and is reported as Canceled, not as
                // TimedOut. The lease is let go before the state is locked, and live is tested
                // first because an ended lease has no reporter.
                std::lock_guard hold(lease->locker);
                canceled = lease->live && lease->cancellable && lease->reporter->Canceled();
            }
            std::unique_lock lock(state->mutex);
            finish(canceled ? HistoryDownloadStatus::Canceled : HistoryDownloadStatus::TimedOut, lock);
        },
        lease);
}

// The result is the number of the last block, so one more block than this is fetched. 10 days at
// 60 minutes give 10, 5 days at 45 minutes give 6.67 and so 6, and 30 days at 15 minutes give 120,
// capped at 90. Zero days still ask for block 0.
uint16_t IntervalHistoryCommand::CalculateBlocksToGet(uint16_t days, uint16_t interval) {
    if (interval == 0) throw ArgumentOutOfRangeException("interval");
    const double blocks = static_cast<double>(days) * 60.0 / interval;
    return static_cast<uint16_t>(std::min(90.0, std::trunc(blocks)));
}

void IntervalHistoryCommand::Get(uint32_t serialNumber, uint16_t days, uint16_t interval,
                                 ReplyCallback<IntervalHistoryReceivedPacket> callback, TimeoutAction onTimeout) {
    Download(
        serialNumber, 0x24, CalculateBlocksToGet(days, interval), {0x09, 0x19}, interval,
        [callback](const PacketPtr& p) { callback(std::static_pointer_cast<IntervalHistoryReceivedPacket>(p)); },
        std::move(onTimeout), std::make_shared<Lease>());
}

HistoryDownload IntervalHistoryCommand::Get(uint32_t serialNumber, uint16_t days, uint16_t interval,
                                            Services::IProgressReporter& reporter) {
    return Collect(serialNumber, 0x24, CalculateBlocksToGet(days, interval), {0x09, 0x19}, interval, reporter, true);
}

void IntervalHistoryCommand::Get(uint32_t serialNumber, uint16_t days, uint16_t interval,
                                 Services::IProgressReporter& reporter, DownloadCallback onDone) {
    Gather(serialNumber, 0x24, CalculateBlocksToGet(days, interval), {0x09, 0x19}, interval, reporter, true,
           std::move(onDone));
}

// Also the number of the last block, with one block for each 23 days begun: 23 days give 0, 24
// give 1 and 70 give 3. The cap of 3 limits a download to four blocks, or 92 days.
uint16_t DailyHistoryCommand::CalculateBlocksToGet(uint16_t days) {
    if (days == 0) throw ArgumentOutOfRangeException("days");
    return static_cast<uint16_t>(std::min(3, (days + 22) / 23 - 1));
}

void DailyHistoryCommand::Get(uint32_t serialNumber, uint16_t days, ReplyCallback<DailyHistoryReceivedPacket> callback,
                              TimeoutAction onTimeout) {
    // The interval is fixed at 1440 minutes, one day, where the interval history takes it from the
    // caller.
    Download(
        serialNumber, 0x36, CalculateBlocksToGet(days), {0x2B, 0x3B}, 1440,
        [callback](const PacketPtr& p) { callback(std::static_pointer_cast<DailyHistoryReceivedPacket>(p)); },
        std::move(onTimeout), std::make_shared<Lease>());
}

HistoryDownload DailyHistoryCommand::Get(uint32_t serialNumber, uint16_t days, Services::IProgressReporter& reporter) {
    // Not cancellable, so a cancel on the reporter is neither cleared nor looked at, and the wait
    // needs no periodic check.
    return Collect(serialNumber, 0x36, CalculateBlocksToGet(days), {0x2B, 0x3B}, 1440, reporter, false);
}

void DailyHistoryCommand::Get(uint32_t serialNumber, uint16_t days, Services::IProgressReporter& reporter,
                              DownloadCallback onDone) {
    Gather(serialNumber, 0x36, CalculateBlocksToGet(days), {0x2B, 0x3B}, 1440, reporter, false, std::move(onDone));
}

// ---- Network ping ----

namespace {
// Filler shared by the pings: the whole payload of a plain ping and the tail of a targeted one.
const std::array<uint8_t, 12> PingFill{0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA};
}

void NetworkPingCommand::Ping(uint32_t serialNumber, ReplyCallback<DiscoveryModeGatewaysHeardReceivedPacket> callback,
                              TimeoutAction onTimeout) {
    Request<DiscoveryModeGatewaysHeardReceivedPacket>(serialNumber, 0x40, PingFill, {0x42}, std::move(callback),
                                                      std::move(onTimeout));
}
std::shared_ptr<DiscoveryModeGatewaysHeardReceivedPacket> NetworkPingCommand::Ping(uint32_t serialNumber) {
    return Request<DiscoveryModeGatewaysHeardReceivedPacket>(serialNumber, 0x40, PingFill, {0x42});
}

// The payload is 4 bytes of gateway serial number, the ping count, the last flag and 12 bytes of
// filler. These 18 bytes make a length byte of 27 and a frame of 32 bytes.
std::vector<uint8_t> NetworkPingCommand::TargetedPingFrame(uint32_t serialNumber, uint32_t gatewaySerialNumber,
                                                           uint8_t numberOfPings, bool isLast) {
    std::vector<uint8_t> payload;
    PutU32(payload, gatewaySerialNumber);
    payload.push_back(numberOfPings);
    payload.push_back(isLast ? 1 : 0);
    payload.insert(payload.end(), PingFill.begin(), PingFill.end());
    return TFrame(serialNumber, 0xC0, payload);
}

void NetworkPingCommand::TargetedPing(uint32_t serialNumber, uint32_t gatewaySerialNumber, uint8_t numberOfPings,
                                      bool isLast, ReplyCallback<EnhancedGatewayPingReceivedPacket> callback,
                                      TimeoutAction onTimeout) {
    Send<EnhancedGatewayPingReceivedPacket>(
        serialNumber, TargetedPingFrame(serialNumber, gatewaySerialNumber, numberOfPings, isLast), {0xC2},
        std::move(callback), std::move(onTimeout), [gatewaySerialNumber](const PacketPtr& p) {
            // A broadcast names no single gateway, so the reply type is enough. Otherwise the
            // gateway must be among the responses, and an empty list never matches.
            if (gatewaySerialNumber == BroadcastGateway) return true;
            const auto& responses = static_cast<EnhancedGatewayPingReceivedPacket&>(*p).Responses;
            return std::any_of(responses.begin(), responses.end(), [&](const Model::NetworkPingDetail& d) {
                return d.GatewaySerialNumber() == gatewaySerialNumber;
            });
        });
}

std::shared_ptr<EnhancedGatewayPingReceivedPacket> NetworkPingCommand::TargetedPing(uint32_t serialNumber,
                                                                                    uint32_t gatewaySerialNumber,
                                                                                    uint8_t numberOfPings,
                                                                                    bool isLast) {
    return Wait<EnhancedGatewayPingReceivedPacket>([&](auto cb, auto t) {
        TargetedPing(serialNumber, gatewaySerialNumber, numberOfPings, isLast, std::move(cb), std::move(t));
    });
}

void NetworkPingCommand::Broadcast(uint32_t serialNumber, uint8_t numberOfPings,
                                   ReplyCallback<EnhancedGatewayPingReceivedPacket> callback, TimeoutAction onTimeout) {
    TargetedPing(
        serialNumber, BroadcastGateway, numberOfPings, false,
        [callback](const std::shared_ptr<EnhancedGatewayPingReceivedPacket>& p) {
            // Marked before the callback runs, so that it sees the flag on each response.
            for (auto& d : p->Responses) d.IsBroadcast = true;
            callback(p);
        },
        std::move(onTimeout));
}

std::shared_ptr<EnhancedGatewayPingReceivedPacket> NetworkPingCommand::Broadcast(uint32_t serialNumber,
                                                                                 uint8_t numberOfPings) {
    auto reply = TargetedPing(serialNumber, BroadcastGateway, numberOfPings, false);
    // The blocking form does not pass through the callback above, so it has to mark the responses
    // itself.
    if (reply)
        for (auto& d : reply->Responses) d.IsBroadcast = true;
    return reply;
}

// ---- Bootload ----

std::vector<uint8_t> BootloadEndpointCommand::EnterBootloaderFrame(uint32_t serialNumber, uint16_t fileSize,
                                                                   uint32_t password, uint16_t version,
                                                                   uint32_t fileChecksum) {
    // After the leading Zeros come 13 bytes: file size, password, version and checksum in 2, 4, 2
    // and 4 bytes, least significant first, and a closing zero.
    std::vector<uint8_t> payload(Zeros.begin(), Zeros.end());
    PutU16(payload, fileSize);
    PutU32(payload, password);
    PutU16(payload, version);
    PutU32(payload, fileChecksum);
    payload.push_back(0);
    return TFrame(serialNumber, 0x50, payload);
}

void BootloadEndpointCommand::EnterBootloader(uint32_t serialNumber, uint16_t fileSize, uint32_t password,
                                              uint16_t version, uint32_t fileChecksum,
                                              ReplyCallback<FirmwareUpgradeReceivedPacket> callback,
                                              TimeoutAction onTimeout) {
    Send<FirmwareUpgradeReceivedPacket>(serialNumber,
                                        EnterBootloaderFrame(serialNumber, fileSize, password, version, fileChecksum),
                                        {0x52}, std::move(callback), std::move(onTimeout));
}

std::shared_ptr<FirmwareUpgradeReceivedPacket> BootloadEndpointCommand::EnterBootloader(
    uint32_t serialNumber, uint16_t fileSize, uint32_t password, uint16_t version, uint32_t fileChecksum) {
    return Wait<FirmwareUpgradeReceivedPacket>([&](auto cb, auto t) {
        EnterBootloader(serialNumber, fileSize, password, version, fileChecksum, std::move(cb), std::move(t));
    });
}

// Waits for the acknowledgement of the transceiver, not for a reply from the endpoint. Unlike
// SendAcknowledged it returns a refusal instead of throwing, so the caller must look at Response
// before sending the next block.
std::shared_ptr<TransceiverAcknowledgeReceivedPacket> BootloadEndpointCommand::ProgramBlock(
    uint32_t serialNumber, uint16_t blockIndex, std::span<const uint8_t> data) {
    std::vector<uint8_t> payload;
    // The index and the closing zero take 3 bytes of the payload, so data longer than MaxPayload
    // less 3 makes TFrame throw before anything is sent.
    PutU16(payload, blockIndex);
    payload.insert(payload.end(), data.begin(), data.end());
    payload.push_back(0);
    auto ack = std::dynamic_pointer_cast<TransceiverAcknowledgeReceivedPacket>(
        transComs_.SendCommand(TFrame(serialNumber, 0x51, payload), 0xFE));
    if (!ack) throw TimeoutException();
    return ack;
}

}  // namespace Varnok::Communication::Teskar::Zel::RF
