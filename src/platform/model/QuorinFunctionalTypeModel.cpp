/*
 * Splits one 16-bit word into yes/no answers about the meter's outputs. ProcessParameter stores
 * the word and the queries compute from it on each call, so they follow the last word decoded. For
 * 0x4005 the low byte is 5, which means both encoder channels and the scaled/unscaled output, and
 * bit 14 adds the analog output.
 */
#include "platform/model/QuorinFunctionalTypeModel.hpp"

namespace Varnok::Pelagon::Model {

bool QuorinFunctionalTypeModel::HasScaledUnscaledOutput() const {
    const auto low = LowerValue();
    return low == 4 || low == 5;
}

bool QuorinFunctionalTypeModel::HasEncoderOutput() const {
    const auto low = LowerValue();
    return low >= 1 && low <= 5;
}

// Codes 1 and 5 use both channels, 2 and 4 channel 0 alone, 3 channel 1 alone.
bool QuorinFunctionalTypeModel::EncoderChannel0() const {
    const auto low = LowerValue();
    return low == 1 || low == 2 || low == 4 || low == 5;
}

bool QuorinFunctionalTypeModel::EncoderChannel1() const {
    const auto low = LowerValue();
    return low == 1 || low == 3 || low == 5;
}

void QuorinFunctionalTypeModel::ProcessParameter(const ParameterPtr& parameter) {
    // Without data the earlier word stays.
    if (!parameter || !parameter->Data) return;
    parameter->Data->SeekToBeginning();
    rawValue_ = parameter->Data->ReadUInt16();
}

void QuorinFunctionalTypeModel::VisitProperties(const PropertyVisitor& visit) const {
    PelagonData::VisitProperties(visit);
    visit("LowerValue", ToProperty(LowerValue()));
    visit("HasAnalogOutput", ToProperty(HasAnalogOutput()));
    visit("HasPressureSensor", ToProperty(HasPressureSensor()));
    visit("HasScaledUnscaledOutput", ToProperty(HasScaledUnscaledOutput()));
    visit("HasEncoderOutput", ToProperty(HasEncoderOutput()));
    visit("EncoderChannel0", ToProperty(EncoderChannel0()));
    visit("EncoderChannel1", ToProperty(EncoderChannel1()));
}

}  // namespace Varnok::Pelagon::Model
