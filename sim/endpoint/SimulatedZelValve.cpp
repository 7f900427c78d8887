/*
 * Plays a valve whose movement advances with position reads, not with a clock. An accepted move or
 * re-home sets a target through Start; the position reads that follow are counted and step towards
 * it. The same count decides when position and status replies stop. One mutex guards this state.
 */
#include "sim/endpoint/SimulatedZelValve.hpp"

namespace Varnok::Testing {

namespace {

constexpr uint8_t ReadPositionType = 0xA0;
constexpr uint8_t MoveType = 0xA1;
constexpr uint8_t RehomeType = 0xA3;
constexpr uint8_t StatusType = 0x13;
constexpr uint8_t FullOpen = 100;

}  // namespace

SimulatedZelValve::SimulatedZelValve() : SimulatedZelValve(Settings{}) {}

SimulatedZelValve::SimulatedZelValve(Settings settings)
    : settings_(settings), position_(settings.Position), status_(settings.Status), from_(settings.Position) {}

void SimulatedZelValve::Install(SimulatedZelEndpoint& endpoint) {
    endpoint.SetHandler(ReadPositionType, [this](const std::vector<uint8_t>&) { return ReadPosition(); });
    endpoint.SetHandler(StatusType, [this](const std::vector<uint8_t>&) {
        std::lock_guard lock(mutex_);
        if (Silenced()) return std::optional<std::vector<uint8_t>>();
        return std::optional<std::vector<uint8_t>>(
            std::vector<uint8_t>{static_cast<uint8_t>(status_), static_cast<uint8_t>(status_ >> 8)});
    });
    endpoint.SetHandler(MoveType, [this](const std::vector<uint8_t>& body) {
        std::lock_guard lock(mutex_);
        moves_.push_back(body);
        // A body of any other length is still recorded in Moves, but leaves the current movement
        // and poll count alone.
        if (body.size() != 1) return std::optional<std::vector<uint8_t>>(std::vector<uint8_t>{0xFF});
        if (settings_.MoveResult == 0x00) Start(body[0]);
        return std::optional<std::vector<uint8_t>>(std::vector<uint8_t>{settings_.MoveResult});
    });
    endpoint.SetHandler(RehomeType, [this](const std::vector<uint8_t>&) {
        std::lock_guard lock(mutex_);
        ++rehomes_;
        if (settings_.RehomeResult == 0x00) {
            Start(FullOpen);
            // The status word changes at once, before the reads have brought the position to 100.
            status_ = settings_.StatusAfterRehome;
        }
        return std::optional<std::vector<uint8_t>>(std::vector<uint8_t>{settings_.RehomeResult});
    });
}

// Call with mutex_ held. A command that interrupts a movement starts from the last position
// computed, and the fresh count also ends a silence.
void SimulatedZelValve::Start(uint8_t target) {
    from_ = position_;
    target_ = target;
    polling_ = true;
    polls_ = 0;
}

bool SimulatedZelValve::Silenced() const {
    // With PollsAnswered at 3, reads 1 to 3 are answered and the fourth is not.
    return polling_ && settings_.PollsAnswered && polls_ > *settings_.PollsAnswered;
}

std::optional<std::vector<uint8_t>> SimulatedZelValve::ReadPosition() {
    std::function<void(int)> hook;
    int poll = 0;
    {
        std::lock_guard lock(mutex_);
        if (polling_) {
            poll = ++polls_;
            hook = onPoll_;
        }
    }
    // Runs with mutex_ released, so the hook can call Position or Moves without deadlocking.
    if (hook) hook(poll);
    std::lock_guard lock(mutex_);
    if (Silenced()) return std::nullopt;
    if (target_ && settings_.PollsToArrive) {
        if (polls_ >= *settings_.PollsToArrive) {
            position_ = *target_;
            target_.reset();
        } else {
            // From 100 to 0 in 2 polls, the first read gives 100 + (0 - 100) * 1 / 2 = 50. A
            // PollsToArrive of 0 takes the branch above, so it never divides here.
            position_ = static_cast<uint8_t>(from_ + (*target_ - from_) * polls_ / *settings_.PollsToArrive);
        }
    }
    return std::vector<uint8_t>{position_};
}

void SimulatedZelValve::OnPoll(std::function<void(int)> hook) {
    std::lock_guard lock(mutex_);
    onPoll_ = std::move(hook);
}

uint8_t SimulatedZelValve::Position() const {
    std::lock_guard lock(mutex_);
    return position_;
}

std::vector<std::vector<uint8_t>> SimulatedZelValve::Moves() const {
    std::lock_guard lock(mutex_);
    return moves_;
}

int SimulatedZelValve::Rehomes() const {
    std::lock_guard lock(mutex_);
    return rehomes_;
}

}  // namespace Varnok::Testing
