/*
 * Converts the 28-byte counting and display record to and from memory and lists it as JSON. The
 * three packed-decimal fields are each held twice, as a public number and as the bytes read, and
 * WriteTo compares the two to decide whether to return the bytes or encode the number anew.
 */
#include "transport/register/MeterConfiguration.hpp"

#include <nlohmann/json.hpp>

#include "core/Exceptions.hpp"
#include "transport/register/LittleEndianBCD.hpp"

namespace Varnok::Communication::LCDRegister::Model {

MeterConfiguration::MeterConfiguration(IO::StreamBase& stream) {
    totalIncrementRead_ = detail::ReadBCDBytes(stream, IncrementDigits);
    rateIncrementRead_ = detail::ReadBCDBytes(stream, IncrementDigits);
    ratePercentIncrementRead_ = detail::ReadBCDBytes(stream, PercentDigits);
    // The casts lose nothing even for unset fields: eight digits of FF read as 166666665, which
    // fits 32 bits, and four read as 16665, which fits 16.
    TotalIncrement = static_cast<std::uint32_t>(totalIncrementRead_->Value);
    RateIncrement = static_cast<std::uint32_t>(rateIncrementRead_->Value);
    RatePercentIncrement = static_cast<std::uint16_t>(ratePercentIncrementRead_->Value);
    RateInformation = stream.ReadByte();
    RateDecimal = stream.ReadByte();
    TotalDecimal = stream.ReadByte();
    Brackets = stream.ReadByte();
    ProgramWeek = stream.ReadByte();
    ProgramYear = stream.ReadByte();
    DisplayModel = stream.ReadUInt64();
    StatusBytes = stream.ReadUInt24();
    Configuration = stream.ReadByte();
}

void MeterConfiguration::WriteTo(IO::StreamBase& stream) const {
    // Tested first, so a refused StatusBytes leaves the stream untouched. The field is 32 bits
    // wide in memory, so 0x1000000 is the first value refused.
    if (StatusBytes > 0xFFFFFF) {
        throw ArgumentOutOfRangeException("StatusBytes", "StatusBytes does not fit in 3 bytes.");
    }
    // The order from here on must mirror the constructor, since only position identifies a field.
    detail::WriteBCDField(stream, TotalIncrement, IncrementDigits, totalIncrementRead_, "TotalIncrement");
    detail::WriteBCDField(stream, RateIncrement, IncrementDigits, rateIncrementRead_, "RateIncrement");
    detail::WriteBCDField(stream, RatePercentIncrement, PercentDigits, ratePercentIncrementRead_,
                          "RatePercentIncrement");
    stream.WriteByte(RateInformation);
    stream.WriteByte(RateDecimal);
    stream.WriteByte(TotalDecimal);
    stream.WriteByte(Brackets);
    stream.WriteByte(ProgramWeek);
    stream.WriteByte(ProgramYear);
    stream.WriteUInt64(DisplayModel);
    stream.WriteUInt24(StatusBytes);
    stream.WriteByte(Configuration);
}

nlohmann::ordered_json MeterConfiguration::ToJson() const {
    // ordered_json keeps insertion order, so moving these lines changes the output. The order
    // differs from the wire order above.
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["Brackets"] = Brackets;
    json["Configuration"] = Configuration;
    json["DisplayModel"] = DisplayModel;
    json["ProgramWeek"] = ProgramWeek;
    json["ProgramYear"] = ProgramYear;
    json["RateDecimal"] = RateDecimal;
    json["RateIncrement"] = RateIncrement;
    json["RateInformation"] = RateInformation;
    json["RatePercentIncrement"] = RatePercentIncrement;
    json["TotalDecimal"] = TotalDecimal;
    json["TotalIncrement"] = TotalIncrement;
    json["StatusBytes"] = StatusBytes;
    return json;
}

}  // namespace Varnok::Communication::LCDRegister::Model
