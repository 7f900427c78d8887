#include "commands/wakeup/AutoSensingWakeupSender.hpp"

#include <variant>
#include <vector>

#include "commands/wakeup/AutoSensingReplyCodec.hpp"
#include "core/Exceptions.hpp"
#include "errors/CodedError.hpp"
#include "errors/ForwardErrorException.hpp"
#include "transport/ArrivingBytes.hpp"
#include "transport/ExtendedIRResponse.hpp"
#include "transport/IRReplyReading.hpp"
#include "transport/IRResponse.hpp"

namespace Varnok::Ostrel::Commands {

namespace {

using Domain::Communication::ForwardErrorException;
using Varnok::Communication::ArrivingBytes;
using Varnok::Communication::IRawCommunications;
namespace Frames = Varnok::Communication::Frames;

ForwardErrorException Coded(const char* code, std::string_view message) {
    Model::CodedError error;
    error.Code = code;
    error.Message = std::string(message);
    return ForwardErrorException(std::move(error));
}

// The start byte within the window counted from the burst. Nothing at all:
// false; only other bytes: "DI-104".
bool FindHeader(ArrivingBytes& arriving, Services::IClock& clock) {
    namespace Search = Varnok::Communication::Requests::detail;
    switch (
        Search::SearchStartByte(arriving, AutoSensingReplyCodec::Header, clock, AutoSensingWakeupSender::ReplyWindow)) {
        case Search::StartByteSearch::Found: return true;
        case Search::StartByteSearch::Silence: return false;
        case Search::StartByteSearch::OtherBytes: break;
    }
    throw Coded("DI-104", AutoSensingReplyCodec::UnexpectedData);
}

[[noreturn]] void Fail(const Frames::Bad& bad) {
    if (bad.Kind == Frames::FrameFault::ChecksumMismatch) throw Coded("DI-106", bad.Reason);
    if (bad.Kind == Frames::FrameFault::WrongStartByte) throw Coded("DI-104", bad.Reason);
    throw Exception(bad.Reason);
}

// What the codec asks for; a reply that stops half-way is a time-out of the
// reads (a carrier at its end of stream: "DI-105" for the length byte).
void ReadMore(IRawCommunications& channel, std::vector<uint8_t>& bytes, std::size_t count) {
    if (bytes.size() == 1) {
        const int32_t value = channel.ReadByte();
        if (value < 0) throw Coded("DI-105", "Unexpected serial port end of stream while reading Length");
        bytes.push_back(static_cast<uint8_t>(value));
        return;
    }
    const std::size_t at = bytes.size();
    bytes.resize(at + count);
    for (std::size_t received = 0; received < count;) {
        const int32_t n = channel.Read(bytes, at + received, count - received);
        if (n <= 0) throw TimeoutException();
        received += static_cast<std::size_t>(n);
    }
}

}  // namespace

bool AutoSensingWakeupSender::Wakeup(IRawCommunications& channel) {
    response_.reset();
    ArrivingBytes arriving(channel, *clock_, ReplyWindow);

    std::vector<uint8_t> burst(ZeroCount + 1, 0x00);
    burst.back() = WakeupByte;
    arriving.Write(burst);
    if (!FindHeader(arriving, *clock_)) return false;

    std::vector<uint8_t> bytes{AutoSensingReplyCodec::Header};
    for (;;) {
        const auto decoded = AutoSensingReplyCodec::Decode(bytes);
        if (const auto* reply = std::get_if<AutoSensingReply>(&decoded)) {
            std::vector<uint8_t> data(reply->Data.begin(), reply->Data.end());
            if (reply->IsShort())
                response_ = std::make_shared<Varnok::Communication::Requests::IRResponse>(std::move(data));
            else
                response_ = std::make_shared<Varnok::Communication::Requests::ExtendedIRResponse>(std::move(data));
            return true;
        }
        if (const auto* bad = std::get_if<Frames::Bad>(&decoded)) Fail(*bad);
        ReadMore(arriving, bytes, std::get<Frames::NeedMore>(decoded).Count);
    }
}

}  // namespace Varnok::Ostrel::Commands
