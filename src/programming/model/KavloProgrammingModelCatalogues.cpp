// The display-screen and alarm catalogues of the programming model.
#include <string_view>

#include "domain/vocabulary/AlarmNames.hpp"
#include "domain/vocabulary/ParameterIds.hpp"
#include "programming/model/KavloProgrammingModel.hpp"

namespace Varnok::Ostrel::Domain::Model::Pelagon {

using Varnok::Ostrel::ParameterIds;
using Varnok::Ostrel::Programming::AlarmKey;
using Varnok::Ostrel::Programming::AlarmNames;
using Varnok::Ostrel::Programming::ScreenKeys;

namespace {

// One row of the screen catalogue. The views point at static text, which the ScreenCatalogue
// constructor copies into owned strings.
struct CatalogueRow {
    ScreenKeys Id;
    std::string_view Name;
    // Empty where the row gives no display text of its own; DisplayName then stays as Screen's
    // constructor left it.
    std::string_view DisplayName;
    std::string_view ParameterId;
};

// In catalogue order; the dash of "4–20mA" is an en dash.
constexpr std::array<CatalogueRow, 19> ScreenRows{{
    {ScreenKeys::TotalConsumption, "Total Consumption", "Flow - Total Consumption", ParameterIds::TotalConsumption},
    {ScreenKeys::ForwardFlowTotal, "Forward Flow Total", "Flow - Forward Flow Total", ParameterIds::ForwardFlowTotal},
    {ScreenKeys::SixDigitDisplay, "Six Digit Display", {}, ParameterIds::SixDigitDisplay},
    {ScreenKeys::TestMode, "Test Mode", {}, ParameterIds::TestMode},
    {ScreenKeys::ReverseFlowTotal, "Reverse Flow Total", {}, ParameterIds::ReverseFlowTotal},
    {ScreenKeys::RateOfFlow, "Rate of Flow", {}, ParameterIds::RateOfFlow},
    {ScreenKeys::Pressure, "Pressure", {}, ParameterIds::PressureScreen},
    {ScreenKeys::Temperature, "Temperature", {}, ParameterIds::TemperatureScreen},
    {ScreenKeys::AlarmAndOperatingMode, "Alarm & Operating Mode", {}, ParameterIds::AlarmAndOperatingMode},
    {ScreenKeys::FirmwareVersion, "Firmware Version", {}, ParameterIds::FirmwareVersion},
    {ScreenKeys::Checksum, "Checksum", {}, ParameterIds::Checksum},
    {ScreenKeys::ProgrammedDate, "Programmed Date", {}, ParameterIds::ProgrammedDate},
    {ScreenKeys::EventCounter, "Event Counter", {}, ParameterIds::EventCounter},
    {ScreenKeys::AllSegmentsOn, "All Segments ON", {}, ParameterIds::AllSegmentsOn},
    {ScreenKeys::SetPoint420ma, "4\u201320mA Set Point", {}, ParameterIds::SetPoint420ma},
    {ScreenKeys::ScaledPulseSetPoint, "Scaled Pulse Set Point", {}, ParameterIds::ScaledPulseSetPoint},
    {ScreenKeys::UnscaledPulseSetPoint, "Unscaled Pulse Set Point", {}, ParameterIds::UnscaledPulseSetPoint},
    {ScreenKeys::CommunicationStatus, "Communication Status", {}, ParameterIds::CommunicationStatus},
    {ScreenKeys::AllSegmentsOff, "All Segments OFF", {}, ParameterIds::AllSegmentsOff},
}};

// AlarmIds builds its table from these rows. The array size is fixed, so a further row needs the
// 10 raised to compile.
constexpr std::array<std::pair<AlarmKey, std::string_view>, 10> AlarmRows{{
    {AlarmKey::EmptyPipe, ParameterIds::EmptyPipeAlarm},
    {AlarmKey::Temperature, ParameterIds::TemperatureAlarm},
    {AlarmKey::EndOfLife, ParameterIds::EndOfLifeAlarm},
    {AlarmKey::NoUsage, ParameterIds::NoUsageAlarm},
    {AlarmKey::ReverseFlow, ParameterIds::ReverseFlowAlarm},
    {AlarmKey::SuspectedLeak, ParameterIds::SuspectedLeakAlarm},
    {AlarmKey::ProgramAlert, ParameterIds::ProgramAlarm},
    {AlarmKey::MeasurementError, ParameterIds::MeasurementErrorAlarm},
    {AlarmKey::Pressure, ParameterIds::PressureAlarm},
    {AlarmKey::MaxFlow, ParameterIds::MaxFlowAlarm},
}};

// Narrows a key enum to the byte the tables are keyed by; a key must fit in eight bits, as the
// cast drops the rest.
std::uint8_t Byte(auto key) { return static_cast<std::uint8_t>(key); }

// Built together, once: the lookups hold the very objects of the list.
struct ScreenCatalogue {
    std::vector<KavloProgrammingModel::ScreenPtr> InOrder;
    KavloProgrammingModel::ScreenTable ById;
    // Keyed by Name, not DisplayName: the first row is found under "Total Consumption", not under
    // "Flow - Total Consumption".
    Collections::LazyDictionary<std::string, KavloProgrammingModel::ScreenPtr> ByName;
    Collections::LazyDictionary<std::uint8_t, std::string> Ids;

