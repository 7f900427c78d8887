#pragma once
#include <array>
#include <cstdint>

#include "core/EnumNames.hpp"
#include "core/io/Stream.hpp"

namespace Varnok::Communication::Teskar::Zel::Model {

// A regulatory radio test. Only the test type goes on the wire; the endpoint
// takes no time-out or power level for it.
class FCCTestData {
public:
    VARNOK_CLASS_ENUM(FCCTestType, std::int32_t,
        Hopping = 0,
        MessageTx = 1,
        DutyCycle = 2,
        LargeDataTransfer = 3);

    FCCTestData(FCCTestType fccTest, std::uint8_t timeout, std::uint16_t powerLevel);

    FCCTestType FCCTest;
    std::uint8_t Timeout;
    std::uint16_t PowerLevel;

    // The test type byte alone.
    void WriteTo(IO::Stream& stream) const;
};

}  // namespace Varnok::Communication::Teskar::Zel::Model
