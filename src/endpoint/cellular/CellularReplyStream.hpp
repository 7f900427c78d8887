#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "core/io/MemoryStream.hpp"

namespace Varnok::Communication::Teskar::Cellular {

// A reply body that refuses to be read past its end: a record read from a
// short reply fails (end of stream) instead of taking 0xFF for the missing bytes.
class CellularReplyStream final : public IO::MemoryStream {
public:
    explicit CellularReplyStream(std::vector<std::uint8_t> body) : IO::MemoryStream(std::move(body), false) {}

    std::int32_t ReadByte() override;
    std::int32_t Read(std::span<std::uint8_t> buffer) override;
};

}  // namespace Varnok::Communication::Teskar::Cellular
