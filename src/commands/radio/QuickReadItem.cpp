/*
 * Turns one received broadcast into a flat record for display and writes it as JSON. The packet
 * holds its status through a base class, so small helpers probe for the concrete class and answer
 * false where it lacks the flag. Technology is judged twice, first by the status class and then by
 * the serial number, which can overrule it. The constructor does all the work; the JSON methods
 * just read the finished fields.
 */
#include "commands/radio/QuickReadItem.hpp"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "core/text/DateText.hpp"
#include "domain/endpoint/Endpoint.hpp"
#include "domain/json/JsonValues.hpp"
#include "domain/services/SignalStrengthHelpers.hpp"
#include "endpoint/cellular/CellularExtendedStatus.hpp"
#include "endpoint/international/InternationalStatus.hpp"
#include "endpoint/vor/VorStatus.hpp"
#include "endpoint/zel/status/GasStatus.hpp"
#include "endpoint/zel/status/KPXStatus.hpp"
#include "endpoint/zel/status/MagMeterStatus.hpp"
#include "endpoint/zel/status/QXNStatus.hpp"
#include "endpoint/zel/status/XLCDStatus.hpp"
#include "endpoint/zel/status/ZelStatus.hpp"

namespace Varnok::Ostrel::Commands {

namespace Teskar = Varnok::Communication::Teskar;
namespace ZelModel = Varnok::Communication::Teskar::Zel::Model;
using JsonValue = nlohmann::ordered_json;

namespace {

// dynamic_cast of a null pointer gives null, so the helpers below and TechnologyOf accept a packet
// without a status.
template <class T>
const T* As(const Teskar::Status* status) {
    return dynamic_cast<const T*>(status);
}

// The flag is read from each concrete class that carries it, and the first class that matches
// decides. A new status class with this flag needs its own line here, or it reads as false.
bool ReverseFlowOf(const Teskar::Status* s) {
    if (const auto* k = As<ZelModel::KPXStatus>(s)) return k->ReverseFlow;
    if (const auto* x = As<ZelModel::XLCDStatus>(s)) return x->ReverseFlow;
    if (const auto* g = As<ZelModel::GasStatus>(s)) return g->ReverseFlow;
    if (const auto* m = As<ZelModel::MagMeterStatus>(s)) return m->ReverseFlow;
    if (const auto* v = As<Teskar::Vor::VorStatus>(s)) return v->ReverseFlow;
    if (const auto* i = As<Teskar::InternationalStatus>(s)) return i->ReverseFlow;
    return false;
}

bool LowBatteryOf(const Teskar::Status* s) {
    if (const auto* z = As<ZelModel::ZelStatus>(s)) return z->LowBattery;
    if (const auto* v = As<Teskar::Vor::VorStatus>(s)) return v->LowBattery;
    if (const auto* i = As<Teskar::InternationalStatus>(s)) return i->LowBattery;
    return false;
}

bool IndexChangedOf(const Teskar::Status* s) {
    if (const auto* g = As<ZelModel::GasStatus>(s)) return g->IndexChanged;
    if (const auto* q = As<ZelModel::QXNStatus>(s)) return q->IndexChanged;
    return false;
}

// The answer comes from the status's Programmed flag; a status of neither class, Vor for example,
// gives false.
bool ViaIrRfOf(const Teskar::Status* s) {
    if (const auto* z = As<ZelModel::ZelStatus>(s)) return z->Programmed;
    if (const auto* c = As<Teskar::Cellular::CellularExtendedStatus>(s)) return c->Programmed;
    return false;
}

}  // namespace

// "Unknown" is also the exact text the serial number overload compares with, so the two must
// change together.
std::string QuickReadItem::TechnologyOf(const Teskar::Status* status) {
    if (As<ZelModel::ZelStatus>(status) != nullptr) return "Zel";
    if (As<Teskar::Vor::VorStatus>(status) != nullptr) return "Vor";
    if (As<Teskar::InternationalStatus>(status) != nullptr) return "International";
    if (As<Teskar::Cellular::CellularExtendedStatus>(status) != nullptr) return "Cellular";
    return "Unknown";
}

// The order of the tests decides. 65,000,000 is "Randel" whatever the status class said;
// 12,345,678 becomes "Zel" if the class was unknown but stays "Vor" if it was Vor; 145,000,000 is
// "VREA" in either case. A number outside the table, such as 105,000,000, keeps the technology
// passed in.
std::string QuickReadItem::TechnologyOf(uint32_t serialNumber, std::string technology) {
    struct Range {
        uint32_t First;
        uint32_t Last;
        const char* Technology;
    };
    // Both ends are inclusive and the ranges do not overlap: 148,999,999 is "VREA" and 149,000,000
    // is "VREC". The order of the entries therefore has no effect.
    static constexpr Range Ranges[] = {
        {110'000'000, 119'999'999, "LTE"},  {120'000'000, 129'999'999, "LTE-M"}, {130'000'000, 139'999'999, "C"},
        {140'000'000, 148'999'999, "VREA"}, {149'000'000, 149'999'999, "VREC"},  {150'000'000, 159'999'999, "VREB"},
        {160'000'000, 169'999'999, "VREM"},
    };
    if (serialNumber >= 60'000'000 && serialNumber <= 69'999'999) return "Randel";
    // Below 99,999,999 only: an unknown kind at exactly 99,999,999 stays unknown.
    if (serialNumber < 99'999'999 && technology == "Unknown") return "Zel";
    for (const auto& range : Ranges)
        if (serialNumber >= range.First && serialNumber <= range.Last) return range.Technology;
    return technology;
}

// A missing RSSI is stored as signal 0, and the signal bars are worked out from that same 0.
QuickReadItem::QuickReadItem(const Teskar::MobileMessageReceivedPacket& packet)
    : PacketReceived(packet.PacketReceived),
      SerialNumber(fmt::format("{}", packet.Source)),
      CurrentReading(packet.CurrentReading),
      MidnightReading(packet.MidnightReading),
      Signal(packet.RSSI.value_or(0)) {
    const Teskar::Status* status = packet.Status.get();
    const uint32_t serial = packet.Source;
    // The inner call judges by status class, the outer one corrects by serial number: a Vor status
    // from 145,000,000 ends as "VREA".
    Technology = TechnologyOf(serial, TechnologyOf(status));

    // A broadcast without a status has no type: it reads as an unknown one.
    const auto type = status != nullptr ? status->EndpointType : Teskar::EndpointType::Unknown;
    std::optional<std::string> meterType;
    // Needs both a nine-digit serial number and the QXN type: 100,000,000 reads "QUV", while
    // 99,999,999 takes the ordinary description for its type.
    if (serial > 99'999'999 && type == Teskar::EndpointType::QXN)
        meterType = "QUV";
    else
        meterType = Model::Endpoint::GetRegisterTypeDescription(type);
    // A type without a description adds nothing to Name, while MeterType spells it out as
    // "Unknown".
    Name = Technology + " " + meterType.value_or("");
    MeterType = meterType.value_or("Unknown");

    SignalBars = Domain::SignalStrengthHelpers::RssiBars(Signal);
    const auto typeName = EnumName(type);
    // A type value without a name is written as its number, so the field still tells such types
    // apart.
    EndpointType = typeName ? std::string(*typeName) : fmt::format("{}", static_cast<int32_t>(type));
    // Everything below dereferences status. Without one, the status text and the flags keep their
    // member defaults, while the names, readings and signal above are already filled.
    if (status == nullptr) return;
    Status = Model::Endpoint::HumanizeStatusIndicators(status->GetIndicators(), type, "Endpoint");

    ViaIrRf = ViaIrRfOf(status);
    Tamper = status->Tamper;
    NoUsage = status->NoUsage;
    LowBattery = LowBatteryOf(status);
    // Taken from GasStatus alone; with any other status class CoverRemoval keeps its default.
    if (const auto* gas = As<ZelModel::GasStatus>(status)) CoverRemoval = gas->CoveralRemoval;
    ReverseFlow = ReverseFlowOf(status);
    IndexChanged = IndexChangedOf(status);
}

JsonValue QuickReadItem::ToJson() const {
    // Keys come out in the order assigned here, because ordered_json does not sort them.
    JsonValue json = JsonValue::object();
    json["PacketReceived"] = Text::RoundTripDateText(PacketReceived);
    json["Technology"] = Technology;
    json["Name"] = Name;
    json["SerialNumber"] = SerialNumber;
    json["CurrentReading"] = CurrentReading;
    json["MidnightReading"] = Domain::JsonValues::Nullable(MidnightReading);
    json["Status"] = Status;
    json["Signal"] = Signal;
    json["SignalBars"] = SignalBars;
    json["ViaIrRf"] = ViaIrRf;
    json["Tamper"] = Tamper;
    json["NoUsage"] = NoUsage;
    json["LowBattery"] = LowBattery;
    json["MeterType"] = MeterType;
    json["CoverRemoval"] = CoverRemoval;
    json["ReverseFlow"] = ReverseFlow;
    json["IndexChanged"] = IndexChanged;
    json["EndpointType"] = EndpointType;
    return json;
}

std::string QuickReadItem::Json() const { return ToJson().dump(2); }

// The result is an array even for a single item, unlike the overload without arguments, which
// writes a bare object; an empty list gives "[]".
std::string QuickReadItem::Json(const std::vector<QuickReadItem>& items) {
    auto array = JsonValue::array();
    for (const auto& item : items) array.push_back(item.ToJson());
    return array.dump(2);
}

}  // namespace Varnok::Ostrel::Commands
