#pragma once
// A register meter configuration with every field zero, for a caller that
// fills in what it writes.
#include "transport/register/MeterConfiguration.hpp"

namespace Varnok::Ostrel::Commands {

class MeterConfigurationEx : public Varnok::Communication::LCDRegister::Model::MeterConfiguration {
public:
    MeterConfigurationEx();
};

}  // namespace Varnok::Ostrel::Commands
