#pragma once
// What every register block command does: one read request whose reply must
// carry the block, or one write request whose reply carries the outcome.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

#include "core/io/Stream.hpp"
#include "core/io/StreamBase.hpp"
#include "core/services/Clock.hpp"
#include "transport/IRawCommunications.hpp"
#include "transport/register/ProgramResponse.hpp"

namespace Varnok::Communication::LCDRegister::IR {

class LCDCommand {
public:
    static constexpr uint8_t ProgramReplyType = 0x00;

protected:
    // The channel must outlive the command.
    LCDCommand(IRawCommunications& communications, Services::IClock& clock);

    // The reply body, positioned at its start. A reply of another type fails
    // with "Response message type missmatch expected 0xNN"; a body shorter
    // than size fails rather than being read past its end.
    std::shared_ptr<IO::Stream> ReadBlock(uint8_t requestType, uint8_t replyType, std::size_t size);
    // Sends writeBody's bytes under requestType; the outcome as the register sent it.
    Model::ProgramResponse WriteBlock(uint8_t requestType, const std::function<void(IO::StreamBase&)>& writeBody);

    IRawCommunications& communications;
    Services::IClock* clock;
};

}  // namespace Varnok::Communication::LCDRegister::IR
