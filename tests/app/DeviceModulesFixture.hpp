#pragma once
// The device-facing modules against a simulated meter or Zel endpoint on the
// in-memory pair: the port setting, channel makers that count what they make
// (one that reaches the device, one that cannot open), the pool the modules
// run on, and a call run to its one answer.
#include <atomic>
#include <memory>
#include <optional>

#include <gtest/gtest.h>

#include "AppFixture.hpp"
#include "TableModule.hpp"
#include "app/modules/InfraredChannels.hpp"
#include "app/modules/ModuleServices.hpp"
#include "app/services/Settings.hpp"
#include "commands/CommandEnvironment.hpp"
#include "commands/wakeup/MruWakeup.hpp"
#include "core/services/ThreadPool.hpp"
#include "errors/CodedErrors.hpp"
#include "errors/ForwardErrorException.hpp"
#include "sim/endpoint/SimulatedZelEndpoint.hpp"
#include "sim/platform/SimulatedPelagonDevice.hpp"
#include "support/core/ManualClock.hpp"
#include "support/core/RecordingLog.hpp"
#include "transport/ConfiguredRawIRSerialCommunications.hpp"
#include "transport/CrossOverRawCommunications.hpp"

namespace Varnok::Ostrel::Testing {

class DeviceModulesFixture : public LocalFolderTest {
public:
    using ChannelMaker = Modules::InfraredChannels::ChannelMaker;
    using ChannelFactory = Modules::InfraredChannels::ChannelFactory;
    using ChannelPtr = Modules::InfraredChannels::ChannelPtr;

protected:
    void SetUp() override {
        LocalFolderTest::SetUp();
        services.LocalFolder = folder;
        Commands::MruWakeup::Reset();
    }
    void TearDown() override {
        pool.WaitIdle();
        meter.Detach();
        zel.Detach();
        Commands::MruWakeup::Reset();
        LocalFolderTest::TearDown();
    }

    void SetPort(const char* port) {
        HostServices::Settings::Values()->comport = port ? std::optional<std::string>(port) : std::nullopt;
    }

    // Channels over the line to the simulated device, counted.
    ChannelMaker ToDevice() {
        return [this](const Communication::CommConfiguration&) -> ChannelFactory {
            return [this]() -> ChannelPtr {
                ++channelsMade;
                return std::make_shared<Communication::ConfiguredRawIRSerialCommunications>(line, nullptr, clock);
            };
        };
    }
    // A port that cannot be opened.
    ChannelMaker Unopenable() {
        return [this](const Communication::CommConfiguration&) -> ChannelFactory {
            return [this]() -> ChannelPtr {
                ++channelsMade;
                throw Domain::Communication::ForwardErrorException(Model::CodedErrors::InvalidSerialPort());
            };
        };
    }

    Commands::CommandEnvironment Environment() { return {&clock, nullptr, nullptr}; }

public:
    // The module of the table's row `name`, its commands over `channels` and reading `settings`.
    TableModule Module(std::string_view name, ChannelMaker channels,
                       std::shared_ptr<Varnok::Services::ISettingsProvider> settings = nullptr) {
        ReactPackageProvider::Options options;
        options.Channels = std::move(channels);
        options.LibrarySettings = std::move(settings);
        return TableModule(name, services, std::move(options));
    }

protected:
    // Runs one call to its answer.
    template <class Call>
    void Run(Outcome& outcome, Call call) {
        call(outcome.Promise());
        pool.WaitIdle();
        ASSERT_EQ(outcome.settles, 1);
    }

    Varnok::Testing::ManualClock clock;
    Varnok::Testing::RecordingLog log;
    Varnok::Services::ThreadPool pool{2};
    Modules::ModuleServices services{pool, clock, log, {}};
    std::shared_ptr<Varnok::Communication::CrossOverRawCommunications> line =
        std::make_shared<Varnok::Communication::CrossOverRawCommunications>();
    Varnok::Testing::SimulatedPelagonDevice meter;
    Varnok::Testing::SimulatedZelEndpoint zel;
    std::atomic<int> channelsMade{0};
};

}  // namespace Varnok::Ostrel::Testing
