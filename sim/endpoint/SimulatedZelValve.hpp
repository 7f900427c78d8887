#pragma once
// A Zel-edition valve endpoint as it moves: it answers its position (0xA0)
// and status word (0x13), takes a move (0xA1) or a re-home (0xA3) with a
// result code, and reaches the target over the position reads that follow.
// A re-home can leave the movement-error bit (0x10) in the status word.
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "sim/endpoint/SimulatedZelEndpoint.hpp"

namespace Varnok::Testing {

class SimulatedZelValve {
public:
    struct Settings {
        uint8_t Position = 100;
        uint16_t Status = 0x0000;
        // Position reads after a move until the valve stands at its target;
        // none: it never moves.
        std::optional<int> PollsToArrive = 2;
        // 0 accepted, 0xF0 too many movements, 0xF1 only through the
        // endpoint, 0xFF failed.
        uint8_t MoveResult = 0x00;
        uint8_t RehomeResult = 0x00;
        // The status word once a re-home has run (0x0010: movement error).
        uint16_t StatusAfterRehome = 0x0000;
        // Position reads answered after a command; later ones, and the status
        // reads with them, get no reply. None: every one is answered.
        std::optional<int> PollsAnswered;
    };

    SimulatedZelValve();
    explicit SimulatedZelValve(Settings settings);
    SimulatedZelValve(const SimulatedZelValve&) = delete;
    SimulatedZelValve& operator=(const SimulatedZelValve&) = delete;

    // Its handlers on the endpoint (PlayValve gives the rest of a valve); the
    // valve must outlive them.
    void Install(SimulatedZelEndpoint& endpoint);

    // Called with the number of each position read after a command, before it
    // is answered (on the endpoint's thread, under its lock).
    void OnPoll(std::function<void(int)> hook);
    uint8_t Position() const;
    // The bodies of the moves received, in order.
    std::vector<std::vector<uint8_t>> Moves() const;
    int Rehomes() const;

private:
    std::optional<std::vector<uint8_t>> ReadPosition();
    // Past the answered polls (under the lock).
    bool Silenced() const;
    void Start(uint8_t target);

    mutable std::mutex mutex_;
    Settings settings_;
    uint8_t position_;
    uint16_t status_;
    uint8_t from_;
    std::optional<uint8_t> target_;
    bool polling_ = false;
    int polls_ = 0;
    std::function<void(int)> onPoll_;
    std::vector<std::vector<uint8_t>> moves_;
    int rehomes_ = 0;
};

}  // namespace Varnok::Testing
