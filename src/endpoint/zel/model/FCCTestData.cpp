/*
 * Keeps the three given values, but writes just the test type, cut from a 32-bit enumeration to
 * one byte: DutyCycle goes out as 02.
 */
#include "endpoint/zel/model/FCCTestData.hpp"

namespace Varnok::Communication::Teskar::Zel::Model {

FCCTestData::FCCTestData(FCCTestType fccTest, std::uint8_t timeout, std::uint16_t powerLevel)
    : FCCTest(fccTest), Timeout(timeout), PowerLevel(powerLevel) {}

void FCCTestData::WriteTo(IO::Stream& stream) const { stream.WriteByte(static_cast<std::uint8_t>(FCCTest)); }

}  // namespace Varnok::Communication::Teskar::Zel::Model
