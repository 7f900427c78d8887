/*
 * Decodes the two kinds of answer to a command key from a packet parameter and lists their values
 * by name for display or export.
 */
#include "platform/model/AcknowledgeModels.hpp"

namespace Varnok::Pelagon::Model {

// Needs a parameter with this model's key and data; otherwise the fields keep their values and the
// base class is not called. Rewinding matters because the data may have been read before. The
// command key comes first, then the status.
void KeyAcknowledgeModel::ProcessParameter(const ParameterPtr& parameter) {
    if (!parameter || parameter->KeyValue != Key.Value() || !parameter->Data) return;
    auto& data = *parameter->Data;
    data.SeekToBeginning();
    CommandKey = data.ReadUInt16();
    KeyStatus = data.ReadUInt16();
    PelagonData::ProcessParameter(parameter);
}

void KeyAcknowledgeModel::VisitProperties(const PropertyVisitor& visit) const {
    PelagonData::VisitProperties(visit);
    visit("CommandKey", ToProperty(CommandKey));
    visit("KeyStatus", ToProperty(KeyStatus));
    visit("Success", ToProperty(Success()));
    visit("UnsupportedKey", ToProperty(UnsupportedKey()));
}

// Reads four consecutive 16-bit values, so the order of these statements is the record's layout
// and must not change.
void DeferredAcknowledgeModel::ProcessParameter(const ParameterPtr& parameter) {
    if (!parameter || parameter->KeyValue != Key.Value() || !parameter->Data) return;
    auto& data = *parameter->Data;
    data.SeekToBeginning();
    CommandKey = data.ReadUInt16();
    PollKey = data.ReadUInt16();
    DoneNoShorter = data.ReadUInt16();
    DoneNoLonger = data.ReadUInt16();
    PelagonData::ProcessParameter(parameter);
}

void DeferredAcknowledgeModel::VisitProperties(const PropertyVisitor& visit) const {
    PelagonData::VisitProperties(visit);
    visit("CommandKey", ToProperty(CommandKey));
    visit("PollKey", ToProperty(PollKey));
    visit("DoneNoShorter", ToProperty(DoneNoShorter));
    visit("DoneNoLonger", ToProperty(DoneNoLonger));
}

}  // namespace Varnok::Pelagon::Model
