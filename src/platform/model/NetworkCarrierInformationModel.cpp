/*
 * Decodes a composite carrier value into separate fields and turns its coded ones into readable
 * names. Both a parameter and a ready list of sub-keys end up in Decode, which finds a reader for
 * each entry in the table from transformers(). Technology, CeMode and CeLevel then work from the
 * raw codes on each call.
 */
#include "platform/model/NetworkCarrierInformationModel.hpp"

#include "platform/model/ModelValues.hpp"

namespace Varnok::Pelagon::Model {

using Self = NetworkCarrierInformationModel;
using SK = NetworkCarrierInformationSubKey;

const std::map<uint16_t, Self::Transformer>& Self::transformers() {
    // Built once, on first use. Signal levels need the signed read: the bits 0xFFA6 mean -90, but
    // would give 65446 unsigned.
    static const std::map<uint16_t, Transformer> table = {
        {SK::CacheTime.Value(), [](Self& m, IO::StreamBase& s) { m.CacheTime = s.ReadInt32(); }},
        {SK::Name.Value(), [](Self& m, IO::StreamBase& s) { m.Name = s.ReadString(); }},
        {SK::Technology.Value(), [](Self& m, IO::StreamBase& s) { m.TechnologyRaw = s.ReadByte(); }},
        {SK::RSSI.Value(), [](Self& m, IO::StreamBase& s) { m.Rssi = s.ReadInt16(); }},
        {SK::LTERSRP.Value(), [](Self& m, IO::StreamBase& s) { m.LteRsrp = s.ReadInt16(); }},
        {SK::LTERSRQ.Value(), [](Self& m, IO::StreamBase& s) { m.LteRsrq = s.ReadInt16(); }},
        {SK::ChannelNumber.Value(), [](Self& m, IO::StreamBase& s) { m.ChannelNumber = s.ReadUInt16(); }},
        {SK::PhysicalCellId.Value(), [](Self& m, IO::StreamBase& s) { m.PhysicalCellId = s.ReadUInt16(); }},
        {SK::CeModeLevel.Value(), [](Self& m, IO::StreamBase& s) { m.CeModeLevel = s.ReadByte(); }},
    };
    return table;
}

NetworkCarrierInformationModel::NetworkCarrierInformationModel(const PelagonParameterList& subKeys) : PelagonData(Key) {
    Decode(subKeys);
    // This path bypasses ProcessParameter, so validity is set here, even for an empty list.
    SetIsValid(true);
}

void NetworkCarrierInformationModel::Decode(const PelagonParameterList& subKeys) {
    const auto& table = transformers();
    for (const auto& entry : subKeys) {
        const auto it = table.find(entry->KeyValue);
        // Unknown sub-keys are skipped. For a repeated one the later entry wins.
        if (it == table.end()) continue;
        // The temporary pointer from ValueOrEmpty keeps the stream alive until the reader returns.
        it->second(*this, *Detail::ValueOrEmpty(*entry));
    }
}

void NetworkCarrierInformationModel::ProcessParameter(const ParameterPtr& parameter) {
    // A missing value skips only the decoding; the base step still runs.
    if (parameter && parameter->Data) {
        parameter->Data->SeekToBeginning();
        Decode(parameter->ExtractSubKeys());
    }
    PelagonData::ProcessParameter(parameter);
}

std::string NetworkCarrierInformationModel::Technology() const {
    static const char* const names[] = {"Unknown",    "GSM (GPRS)", "UMTS", "EDGE",  "HSPA",
                                        "CDMA 1xRTT", "HSPA+",      "LTE",  "LTE-M", "LTE Nb-IoT"};
    // The code is an index: 7 gives "LTE" and 10 is past the end. An empty entry reads as 0xFF and
    // also gives "Unknown".
    if (!TechnologyRaw || *TechnologyRaw >= std::size(names)) return "Unknown";
    return names[*TechnologyRaw];
}

std::optional<std::string> NetworkCarrierInformationModel::CeMode() const {
    if (!CeModeLevel || *CeModeLevel < 1 || *CeModeLevel > 4) return std::nullopt;
    // Codes 1 and 2 are mode A, 3 and 4 mode B.
    return std::string(*CeModeLevel <= 2 ? "A" : "B");
}

std::optional<int32_t> NetworkCarrierInformationModel::CeLevel() const {
    if (!CeModeLevel || *CeModeLevel < 1 || *CeModeLevel > 4) return std::nullopt;
    // Counts the same codes from 0, so 3 gives level 2 together with mode "B".
    return *CeModeLevel - 1;
}

void NetworkCarrierInformationModel::VisitProperties(const PropertyVisitor& visit) const {
    PelagonData::VisitProperties(visit);
    visit("CacheTime", ToProperty(CacheTime));
    visit("Name", ToProperty(Name));
    visit("TechnologyRaw", ToProperty(TechnologyRaw));
    visit("Rssi", ToProperty(Rssi));
    visit("LteRsrp", ToProperty(LteRsrp));
    visit("LteRsrq", ToProperty(LteRsrq));
    visit("ChannelNumber", ToProperty(ChannelNumber));
    visit("PhysicalCellId", ToProperty(PhysicalCellId));
    visit("CeModeLevel", ToProperty(CeModeLevel));
    visit("Technology", ToProperty(Technology()));
    visit("CeMode", ToProperty(CeMode()));
    visit("CeLevel", ToProperty(CeLevel()));
}

}  // namespace Varnok::Pelagon::Model