    // One pass fills the four containers, so they share the row order. Add refuses a key already
    // present, so a repeated id or name among the rows would throw when the catalogue is first
    // used.
    ScreenCatalogue() {
        std::int32_t order = 0;
        for (const auto& row : ScreenRows) {
            // The position is counted here, not stored in the row: TotalConsumption gets 0 and
            // AllSegmentsOff gets 18, so moving a row renumbers the ones after it.
            auto screen = std::make_shared<Screen>(Byte(row.Id), order++, std::string(row.Name));
            if (!row.DisplayName.empty()) screen->DisplayName = std::string(row.DisplayName);
            InOrder.push_back(screen);
            ById.Add(screen->Id, screen);
            ByName.Add(screen->Name, screen);
            Ids.Add(screen->Id, std::string(row.ParameterId));
        }
        // Empty table rows need a parameter id too, though no Screen stands for them; Ids
        // therefore has 20 entries against 19 in the other three.
        Ids.Add(Byte(ScreenKeys::Unused), std::string(ParameterIds::Unused));
    }
};

// Built on the first call, with the initialisation guarded by the language against concurrent
// callers, and kept until the program ends. That lifetime is why the accessors below can return
// references into it.
const ScreenCatalogue& Catalogue() {
    static const ScreenCatalogue catalogue;
    return catalogue;
}

}  // namespace

const std::vector<KavloProgrammingModel::ScreenPtr>& KavloProgrammingModel::ScreensInOrder() {
    return Catalogue().InOrder;
}

// The same vector object as ScreensInOrder returns, not a copy; the model's constructor fills its
// own Screens from it.
const std::vector<KavloProgrammingModel::ScreenPtr>& KavloProgrammingModel::ScreenDefinitions() {
    return Catalogue().InOrder;
}

// Stays as built: ParseScreens replaces entries in a model's own Screens, not in this table.
const KavloProgrammingModel::ScreenTable& KavloProgrammingModel::ScreenLookupById() { return Catalogue().ById; }

const Collections::LazyDictionary<std::string, KavloProgrammingModel::ScreenPtr>&
KavloProgrammingModel::ScreenLookupByName() {
    return Catalogue().ByName;
}

const Collections::LazyDictionary<std::uint8_t, std::string>& KavloProgrammingModel::ScreenIds() {
    return Catalogue().Ids;
}

const std::map<std::uint8_t, std::string>& KavloProgrammingModel::AlarmValueNames() {
    return AlarmNames::AlarmValueNames();
}

// ParseAlarm resolves the names the front end sends through this map, and a name absent from it
// ends the intake.
const std::map<std::string, std::uint8_t>& KavloProgrammingModel::AlarmNamesValue() {
    return AlarmNames::AlarmNamesValue();
}

const Collections::LazyDictionary<std::uint8_t, std::string>& KavloProgrammingModel::AlarmIds() {
    // The lambda fills the table on the first call; later calls return the same object.
    static const auto ids = [] {
        Collections::LazyDictionary<std::uint8_t, std::string> table;
        for (const auto& [alarm, id] : AlarmRows) table.Add(Byte(alarm), std::string(id));
        return table;
    }();
    return ids;
}

std::span<const std::uint8_t> KavloProgrammingModel::AlarmsWithDuration() { return AlarmNames::AlarmsWithDuration; }

}  // namespace Varnok::Ostrel::Domain::Model::Pelagon
