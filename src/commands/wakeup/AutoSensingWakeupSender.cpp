#include "commands/wakeup/AutoSensingWakeupSender.hpp"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "core/Exceptions.hpp"
#include "errors/CodedError.hpp"
#include "errors/ForwardErrorException.hpp"
#include "transport/ExtendedIRResponse.hpp"
#include "transport/IRResponse.hpp"

namespace Varnok::Ostrel::Commands {

namespace {

using Domain::Communication::ForwardErrorException;
using Varnok::Communication::IRawCommunications;

ForwardErrorException Coded(const char* code, const char* message) {
    Model::CodedError error;
    error.Code = code;
    error.Message = message;
    return ForwardErrorException(std::move(error));
}

// The reply bytes as the channel raises them. A serial port's own reads would
// block for its whole read time-out (15 s), far longer than the reply window;
// the arrival events let the window be kept on every carrier. The handler
// shares the state: a port thread may still be inside it after unsubscribing.
class ArrivingBytes {
public:
    ArrivingBytes(IRawCommunications& channel, Services::IClock& clock)
        : channel_(channel), clock_(clock), state_(std::make_shared<State>()) {
        token_ = channel_.AddDataReceived([state = state_](IRawCommunications&, const auto& e) {
            std::lock_guard<std::mutex> guard(state->mutex);
            state->bytes.insert(state->bytes.end(), e.Value.begin(), e.Value.end());
            state->cv.notify_all();
        });
    }
    ~ArrivingBytes() { channel_.RemoveDataReceived(token_); }
    ArrivingBytes(const ArrivingBytes&) = delete;
    ArrivingBytes& operator=(const ArrivingBytes&) = delete;

    // The next byte, or none when nothing came within `wait`.
    std::optional<uint8_t> Next(Services::Milliseconds wait) {
        std::unique_lock<std::mutex> lock(state_->mutex);
        auto& bytes = state_->bytes;
        if (bytes.empty() && wait.count() > 0) clock_.WaitFor(lock, state_->cv, wait, [&] { return !bytes.empty(); });
        if (bytes.empty()) return std::nullopt;
        const uint8_t value = bytes.front();
        bytes.pop_front();
        return value;
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable cv;
        std::deque<uint8_t> bytes;
    };

    IRawCommunications& channel_;
    Services::IClock& clock_;
    std::shared_ptr<State> state_;
    Varnok::Communication::EventToken token_ = 0;
};

}  // namespace

bool AutoSensingWakeupSender::Wakeup(IRawCommunications& channel) {
    response_.reset();
    ArrivingBytes arriving(channel, *clock_);

    std::vector<uint8_t> burst(ZeroCount + 1, 0x00);
    burst.back() = WakeupByte;
    channel.Write(burst);

    const auto stopwatch = Services::Stopwatch::StartNew(*clock_);
    bool heard = false;
    for (;;) {
        const auto left = ReplyWindow - stopwatch.Elapsed();
        const auto value = arriving.Next(left.count() > 0 ? left : Services::Milliseconds{0});
        if (value == ReplyHeader) break;
        if (!value) {
            if (!heard) return false;
            throw Coded("DI-104",
                        "Unexpected data stream encountered  Please ensure the correct com port is selected for the IR "
                        "Programming Cable");
        }
        heard = true;
    }

    const auto next = [&]() -> uint8_t {
        const auto value = arriving.Next(ReplyWindow);
        if (!value) throw TimeoutException();
        return *value;
    };
    const uint8_t length = next();
    if (length == ExtendedLength) next();  // the high byte of the extended length, not summed
    std::vector<uint8_t> data;
    data.reserve(length);
    for (std::size_t i = 0; i < length; ++i) data.push_back(next());
    if (data.empty()) throw Exception("Wakeup reply has no checksum byte");

    uint8_t sum = static_cast<uint8_t>(ReplyHeader + length);
    for (std::size_t i = 0; i + 1 < data.size(); ++i) sum = static_cast<uint8_t>(sum + data[i]);
    if (sum != data.back()) throw Coded("DI-106", "Wakeup checksum mismatch");

    if (length == 3)
        response_ = std::make_shared<Varnok::Communication::Requests::IRResponse>(std::move(data));
    else
        response_ = std::make_shared<Varnok::Communication::Requests::ExtendedIRResponse>(std::move(data));
    return true;
}

}  // namespace Varnok::Ostrel::Commands
