#pragma once
// The state of a Quorin device's legally relevant firmware part under
// QuorinProcessVariables (0x0F03): lock and latch states, an event counter
// and nominal and run-time CRCs. A latched state is a device in MID mode.
#include <cstdint>
#include <optional>
#include <vector>

#include "core/EnumNames.hpp"
#include "core/io/StreamBase.hpp"
#include "platform/model/IdentityModels.hpp"
#include "platform/model/PelagonLocalKey.hpp"
#include "platform/model/SubKeyDecoders.hpp"

namespace Varnok::Pelagon::Model {

class QuorinProcessVariablesModel : public PelagonData {
public:
    VARNOK_CLASS_ENUM(DisplayDecimalCharacter, std::int32_t, DecimalPoint = 0, Comma = 1);

    static constexpr const PelagonLocalKey& Key = PelagonLocalKey::QuorinProcessVariables;
    PELAGON_MODEL_CONSTRUCTORS(QuorinProcessVariablesModel)
    // Already split sub-key entries.
    explicit QuorinProcessVariablesModel(const PelagonParameterList& entries);
    // Binds the key only; the stream is not read.
    explicit QuorinProcessVariablesModel(IO::StreamBase&) : PelagonData(Key) {}

    std::optional<uint8_t> ChannelID;
    std::optional<uint8_t> LegallyRelevantLockState;
    std::optional<uint8_t> LegallyRelevantLatchState;
    // Sent as two bytes.
    std::optional<uint32_t> LegallyRelevantRuntimeEventCounter;
    std::optional<uint32_t> LegallyRelevantNominal32bitCrcApplication;
    std::optional<uint32_t> LegallyRelevantRuntime32bitCrcApplication;
    std::optional<uint32_t> LegallyRelevantNominal32bitCrcStatic;
    std::optional<uint32_t> LegallyRelevantRuntime32bitCrcStatic;

    bool IsMid() const { return LegallyRelevantLatchState.value_or(0) == 1; }

    static const SubKeyDecoders<QuorinProcessVariablesModel>& Decoders();

    // Read only: NotSupportedException.
    bool AppendProgramBuilder(PelagonPacketBuilder& builder, Options options = {}) override;
    bool AppendPreprogramReadBuilder(PelagonPacketBuilder& builder, Options options = {}) override;
    void VisitProperties(const PropertyVisitor& visit) const override;

protected:
    void ProcessParameter(const ParameterPtr& parameter) override;
};

}  // namespace Varnok::Pelagon::Model
