/*
 * Stands between the code under test and a real host channel, so that a test can see what was sent
 * and how often the channel was closed. Locking, waking and events stay those of the inner
 * channel. The wrapper's own mutex guards only its list of writes, which one thread may fill while
 * another reads it.
 */
#pragma once
// A host channel that passes everything to the one it wraps, counting its
// disposals and keeping each write.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "commands/wakeup/IComms.hpp"
#include "transport/ISuspendedCommunications.hpp"

namespace Varnok::Testing {

class WatchedChannel final : public Communication::ISuspendedCommunications {
public:
    // The inner channel must not be null, since the forwarding calls use it unchecked.
    explicit WatchedChannel(Ostrel::Commands::ChannelPtr inner) : inner_(std::move(inner)) {}
    std::atomic<int> disposals{0};
    // Returns a copy made under the mutex, so the caller can walk it while writes go on.
    std::vector<std::vector<uint8_t>> Writes() const {
        std::lock_guard<std::mutex> guard(mutex_);
        return writes_;
    }

    std::string Address() const override { return inner_->Address(); }
    // Hands out the inner channel's lock, so that holders through the wrapper and holders of the
    // inner channel exclude each other.
    Varnok::Locker& Locker() override { return inner_->Locker(); }
    int32_t ReadByte() override { return inner_->ReadByte(); }
    int32_t Read(std::span<uint8_t> b, std::size_t o, std::size_t c) override { return inner_->Read(b, o, c); }
    int32_t ReadByteWithin(std::chrono::milliseconds w) override { return inner_->ReadByteWithin(w); }
    int32_t ReadWithin(std::span<uint8_t> b, std::size_t o, std::size_t c, std::chrono::milliseconds w) override {
        return inner_->ReadWithin(b, o, c, w);
    }
    void Write(std::span<const uint8_t> b, std::span<const Communication::RedactedRange> r = {}) override {
        {
            // The bytes are kept before they are passed on, so a write that throws is still
            // recorded, and kept in full, whatever ranges are marked as redacted. The mutex is
            // released before the inner write, because a handler running inside it could call
            // Writes() and would then deadlock.
            std::lock_guard<std::mutex> guard(mutex_);
            writes_.emplace_back(b.begin(), b.end());
        }
        inner_->Write(b, r);
    }
    void DiscardInput() override { inner_->DiscardInput(); }
    Communication::EventToken AddDataReceived(Communication::DataReceivedHandler h) override {
        return inner_->AddDataReceived(std::move(h));
    }
    void RemoveDataReceived(Communication::EventToken t) override { inner_->RemoveDataReceived(t); }
    Communication::EventToken AddDataReceivedWithPauses(Communication::DataReceivedHandler h,
                                                        std::chrono::milliseconds p) override {
        return inner_->AddDataReceivedWithPauses(std::move(h), p);
    }
    Communication::EventToken AddConnectionClosed(Communication::ConnectionClosedHandler h) override {
        return inner_->AddConnectionClosed(std::move(h));
    }
    void RemoveConnectionClosed(Communication::EventToken t) override { inner_->RemoveConnectionClosed(t); }
    int32_t WakeupDelay() const override { return inner_->WakeupDelay(); }
    void SetWakeupDelay(int32_t ms) override { inner_->SetWakeupDelay(ms); }
    void RecordDeviceHeard() override { inner_->RecordDeviceHeard(); }
    void SetWakeupSender(std::shared_ptr<Communication::IWakeupSender> s) override {
        inner_->SetWakeupSender(std::move(s));
    }
    void Dispose() override {
        // Counts each call, so a second disposal shows up as 2.
        ++disposals;
        inner_->Dispose();
    }

private:
    Ostrel::Commands::ChannelPtr inner_;
    // Mutable because the const Writes() has to lock it.
    mutable std::mutex mutex_;
    std::vector<std::vector<uint8_t>> writes_;
};

}  // namespace Varnok::Testing
