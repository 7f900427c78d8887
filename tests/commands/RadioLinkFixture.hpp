#pragma once
// A transceiver command's port: the host end of an in-memory pair, watched
// for its disposal, with the simulated transceiver on the other end.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "sim/endpoint/SimulatedTransceiver.hpp"
#include "support/core/ManualClock.hpp"
#include "support/core/RecordingLog.hpp"
#include "transport/CrossOverRawCommunications.hpp"

namespace Varnok::Testing {

class WatchedRadioPort final : public Communication::IRawCommunications {
public:
    WatchedRadioPort(Communication::CrossOverRawCommunications& end, std::shared_ptr<std::atomic<bool>> disposed)
        : end_(end), disposed_(std::move(disposed)) {}
    std::string Address() const override { return end_.Address(); }
    Varnok::Locker& Locker() override { return end_.Locker(); }
    int32_t ReadByte() override { return end_.ReadByte(); }
    int32_t Read(std::span<uint8_t> buffer, std::size_t offset, std::size_t count) override {
        return end_.Read(buffer, offset, count);
    }
    void Write(std::span<const uint8_t> bytes, std::span<const Communication::RedactedRange> redacted) override {
        end_.Write(bytes, redacted);
    }
    Communication::EventToken AddDataReceived(Communication::DataReceivedHandler handler) override {
        return end_.AddDataReceived(std::move(handler));
    }
    void RemoveDataReceived(Communication::EventToken token) override { end_.RemoveDataReceived(token); }
    Communication::EventToken AddConnectionClosed(Communication::ConnectionClosedHandler handler) override {
        return end_.AddConnectionClosed(std::move(handler));
    }
    void RemoveConnectionClosed(Communication::EventToken token) override { end_.RemoveConnectionClosed(token); }
    void Dispose() override { *disposed_ = true; }

private:
    Communication::CrossOverRawCommunications& end_;
    std::shared_ptr<std::atomic<bool>> disposed_;
};

class RadioLink : public ::testing::Test {
protected:
    ~RadioLink() override { radio.Detach(); }

    // The port as the module opens it; the command takes it over.
    std::unique_ptr<Communication::IRawCommunications> Port() {
        return std::make_unique<WatchedRadioPort>(pair, portDisposed);
    }
    // The frames the host sent that begin with `start`.
    std::vector<std::vector<uint8_t>> Sent(uint8_t start) const {
        std::vector<std::vector<uint8_t>> frames;
        for (auto& frame : radio.Received())
            if (!frame.empty() && frame[0] == start) frames.push_back(frame);
        return frames;
    }
    // The message types of the T frames sent, in order.
    std::vector<uint8_t> RequestTypes() const {
        std::vector<uint8_t> types;
        for (const auto& frame : Sent(0x54)) types.push_back(frame[11]);
        return types;
    }

    ManualClock clock;
    RecordingLog log;
    std::shared_ptr<std::atomic<bool>> portDisposed = std::make_shared<std::atomic<bool>>(false);
    Communication::CrossOverRawCommunications pair;
    SimulatedTransceiver radio{pair.CrossCommunications()};
};

}  // namespace Varnok::Testing
