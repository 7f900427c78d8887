#pragma once
#include <cstdint>
#include <memory>
#include <span>

#include "endpoint/zel/ir/ReadingCommands.hpp"

namespace Varnok::Communication::Teskar::International {

// The Zel extended-status command whose reply decodes as an international status.
class TeskarInternationalExtendedStatusCommand final : public Zel::IR::ExtendedStatusCommand {
public:
    using ExtendedStatusCommand::ExtendedStatusCommand;

    // Status::Parse868: 10 bytes, the layout by the type code in byte 1.
    std::shared_ptr<Status> Parse(std::span<const uint8_t> raw) override;
};

}  // namespace Varnok::Communication::Teskar::International
