#pragma once
// The infrared head's channel as the device modules hand it to a command:
// from the configured port, checked before anything is opened.
#include <functional>
#include <memory>

#include "core/services/Clock.hpp"
#include "transport/CommConfiguration.hpp"
#include "transport/ConfiguredRawIRSerialCommunications.hpp"
#include "transport/ISuspendedCommunications.hpp"

namespace Varnok::Ostrel::Modules {

class InfraredChannels {
public:
    using ChannelPtr = std::shared_ptr<Varnok::Communication::ISuspendedCommunications>;
    using ChannelFactory = std::function<ChannelPtr()>;
    // The factory of a configuration; by default a new infrared serial
    // channel per call.
    using ChannelMaker = std::function<ChannelFactory(const Communication::CommConfiguration& config)>;

    InfraredChannels() = delete;

    // The infrared head's serial channel on the configured port: what every
    // module opens when it is given no maker.
    static std::unique_ptr<Communication::ConfiguredRawIRSerialCommunications> Serial(
        const Communication::CommConfiguration& config, Varnok::Services::IClock& clock);

    // `maker`, or the serial one on `clock` when none is given.
    static ChannelMaker OrSerial(ChannelMaker maker, Varnok::Services::IClock& clock);

    // The settings' infrared configuration, checked: "DI-113" when it names no port.
    static Communication::CommConfiguration CheckedConfiguration();

    // A factory that opens a new channel each time the command asks.
    static ChannelFactory Opening(const ChannelMaker& maker);
    // The channel opened now (an unopenable port raises its coded error here)
    // and a factory that hands out that one channel.
    static ChannelFactory Opened(const ChannelMaker& maker);
};

}  // namespace Varnok::Ostrel::Modules
