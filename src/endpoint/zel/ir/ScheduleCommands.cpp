/*
 * Limits the transmit slot before the shared exchange runs: 28799 passes, 28800 throws.
 */
#include "endpoint/zel/ir/ScheduleCommands.hpp"

#include "core/Exceptions.hpp"

namespace Varnok::Communication::Teskar::Zel::IR {

SetResponse TransmitTimeSlotCommand::Set(uint16_t transmitTimeSlot) {
    if (transmitTimeSlot > MaxTimeSlotValue)
        throw ArgumentOutOfRangeException("transmitTimeSlot", "Time Slot Value is to large. Max is 28799.");
    // Qualified to reach the base class's Set and not recurse.
    return ZelValueCommand::Set(transmitTimeSlot);
}

}  // namespace Varnok::Communication::Teskar::Zel::IR
