#pragma once
// The dial count of the encoder statuses, a status field codec: 4 to 10
// dials coded as dials - 3, code 0 when the endpoint does not report them.
#include <cstdint>
#include <optional>

#include "core/Exceptions.hpp"

namespace Varnok::Communication::Teskar::StatusFields {

// What Format does with an absent count: write code 0, or leave the code as
// the device sent it.
enum class AbsentDials { ClearCode, KeepCode };

template <AbsentDials Absent>
struct DialCode {
    static std::optional<std::uint8_t> Decode(std::uint32_t code) {
        if (code == 0) return std::nullopt;
        return static_cast<std::uint8_t>(code + 3);
    }
    static std::optional<std::uint32_t> Encode(std::optional<std::uint8_t> dials, std::uint32_t) {
        if (!dials) {
            if constexpr (Absent == AbsentDials::ClearCode) return 0;
            return std::nullopt;
        }
        if (*dials < 4 || *dials > 10) {
            throw ArgumentOutOfRangeException("Dials", "Dials must lie in 4 to 10 to be coded in the status");
        }
        return *dials - 3u;
    }
};

}  // namespace Varnok::Communication::Teskar::StatusFields
