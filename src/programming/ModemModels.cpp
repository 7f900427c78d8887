/*
 * Decodes the modem values of an endpoint and turns them into displayed parameters, and handles
 * the one of them that can be programmed, the access point name. The text replies are stored raw
 * next to their cache time, and their AT fields are parsed again on each request, so a malformed
 * reply shows up when a field is asked for and not when the packet is processed. The access point
 * name has a longer path: it is read from a packet, shown on the screen as a region, taken back
 * from JSON as a region and resolved to a name when the program packet is built.
 */
#include "programming/ModemModels.hpp"

#include <algorithm>
#include <charconv>

#include "core/Exceptions.hpp"
#include "core/collections/OfType.hpp"
#include "core/text/Ascii.hpp"
#include "core/text/JsonText.hpp"
#include "domain/endpoint/AccessPoint.hpp"
#include "domain/models/ModelParameters.hpp"
#include "domain/records/GroupAndOrder.hpp"
#include "domain/vocabulary/ParameterIds.hpp"
#include "domain/vocabulary/Parameters.hpp"
#include "domain/vocabulary/Vocabularies.hpp"
#include "programming/Helpers.hpp"
#include "programming/MeterModeModel.hpp"

namespace Varnok::Ostrel::Domain::Model::Pelagon::Data {

using Varnok::Ostrel::Model::GroupAndOrder;
using Varnok::Ostrel::Model::SingleDeviceParameter;
using Varnok::Pelagon::Model::PropertyVisitor;
using Varnok::Pelagon::Model::ToProperty;
using Vocabulary = Varnok::Ostrel::Parameters;

namespace {

// The value from its start: the cache time, then the text up to its NUL.
void DecodeReply(const PelagonData::ParameterPtr& parameter, std::optional<int32_t>& cacheTime,
                 std::optional<std::string>& text) {
    if (!parameter || !parameter->Data) return;
    auto& s = *parameter->Data;
    // The stream keeps its read position, so decoding starts from the beginning whatever was read
    // from it before. The time has to be read first, since the text follows its four bytes.
    s.SeekToBeginning();
    cacheTime = s.ReadInt32();
    text = s.ReadString();
}

ModemParameterPtr EndpointParameter(std::string_view name, std::string value, bool restricted) {
    auto parameter = Varnok::Ostrel::Models::StringParameter(GroupAndOrder::Endpoint, name, std::move(value));
    // Restricted parameters carry a permission and a tag for the reader of the list to act on. The
    // access point region is the one value here that is passed as unrestricted.
    if (restricted) {
        parameter->Permission = std::string(Varnok::Ostrel::Permissions::KVAL_Teskar_Parameters);
        parameter->Tags = "KVAL";
    }
    return parameter;
}

std::optional<AtFields> FieldsOf(const std::optional<std::string>& reply, const std::string& command) {
    // A missing reply is parsed as empty text and gives no commands, hence none. The whole reply
    // is parsed even for one command, so a bad line elsewhere in it raises a FormatException here
    // too.
    const auto commands = Helpers::ParseAtCommands(reply.value_or(""));
    const auto found = commands.find(command);
    if (found == commands.end()) return std::nullopt;
    return found->second;
}

std::optional<std::string> Field(const std::optional<AtFields>& fields, std::size_t index) {
    // A reply shorter than expected is not an error: with four fields, index 3 is the last one and
    // index 4 gives none.
    if (!fields || fields->size() <= index) return std::nullopt;
    return (*fields)[index];
}

std::optional<float> FloatField(const std::optional<AtFields>& fields, std::size_t index) {
    const auto text = Field(fields, index);
    if (!text) return std::nullopt;
    auto trimmed = Text::Ascii::TrimSpace(*text);
    // std::from_chars accepts a minus sign but no plus sign, so "+12.5" has to lose its plus
    // before it can be read as 12.5.
    if (!trimmed.empty() && trimmed.front() == '+') trimmed.remove_prefix(1);
    float value = 0;
    const auto* end = trimmed.data() + trimmed.size();
    const auto [last, error] = std::from_chars(trimmed.data(), end, value);
    // The number has to use up the whole field: "-87" passes, "-87dBm" stops early and throws. A
    // field that is present but blank throws as well, while a missing one has already returned
    // none.
    if (trimmed.empty() || error != std::errc() || last != end)
        throw FormatException("Input string was not in a correct format.");
    return value;
}

template <class List>
bool Contains(const List& list, const std::optional<std::string>& value) {
    // No value is in no list, so without a COPS reply the 3G and GSM tests are both false.
    return value && std::find(list.begin(), list.end(), *value) != list.end();
}

void VisitReply(const PelagonData& model, const PropertyVisitor& visit, const std::optional<int32_t>& cacheTime,
                std::string_view textName, const std::optional<std::string>& text) {
    // The qualified name calls the base class version directly. A plain call would be dispatched
    // to the model's own override, which calls this function, and would never end.
    model.PelagonData::VisitProperties(visit);
    visit("CacheTime", ToProperty(cacheTime));
    visit(textName, ToProperty(text));
}

}  // namespace

// TEXT is both the member that receives the reply and, through #TEXT, the property name reported
// to the visitor, so renaming the member renames the property. The reply is decoded before the
// base class sees the parameter.
#define OSTREL_MODEM_REPLY_DEFINITIONS(M, TEXT)               \
    void M::ProcessParameter(const ParameterPtr& parameter) { \
        DecodeReply(parameter, CacheTime, TEXT);              \
        PelagonData::ProcessParameter(parameter);             \
    }                                                         \
    void M::VisitProperties(const PropertyVisitor& visit) const { VisitReply(*this, visit, CacheTime, #TEXT, TEXT); }

OSTREL_MODEM_REPLY_DEFINITIONS(ModemOperatorSelection, ModemValue)
OSTREL_MODEM_REPLY_DEFINITIONS(ModemCellNetworkMonitor, ModemValue)
OSTREL_MODEM_REPLY_DEFINITIONS(ModemModelModel, ModelName)
OSTREL_MODEM_REPLY_DEFINITIONS(ModemManufacturerModel, ManufacturerName)
OSTREL_MODEM_REPLY_DEFINITIONS(ModemSimIccid, SimIccid)

#undef OSTREL_MODEM_REPLY_DEFINITIONS

// ---- ModemOperatorSelection ----

AtCommandMap ModemOperatorSelection::AtCommands() const { return Helpers::ParseAtCommands(ModemValue.value_or("")); }
std::optional<AtFields> ModemOperatorSelection::Cops() const { return FieldsOf(ModemValue, "COPS"); }
// Field indexes count from zero: for +COPS: 0,0,"Net",7 the carrier is Net and the generation is
// "7", which GenerationIsLte accepts.
std::optional<std::string> ModemOperatorSelection::Carrier() const { return Field(Cops(), 2); }
std::optional<std::string> ModemOperatorSelection::Generation() const { return Field(Cops(), 3); }
bool ModemOperatorSelection::GenerationIsLte() const { return Generation() == "7"; }
bool ModemOperatorSelection::GenerationIs3G() const { return Contains(ThreeGValues, Generation()); }
bool ModemOperatorSelection::GenerationIsGsm() const { return Contains(GsmValues, Generation()); }

// ---- ModemCellNetworkMonitor ----

AtCommandMap ModemCellNetworkMonitor::AtCommands() const { return Helpers::ParseAtCommands(ModemValue.value_or("")); }
std::optional<AtFields> ModemCellNetworkMonitor::Rfsts() const { return FieldsOf(ModemValue, "RFSTS"); }
std::optional<AtFields> ModemCellNetworkMonitor::Rsrp() const { return FieldsOf(ModemValue, "RSRP"); }
std::optional<float> ModemCellNetworkMonitor::RfstsRssi() const { return FloatField(Rfsts(), 5); }
// The carrier is the seventeenth field, so a shorter RFSTS reply can still give a signal strength
// and no carrier.
std::optional<std::string> ModemCellNetworkMonitor::RfstsCarrier() const { return Field(Rfsts(), 16); }
std::optional<float> ModemCellNetworkMonitor::RsrpFloat() const { return FloatField(Rsrp(), 3); }

// ---- the parameter factories ----

ModemParameterPtr ModemModelModel::ParameterFactory::ModelName() const {
    if (Model == nullptr || !Model->ModelName || Model->ModelName->empty()) return nullptr;
    return EndpointParameter(Vocabulary::EndpointModemModel, Helpers::TrimAtCommand(*Model->ModelName), true);
}

ModemParameterPtr ModemManufacturerModel::ParameterFactory::ManufacturerName() const {
    if (Model == nullptr || !Model->ManufacturerName || Model->ManufacturerName->empty()) return nullptr;
    return EndpointParameter(Vocabulary::EndpointModemManufacturer, Helpers::TrimAtCommand(*Model->ManufacturerName),
                             true);
}

ModemParameterPtr ModemSimIccid::ParameterFactory::SimIccid() const {
    if (Model == nullptr) return nullptr;
    auto iccid = Helpers::TrimAtCommand(Model->SimIccid.value_or(""));
    // The test comes after the prefix is cut, so a reply of just "+CCID:" gives no parameter
    // instead of a blank one.
    if (iccid.empty()) return nullptr;
    return EndpointParameter(Vocabulary::EndpointModemSimIccid, std::move(iccid), true);
}

// ---- NetworkSignalStrengthModel ----

void NetworkSignalStrengthModel::ProcessParameter(const ParameterPtr& parameter) {
    // The value is four bytes of cache time followed by a signed two-byte strength. Without data
    // both keep what they had.
    if (parameter && parameter->Data) {
        auto& s = *parameter->Data;
        s.SeekToBeginning();
        CacheTime = s.ReadInt32();
        SignalStrength = s.ReadInt16();
    }
    PelagonData::ProcessParameter(parameter);
}

void NetworkSignalStrengthModel::VisitProperties(const PropertyVisitor& visit) const {
    PelagonData::VisitProperties(visit);
    visit("CacheTime", ToProperty(CacheTime));
    visit("SignalStrength", ToProperty(SignalStrength));
}

// ---- ModemAccessPointName ----

void ModemAccessPointName::ProcessParameter(const ParameterPtr& parameter) {
    if (!parameter) return;
    // A parameter without data is still an answer: the access point name is empty, which is shown
    // as "Automatic". ApnHasValue records that an answer came, since an empty ApnRaw alone could
    // not tell this from a name that was not read.
    if (parameter->Data) {
        parameter->Data->SeekToBeginning();
        ApnRaw = parameter->Data->ReadString();
    } else {
        ApnRaw.clear();
    }
    ApnHasValue = true;
    PelagonData::ProcessParameter(parameter);
}

void ModemAccessPointName::Process(const PacketPtr& packet) {
    const auto apn = FindParameter(packet.get(), Key.Value());
    // A packet without the access point name changes nothing, not even the hardware versions it
    // may carry.
    if (!apn) return;
    ProcessParameter(apn);
    if (const auto hardware = FindParameter(packet.get(), Varnok::Pelagon::PelagonCoreKey::HardwareVersion.Value()))
        HardwareVersion = std::make_shared<Varnok::Pelagon::Model::HardwareVersionModel>(hardware);
    if (const auto text = FindParameter(packet.get(), Varnok::Pelagon::PelagonCoreKey::HardwareVersionString.Value()))
        HardwareVersionString = std::make_shared<Varnok::Pelagon::Model::HardwareVersionStringModel>(text);
}

std::optional<std::string> ModemAccessPointName::Apn() const {
    if (!ApnHasValue) return std::nullopt;
    return ApnRaw.empty() ? std::string("Automatic") : ApnRaw;
}

std::optional<std::string> ModemAccessPointName::ApnRegion() const {
    const auto apn = Apn();
    if (!apn) return std::nullopt;
    if (*apn == "Automatic") return apn;
    // The US list is searched first, so a name found in both lists would count as US. A name in
    // neither is "Unknown".
    if (Contains(AccessPoint::UsApns, apn)) return std::string(AccessPoint::Us);
    if (Contains(AccessPoint::CanadaApns, apn)) return std::string(AccessPoint::Canada);
    return std::string("Unknown");
}

ModemParameterPtr ModemAccessPointName::ApnParameter() const {
    const auto apn = Apn();
    if (!apn) return nullptr;
    return EndpointParameter(Vocabulary::EndpointApn, *apn, true);
}

ModemParameterPtr ModemAccessPointName::ApnRegionParameter() const {
    const auto region = ApnRegion();
    if (!region) return nullptr;
    return EndpointParameter(Vocabulary::EndpointApnRegion, *region, false);
}

namespace {

constexpr std::string_view Automatic = "Automatic";
constexpr std::string_view RegionBanner =
    "Warning:  Changing Access Point Region may result in lost data.  Please contact Tech Support to determine if "
    "further action is necessary.";

// These modems keep the APN they were built with.
bool OffersNoRegion(const std::optional<std::string>& hardware) {
    // An absent hardware version equals neither text, so a modem of unknown hardware is still
    // offered the region.
    return hardware == "31846-002" || hardware == "31846-004";
}

bool IsLteModem(const std::optional<std::string>& hardware) { return hardware == "44915-002"; }

std::optional<std::string> HardwareText(const Varnok::Pelagon::Model::HardwareVersionModel* version,
                                        const Varnok::Pelagon::Model::HardwareVersionStringModel* text) {
    // The numeric version wins. The version text is used only when there is no numeric model or it
    // gives no major and minor part.
    if (version != nullptr)
        if (auto majorMinor = version->MajorMinor()) return majorMinor;
    if (text != nullptr) return text->MajorMinor();
    return std::nullopt;
}

using Collections::FirstOfType;

}  // namespace

IProgrammableItem::Items ModemAccessPointName::Parameters() const {
    Items items;
    if (!ApnHasValue) return items;
    const auto hardware = HardwareText(HardwareVersion.get(), HardwareVersionString.get());
    if (OffersNoRegion(hardware)) return items;
    const bool lte = IsLteModem(hardware);

    const std::string id(ParameterIds::EndpointApn);
    ViewModel::ProgrammableItem item;
    item.Id = id;
    item.Name = std::string(Vocabulary::EndpointApnRegion);
    item.SetGroupAndOrder(GroupAndOrder::Endpoint);
    item.ParameterType = ViewModel::ProgrammableItemParameterType::Endpoint;
    item.HwVersion = hardware;
    item.BannerText = std::string(RegionBanner);
    auto value = std::make_shared<ViewModel::ProgrammableItemValue<std::optional<std::string>>>();
    value->Id = id;
    // The screen works in regions, so the stored name is mapped to its region here and the name
    // itself is not shown in this entry.
    value->Value = AccessPoint::GetApnRegion(ApnRaw);
    value->ValueType = "string";
    value->Selections.emplace();
    for (const auto& [region, description] : ApnRegionValues) {
        // LTE modems get no "Automatic" choice. The check is on the description, because the key
        // of that choice is sent as empty text.
        if (lte && description == Automatic) continue;
        value->Selections->emplace_back(region == Automatic ? std::string() : region, description);
    }
    item.Value = std::move(value);
    items.push_back(std::move(item));
    return items;
}

bool ModemAccessPointName::Parse(const nlohmann::ordered_json& element) {
    if (!element.is_object()) return false;
    const auto* value = Varnok::Text::JsonMember(element, "Value");
    if (value == nullptr) return false;
    // From here on ApnRaw holds the chosen region and not an access point name; AppendToProgram
    // does the translation. A value that gives no text becomes empty, the same as choosing
    // "Automatic".
    ApnRaw = Varnok::Text::JsonStringMember(*value, "Value").value_or("");
    ApnHasValue = true;
    return true;
}

bool ModemAccessPointName::AppendToRead(Varnok::Pelagon::PelagonPacketBuilder&, IProgrammableItem::Options) {
    // Nothing is added to the read packet for this item.
    return false;
}

bool ModemAccessPointName::AppendToProgram(Varnok::Pelagon::PelagonPacketBuilder& builder,
                                           const ExistingData& existingData, IProgrammableItem::Options) {
    const auto version = FirstOfType<Varnok::Pelagon::Model::HardwareVersionModel>(existingData);
    const auto text = FirstOfType<Varnok::Pelagon::Model::HardwareVersionStringModel>(existingData);
    const auto meterMode = FirstOfType<MeterModeModel>(existingData);
    const auto hardware = HardwareText(version.get(), text.get());
    std::optional<std::int32_t> mode;
    // The mode comes from the model just read from the device, and stays none when that model is
    // absent or has no mode.
    if (meterMode && meterMode->Mode) mode = *meterMode->Mode;
    if (!ApnHasValue) return false;
    // The screen shows the device's APN as its region; sent back as shown, the
    // region would be resolved again and could replace the APN the device has.
    const auto device = FirstOfType<ModemAccessPointName>(existingData);
    if (device && device->ApnHasValue && AccessPoint::GetApnRegion(device->ApnRaw) == ApnRaw) return false;
    // ApnRaw is taken as a region at this point. The device's hardware and meter mode go along
    // with it to pick the name to write, and either may be none.
    builder.Parameters.Add(Key, AccessPoint::GetApnString(ApnRaw, hardware, mode));
    return true;
}

void ModemAccessPointName::VisitProperties(const PropertyVisitor& visit) const {
    PelagonData::VisitProperties(visit);
    // The raw text is reported next to the two values derived from it, so an empty name can be
    // told from one that was not read.
    visit("ApnHasValue", ToProperty(ApnHasValue));
    visit("ApnRaw", ToProperty(ApnRaw));
    visit("Apn", ToProperty(Apn()));
    visit("ApnRegion", ToProperty(ApnRegion()));
}

}  // namespace Varnok::Ostrel::Domain::Model::Pelagon::Data
