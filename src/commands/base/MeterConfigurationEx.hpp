#pragma once
// A register meter configuration read from no bytes at all: every field
// holds what an exhausted stream gives, until a caller sets it.
#include "transport/register/MeterConfiguration.hpp"

namespace Varnok::Ostrel::Commands {

class MeterConfigurationEx : public Varnok::Communication::LCDRegister::Model::MeterConfiguration {
public:
    MeterConfigurationEx();
};

}  // namespace Varnok::Ostrel::Commands
