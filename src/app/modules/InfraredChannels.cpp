#include "app/modules/InfraredChannels.hpp"

#include "app/services/Settings.hpp"
#include "transport/ConfiguredRawIRSerialCommunications.hpp"

namespace Varnok::Ostrel::Modules {

InfraredChannels::ChannelMaker InfraredChannels::OrSerial(ChannelMaker maker, Varnok::Services::IClock& clock) {
    if (maker) return maker;
    return [&clock](const Communication::CommConfiguration& config) -> ChannelFactory {
        return [config, &clock]() -> ChannelPtr {
            return std::make_shared<Communication::ConfiguredRawIRSerialCommunications>(config, clock);
        };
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
    ChannelPtr channel = maker(CheckedConfiguration())();
    return [channel] { return channel; };
}

}  // namespace Varnok::Ostrel::Modules
