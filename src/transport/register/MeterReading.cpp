/*
 * Converts the two totals to and from eight packed-decimal bytes each, and derives the shorter
 * reported reading from the forward total.
 */
#include "transport/register/MeterReading.hpp"

#include <string>

#include <nlohmann/json.hpp>

#include "transport/register/LittleEndianBCD.hpp"

namespace Varnok::Communication::LCDRegister::Model {

MeterReading::MeterReading(IO::StreamBase& stream)
    : readingRead_(detail::ReadBCDBytes(stream, Digits)), reverseReadingRead_(detail::ReadBCDBytes(stream, Digits)) {
    Reading = readingRead_->Value;
    ReverseReading = reverseReadingRead_->Value;
}

void MeterReading::WriteTo(IO::StreamBase& stream) const {
    detail::WriteBCDField(stream, Reading, Digits, readingRead_, "Reading");
    detail::WriteBCDField(stream, ReverseReading, Digits, reverseReadingRead_, "ReverseReading");
}

std::uint64_t MeterReading::DeviceReading() const {
    // 1234567890123456 becomes 12345678901 and yields 345678901.
    std::string digits = std::to_string(Reading / 100000);
    // Padding keeps the cut in place for small totals: 12300000 becomes "00000000123" and yields
    // 123. Without it substr could start past the end and throw.
    if (digits.size() < 11) digits.insert(0, 11 - digits.size(), '0');
    return std::stoull(digits.substr(2, 9));
}

nlohmann::ordered_json MeterReading::ToJson() const {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["DeviceReading"] = DeviceReading();
    json["Reading"] = Reading;
    json["ReverseReading"] = ReverseReading;
    return json;
}

}  // namespace Varnok::Communication::LCDRegister::Model
