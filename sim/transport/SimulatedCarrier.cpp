#include "sim/transport/SimulatedCarrier.hpp"

#include <utility>

namespace Varnok::Testing {

SimulatedCarrier::SimulatedCarrier(Feed feed, std::size_t readSize) : feed_(std::move(feed)), readSize_(readSize) {}

SimulatedCarrier::~SimulatedCarrier() { Detach(); }

void SimulatedCarrier::AttachTo(FakeChannel& channel) {
    Detach();
    fake_ = &channel;
    channel.SetResponder([this](std::span<const uint8_t> written) { return feed_(written); });
}

void SimulatedCarrier::AttachTo(Communication::CrossOverRawCommunications& deviceEnd) {
    Detach();
    deviceEnd_ = &deviceEnd;
    deviceToken_ = deviceEnd.AddDataReceived(
        [this](Communication::IRawCommunications& sender, const Communication::DataReceivedEventArgs& e) {
            const auto reply = feed_(e.Value);
            if (!reply.empty()) sender.Write(reply);
        });
}

void SimulatedCarrier::Serve(Pty& pty) {
    Detach();
    pty_ = &pty;
    device_ = std::jthread([this, &pty](std::stop_token stop) {
        while (!stop.stop_requested()) {
            const auto bytes = pty.Read(readSize_, 20);
            if (bytes.empty()) continue;
            const auto reply = feed_(bytes);
            if (!reply.empty()) pty.Write(reply);
        }
    });
}

void SimulatedCarrier::Detach() {
    if (device_.joinable()) {
        device_.request_stop();
        device_.join();
    }
    if (deviceEnd_ != nullptr) deviceEnd_->RemoveDataReceived(deviceToken_);
    deviceEnd_ = nullptr;
    if (fake_ != nullptr) fake_->SetResponder(nullptr);
    fake_ = nullptr;
    pty_ = nullptr;
}

void SimulatedCarrier::Send(std::span<const uint8_t> bytes) {
    if (deviceEnd_ != nullptr) deviceEnd_->Write(bytes);
    if (pty_ != nullptr) pty_->Write(bytes);
}

}  // namespace Varnok::Testing
