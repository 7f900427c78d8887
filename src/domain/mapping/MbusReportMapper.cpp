/*
 * Turns the M-Bus report, a composite value, into at most one displayed endpoint type. The value
 * is rewound and split into sub-keys, the link type byte is looked up in a fixed table, and the
 * text found is added to the response.
 */
#include "domain/mapping/MbusReportMapper.hpp"

#include <memory>

#include "domain/models/ModelParameters.hpp"
#include "domain/vocabulary/Parameters.hpp"
#include "platform/protocol/PelagonSubKeys.hpp"

namespace Varnok::Ostrel::Mapping {

const std::map<uint8_t, std::string>& MbusReportMapper::endpointType() {
    // Filled on the first call and shared afterwards. Several link types have the same text: 1, 3,
    // 5 and 8 all show the 868.95 MHz radio, so the text does not lead back to the byte. 7 has no
    // entry.
    static const std::map<uint8_t, std::string> table{
        {0, "None"},
        {1, std::string(mbus868)},
        {2, std::string(mbus434)},
        {3, std::string(mbus868)},
        {4, std::string(mbus434)},
        {5, std::string(mbus868)},
        {6, std::string(mbus434)},
        {8, std::string(mbus868)},
        {9, std::string(mbus434)},
        {10, "No Radio"},
        {0xF0, "Wired"},
        {0xFF, "Unsupported"},
    };
    return table;
}

void MbusReportMapper::Map(const ParameterPtr& parameter, IReadResponse& response) {
    if (!parameter || !parameter->Data) return;
    parameter->Data->SeekToBeginning();
    const auto subKeys = parameter->ExtractSubKeys();
    const auto linkType = subKeys[Pelagon::MbusReportSubKey::LinkType];
    if (!linkType) return;
    const auto text = endpointType().find(static_cast<uint8_t>(linkType->ReadByte()));
    if (text == endpointType().end()) return;
    response.Parameters().Add(
        Models::StringParameter(Model::GroupAndOrder::Kavlo, Parameters::KavloEndpointType, text->second));
}

}  // namespace Varnok::Ostrel::Mapping
