/*
 * Builds a meter configuration without a device by running the base's stream constructor over an
 * empty memory stream.
 */
#include "commands/base/MeterConfigurationEx.hpp"

#include "core/io/LittleEndianStream.hpp"
#include "core/io/MemoryStream.hpp"

namespace Varnok::Ostrel::Commands {

namespace {

// The streams are needed only while the constructor reads; the configuration is returned by value.
Varnok::Communication::LCDRegister::Model::MeterConfiguration Empty() {
    IO::MemoryStream memory;
    IO::LittleEndianStream stream(memory);
    return Varnok::Communication::LCDRegister::Model::MeterConfiguration(stream);
}

}  // namespace

MeterConfigurationEx::MeterConfigurationEx() : MeterConfiguration(Empty()) {}

}  // namespace Varnok::Ostrel::Commands
