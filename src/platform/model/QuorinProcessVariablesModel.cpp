/*
 * Decodes the sub-keys of one parent key into optional fields and refuses to write them back. Both
 * the constructor from split entries and ProcessParameter go through the table from Decoders, so a
 * sub-key is bound to its field in one place. A new field needs a member, a row in that table and
 * a line in VisitProperties.
 */
#include "platform/model/QuorinProcessVariablesModel.hpp"

#include "core/Exceptions.hpp"

namespace Varnok::Pelagon::Model {

const SubKeyDecoders<QuorinProcessVariablesModel>& QuorinProcessVariablesModel::Decoders() {
    using M = QuorinProcessVariablesModel;
    using S = QuorinProcessVariablesSubKey;
    // Built on the first call and shared by all models; the language makes this initialisation run
    // once even when several threads call together.
    static const auto table = [] {
        SubKeyDecoders<M> t(PelagonLocalKey::QuorinProcessVariables);
        // Field takes the encoding from the member, whereas the event counter names uint16_t
        // because its member has 32 bits and the device sends two bytes.
        t.Field(S::ChannelID, &M::ChannelID)
            .Field(S::LegallyRelevantLockState, &M::LegallyRelevantLockState)
            .Field(S::LegallyRelevantLatchState, &M::LegallyRelevantLatchState)
            .FieldAs<uint16_t>(S::LegallyRelevantRuntimeEventCounter, &M::LegallyRelevantRuntimeEventCounter)
            .Field(S::LegallyRelevantNominal32bitCrcApplication, &M::LegallyRelevantNominal32bitCrcApplication)
            .Field(S::LegallyRelevantRuntime32bitCrcApplication, &M::LegallyRelevantRuntime32bitCrcApplication)
            .Field(S::LegallyRelevantNominal32bitCrcStatic, &M::LegallyRelevantNominal32bitCrcStatic)
            .Field(S::LegallyRelevantRuntime32bitCrcStatic, &M::LegallyRelevantRuntime32bitCrcStatic);
        return t;
    }();
    return table;
}

QuorinProcessVariablesModel::QuorinProcessVariablesModel(const PelagonParameterList& entries) : PelagonData(Key) {
    Decoders().Decode(entries, *this);
    // Set even when the list is empty, so a valid model may still have fields without a value;
    // test each optional before use.
    SetIsValid(true);
}

void QuorinProcessVariablesModel::ProcessParameter(const ParameterPtr& parameter) {
    if (!parameter) return;
    // Mapping comes before the valid flag, so a decoder that throws does not mark the model valid
    // here.
    Decoders().Map(parameter.get(), *this);
    SetIsValid(true);
    PelagonData::ProcessParameter(parameter);
}

// The process variables guard the legally relevant firmware: the device
// reports them and nothing may write them, so both program paths refuse.
bool QuorinProcessVariablesModel::AppendProgramBuilder(PelagonPacketBuilder&, Options) {
    // Thrown before the builder is touched, so a packet under construction gains no partial entry.
    throw NotSupportedException("The Quorin process variables are read-only and cannot be programmed.");
}

bool QuorinProcessVariablesModel::AppendPreprogramReadBuilder(PelagonPacketBuilder&, Options) {
    throw NotSupportedException("The Quorin process variables are read-only and cannot be programmed.");
}

void QuorinProcessVariablesModel::VisitProperties(const PropertyVisitor& visit) const {
    PelagonData::VisitProperties(visit);
    visit("ChannelID", ToProperty(ChannelID));
    visit("LegallyRelevantLockState", ToProperty(LegallyRelevantLockState));
    visit("LegallyRelevantLatchState", ToProperty(LegallyRelevantLatchState));
    visit("LegallyRelevantRuntimeEventCounter", ToProperty(LegallyRelevantRuntimeEventCounter));
    visit("LegallyRelevantNominal32bitCrcApplication", ToProperty(LegallyRelevantNominal32bitCrcApplication));
    visit("LegallyRelevantRuntime32bitCrcApplication", ToProperty(LegallyRelevantRuntime32bitCrcApplication));
    visit("LegallyRelevantNominal32bitCrcStatic", ToProperty(LegallyRelevantNominal32bitCrcStatic));
    visit("LegallyRelevantRuntime32bitCrcStatic", ToProperty(LegallyRelevantRuntime32bitCrcStatic));
    // Derived from the latch state: 1 gives true, while any other number or no latch state at all
    // gives false.
    visit("IsMid", ToProperty(IsMid()));
}

}  // namespace Varnok::Pelagon::Model
