/*
 * Saves a totalizer model for each parameter, then turns the net channel's reading into display
 * parameters. The billing position, a power of ten worked out from the reading's text, names the
 * billing unit and also decides where the visual reading is split. Entries are added one by one,
 * so a return or an exception part way leaves the earlier ones in the response.
 */
#include "domain/mapping/FlowTotalizerParameterMapper.hpp"

#include <memory>

#include "core/Exceptions.hpp"
#include "domain/models/ModelParameters.hpp"
#include "domain/vocabulary/Parameters.hpp"
#include "platform/model/FlowTotalizerModel.hpp"
#include "platform/model/PelagonHelper.hpp"

namespace Varnok::Ostrel::Mapping {

using Pelagon::Model::FlowTotalizerModel;
using Pelagon::Model::PelagonHelper;
using Pelagon::Model::Totalizer;

namespace {

constexpr uint8_t NetChannel = 2;

std::shared_ptr<Model::SingleDeviceParameter> Make(Model::GroupAndOrder group, std::string_view name, std::string value,
                                                   std::string valueType = "string") {
    return Models::StringParameter(group, name, std::move(value), valueType);
}

// Covers element text only: quotes pass through, so the result does not suit an attribute value.
std::string Escaped(std::string_view text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            default: out += c;
        }
    }
    return out;
}

}  // namespace

// Counts the whole-number digits that the bars leave off. "123456789" with 4 bars and exponent 0
// gives 9 - 4 + 0 = 5, a smallest unit of 10^5; "1234567.89" with exponent -2 has its separator at
// 7, giving 7 - 4 = 3. Bars that reach past the separator give a negative position.
int32_t FlowTotalizerParameterMapper::BillingPosition(const std::string& text, int32_t billingBars,
                                                      int32_t resolutionExponent) {
    if (resolutionExponent >= 0) return static_cast<int32_t>(text.size()) - billingBars + resolutionExponent;
    auto separator = text.find('.');
    if (separator == std::string::npos) separator = text.find(',');
    const int32_t index = separator == std::string::npos ? -1 : static_cast<int32_t>(separator);
    return index - billingBars;
}

std::string FlowTotalizerParameterMapper::VisualReading(const std::string& text, int32_t billingBars,
                                                        int32_t resolutionExponent) {
    const int32_t p = BillingPosition(text, billingBars, resolutionExponent);
    std::string digits;
    for (const char c : text)
        if (c != '.' && c != ',') digits += c;
    // The separator was dropped above and goes back as a point, so "12,34" with exponent -2 reads
    // "12.34". Fewer digits than decimal places is an error: "12" with exponent -3 would put the
    // point at -1.
    if (resolutionExponent < 0) {
        const auto point = static_cast<int64_t>(digits.size()) + resolutionExponent;
        if (point < 0) throw ArgumentOutOfRangeException("startIndex");
        digits.insert(static_cast<std::size_t>(point), 1, '.');
    }
    // For nine digits the split equals the bars: "1234567.89" with 4 bars has p = 3, so n = -2 + 9
    // - 3 = 4 and "1234" is underlined. With 8 bars p = -1 and n = 8, raised to 9 because the
    // underlined part then includes the point.
    int64_t n = static_cast<int64_t>(resolutionExponent) + 9 - p;
    if (p < 0) ++n;
    // Below 0 the split has no place: the digits stand without markup.
    if (n < 0 || n >= static_cast<int64_t>(digits.size())) return Escaped(digits);
    const auto split = static_cast<std::size_t>(n);
    return "<underline>" + Escaped(std::string_view(digits).substr(0, split)) + "</underline>" +
           Escaped(std::string_view(digits).substr(split));
}

void FlowTotalizerParameterMapper::Map(const ParameterPtr& parameter, IReadResponse& response) {
    response.AddValue(std::make_shared<FlowTotalizerModel>(parameter));
    if (!parameter || !parameter->Data) return;
    // The model above was built from the same parameter, so the stream is rewound before the
    // sub-keys are extracted.
    parameter->Data->SeekToBeginning();
    const Totalizer totalizer(parameter->ExtractSubKeys());
    if (totalizer.ChannelID != NetChannel) return;

    auto& parameters = response.Parameters();
    parameters.Add(Make(Model::GroupAndOrder::Encoder, Parameters::EncoderUnitOfMeasure,
                        PelagonHelper::HumanizeUnitOfMeasure(totalizer.Unit)));
    // Without the exponent or the text there is no register to place; the rest of
    // the read stands.
    if (!totalizer.ResolutionExponent || !totalizer.StringValue) return;
    const auto& text = *totalizer.StringValue;
    const int32_t bars = totalizer.DisplayBillingBars;
    const int32_t e = *totalizer.ResolutionExponent;
    parameters.Add(Make(Model::GroupAndOrder::Encoder, Parameters::EncoderBillingUnit,
                        FlowTotalizerModel::HumanizeBillingUnit(BillingPosition(text, bars, e))));
    parameters.Add(
        Make(Model::GroupAndOrder::Kavlo, Parameters::KavloVisualReading, VisualReading(text, bars, e), "markup"));
}

}  // namespace Varnok::Ostrel::Mapping
