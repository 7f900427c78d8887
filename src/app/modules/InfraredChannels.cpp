/*
 * Builds the factories through which commands obtain their infrared channel. OrSerial settles
 * which maker is used, and Opening and Opened both feed it the checked settings; they differ in
 * when the port is opened.
 */
#include "app/modules/InfraredChannels.hpp"

#include "app/services/Settings.hpp"

namespace Varnok::Ostrel::Modules {

std::unique_ptr<Communication::ConfiguredRawIRSerialCommunications> InfraredChannels::Serial(
    const Communication::CommConfiguration& config, Varnok::Services::IClock& clock) {
    return std::make_unique<Communication::ConfiguredRawIRSerialCommunications>(config, clock);
}

InfraredChannels::ChannelMaker InfraredChannels::OrSerial(ChannelMaker maker, Varnok::Services::IClock& clock) {
    if (maker) return maker;
    return [&clock](const Communication::CommConfiguration& config) -> ChannelFactory {
        // The configuration is copied into the factory, but the clock is only referred to and must
        // outlive it.
        return [config, &clock]() -> ChannelPtr { return Serial(config, clock); };
    };
}

Communication::CommConfiguration InfraredChannels::CheckedConfiguration() {
    auto config = HostServices::Settings::CommConfiguration();
    config.CheckForCommPort();
    return config;
}

InfraredChannels::ChannelFactory InfraredChannels::Opening(const ChannelMaker& maker) {
    return maker(CheckedConfiguration());
}

InfraredChannels::ChannelFactory InfraredChannels::Opened(const ChannelMaker& maker) {
    // The trailing call opens the port now; the returned factory then shares this channel on every
    // call.
    ChannelPtr channel = maker(CheckedConfiguration())();
    return [channel] { return channel; };
}

}  // namespace Varnok::Ostrel::Modules
