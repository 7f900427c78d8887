/*
 * Keeps most status flags of a read as entries in one list, Statuses, which the named setters
 * change and the getters search, while the device error is a separate field. ParseZelStatus fills
 * these from a stored nibble, and the CSV and JSON writers read them back through the same
 * getters.
 */
#include "endpoint/zel/history/TeskarProfileRead.hpp"

#include <algorithm>
#include <string>

#include <nlohmann/json.hpp>
#include "core/EnumNames.hpp"

#include "core/text/DateText.hpp"

namespace Varnok::Communication::Teskar {

bool TeskarProfileRead::Has(StatusIndicator indicator) const {
    return std::find(Statuses.begin(), Statuses.end(), indicator) != Statuses.end();
}

// Setting a flag twice adds no duplicate and clearing an absent one does nothing, so repeated
// parsing is harmless. New entries go last, which is the order ToJson lists them in.
void TeskarProfileRead::BoolStatusPropertyUpdate(StatusIndicator statusIndicator, bool value) {
    const auto at = std::find(Statuses.begin(), Statuses.end(), statusIndicator);
    if (value && at == Statuses.end()) {
        Statuses.push_back(statusIndicator);
    } else if (!value && at != Statuses.end()) {
        Statuses.erase(at);
    }
}

// Clear bits also remove flags set earlier, but Leak has no bit here and keeps its state. Status
// 6, for example, gives device error and tamper.
void TeskarProfileRead::ParseZelStatus(std::uint32_t status) {
    RawStatus = static_cast<std::uint8_t>(status);
    SetProgramming((status & 0x1) != 0);
    DeviceError = (status & 0x2) != 0;
    SetTamper((status & 0x4) != 0);
    SetReverseFlow((status & 0x8) != 0);
}

void TeskarProfileRead::WriteCsv(std::ostream& writer) const {
    const auto flag = [](bool value) { return value ? "1" : "0"; };
    // An absent value leaves its field empty but keeps the comma, so later columns do not shift.
    if (FullReading) writer << std::to_string(*FullReading);
    writer << ',';
    if (Consumption) writer << std::to_string(*Consumption);
    writer << ',' << flag(Tamper()) << ',' << flag(Leak()) << ',' << flag(ReverseFlow()) << ',' << flag(Programming())
           << ',' << flag(DeviceError) << ',' << flag(!Valid || DeviceError) << ',';
    if (ReadingDate) writer << Text::GeneralDateText(ReadingDate->ToLocalTime());
    // The export files are read on Windows.
    writer << "\r\n";
}

nlohmann::ordered_json TeskarProfileRead::ToJson() const {
    // The ordered type keeps insertion order, so the order of these assignments is the order of
    // the output.
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["Consumption"] = Consumption ? nlohmann::ordered_json(*Consumption) : nlohmann::ordered_json(nullptr);
    json["DeviceError"] = DeviceError;
    json["FullReading"] = FullReading ? nlohmann::ordered_json(*FullReading) : nlohmann::ordered_json(nullptr);
    json["Leak"] = Leak();
    json["Programming"] = Programming();
    json["ReadingDate"] =
        ReadingDate ? nlohmann::ordered_json(Text::RoundTripDateText(*ReadingDate)) : nlohmann::ordered_json(nullptr);
    json["RawReading"] = RawReading;
    json["RawStatus"] = RawStatus;
    json["ReverseFlow"] = ReverseFlow();
    nlohmann::ordered_json statuses = nlohmann::ordered_json::array();
    for (StatusIndicator indicator : Statuses) {
        const auto name = EnumName(indicator);
        if (name) {
            statuses.push_back(std::string(*name));
        } else {
            // An indicator without a name is written as its number rather than lost.
            statuses.push_back(static_cast<std::int32_t>(indicator));
        }
    }
    json["Statuses"] = std::move(statuses);
    json["Tamper"] = Tamper();
    json["Valid"] = Valid;
    return json;
}

}  // namespace Varnok::Communication::Teskar
