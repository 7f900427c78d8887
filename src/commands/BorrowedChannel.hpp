/*
 * Forwards channel calls to one shared owner, with arguments and results unchanged. The view keeps
 * no state besides that pointer, so a wakeup delay, a handler or a discard made through it acts on
 * the owner and on everyone else who uses it. The constructor checks the pointer once, which lets
 * the methods go without a test.
 */
#pragma once
// A view of a channel that someone else owns: everything is passed through
// except Dispose, so the protocol facades (which dispose what they are given)
// can be built and dropped inside one command while the command keeps the
// port open until it ends.
#include <chrono>
#include <memory>

#include "transport/ISuspendedCommunications.hpp"

namespace Varnok::Ostrel::Commands {

class BorrowedChannel final : public Varnok::Communication::ISuspendedCommunications {
public:
    explicit BorrowedChannel(std::shared_ptr<Varnok::Communication::ISuspendedCommunications> owner);

    // Returns the view as the interface, ready for code that takes a shared channel and may
    // dispose it.
    static std::shared_ptr<Varnok::Communication::ISuspendedCommunications> Of(
        std::shared_ptr<Varnok::Communication::ISuspendedCommunications> owner);

    std::string Address() const override { return owner_->Address(); }
    // The owner's own lock, so users of the view and users of the owner exclude each other.
    Varnok::Locker& Locker() override { return owner_->Locker(); }
    int32_t ReadByte() override { return owner_->ReadByte(); }
    int32_t Read(std::span<uint8_t> buffer, std::size_t offset, std::size_t count) override {
        return owner_->Read(buffer, offset, count);
    }
    int32_t ReadByteWithin(std::chrono::milliseconds wait) override { return owner_->ReadByteWithin(wait); }
    int32_t ReadWithin(std::span<uint8_t> buffer, std::size_t offset, std::size_t count,
                       std::chrono::milliseconds wait) override {
        return owner_->ReadWithin(buffer, offset, count, wait);
    }
    void Write(std::span<const uint8_t> bytes,
               std::span<const Varnok::Communication::RedactedRange> redacted = {}) override {
        owner_->Write(bytes, redacted);
    }
    void DiscardInput() override { owner_->DiscardInput(); }
    // The handler is registered on the owner and the token is the owner's. Dropping or disposing
    // the view does not remove it: whoever adds a handler must remove it, or it stays after the
    // view is gone.
    Varnok::Communication::EventToken AddDataReceived(Varnok::Communication::DataReceivedHandler handler) override {
        return owner_->AddDataReceived(std::move(handler));
    }
    void RemoveDataReceived(Varnok::Communication::EventToken token) override { owner_->RemoveDataReceived(token); }
    Varnok::Communication::EventToken AddDataReceivedWithPauses(Varnok::Communication::DataReceivedHandler handler,
                                                                std::chrono::milliseconds pause) override {
        return owner_->AddDataReceivedWithPauses(std::move(handler), pause);
    }
    Varnok::Communication::EventToken AddReplyReceived(Varnok::Communication::DataReceivedHandler handler) override {
        return owner_->AddReplyReceived(std::move(handler));
    }
    Varnok::Communication::EventToken AddConnectionClosed(
        Varnok::Communication::ConnectionClosedHandler handler) override {
        return owner_->AddConnectionClosed(std::move(handler));
    }
    void RemoveConnectionClosed(Varnok::Communication::EventToken token) override {
        owner_->RemoveConnectionClosed(token);
    }
    int32_t WakeupDelay() const override { return owner_->WakeupDelay(); }
    void SetWakeupDelay(int32_t milliseconds) override { owner_->SetWakeupDelay(milliseconds); }
    void SetWakeupSender(std::shared_ptr<Varnok::Communication::IWakeupSender> sender) override {
        owner_->SetWakeupSender(std::move(sender));
    }
    void RecordDeviceHeard() override { owner_->RecordDeviceHeard(); }
    // The owner disposes the channel.
    void Dispose() override {}

    // The reference does not extend the owner's life; it holds only while this view or another
    // holder keeps the owner.
    Varnok::Communication::ISuspendedCommunications& Owner() const { return *owner_; }

private:
    // Not null once constructed. It shares ownership, so the channel object lives at least as long
    // as the view.
    std::shared_ptr<Varnok::Communication::ISuspendedCommunications> owner_;
};

}  // namespace Varnok::Ostrel::Commands
