#pragma once
// A host channel joined to a simulated device's end of the in-memory pair,
// wrapped in the serial channel as a command gets it; the detection table
// of the process is reset for each test.
#include <memory>

#include "commands/CommandEnvironment.hpp"
#include "commands/wakeup/MruWakeup.hpp"
#include "sim/endpoint/SimulatedVorEndpoint.hpp"
#include "support/core/ManualClock.hpp"
#include "transport/ConfiguredRawIRSerialCommunications.hpp"
#include "transport/CrossOverRawCommunications.hpp"

#include <gtest/gtest.h>

namespace Varnok::Testing {

class CommandFixture : public ::testing::Test {
protected:
    CommandFixture() { Ostrel::Commands::MruWakeup::Reset(); }
    ~CommandFixture() override { Ostrel::Commands::MruWakeup::Reset(); }

    Communication::CrossOverRawCommunications& DeviceEnd() { return host->CrossCommunications(); }

    // A fresh serial channel over the same line (one per command run).
    std::shared_ptr<Varnok::Communication::ISuspendedCommunications> NewChannel() {
        return std::make_shared<Ostrel::Communication::ConfiguredRawIRSerialCommunications>(host, nullptr, clock);
    }

    Ostrel::Commands::CommandEnvironment Environment() {
        return Ostrel::Commands::CommandEnvironment{&clock, SimulatedVorEndpoint::HostSettings(), nullptr};
    }

    ManualClock clock;
    std::shared_ptr<Communication::CrossOverRawCommunications> host =
        std::make_shared<Communication::CrossOverRawCommunications>();
};

}  // namespace Varnok::Testing
