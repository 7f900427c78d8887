#pragma once
// A device's answers to a command key: accepted or refused, or deferred with
// the key to poll and how long to wait.
#include <cstdint>
#include <optional>

#include "platform/model/IdentityModels.hpp"

namespace Varnok::Pelagon::Model {

class KeyAcknowledgeModel : public PelagonData {
public:
    static constexpr const PelagonCoreKey& Key = PelagonCoreKey::KeyAcknowledge;
    PELAGON_MODEL_CONSTRUCTORS(KeyAcknowledgeModel)

    std::optional<uint16_t> CommandKey;
    std::optional<uint16_t> KeyStatus;

    bool Success() const { return KeyStatus == 0; }
    bool UnsupportedKey() const { return KeyStatus == 0xFF00; }

    void VisitProperties(const PropertyVisitor& visit) const override;

protected:
    // Only the first record; a parameter of another key changes nothing.
    void ProcessParameter(const ParameterPtr& parameter) override;
};

class DeferredAcknowledgeModel : public PelagonData {
public:
    static constexpr const PelagonCoreKey& Key = PelagonCoreKey::DeferredAcknowledge;
    PELAGON_MODEL_CONSTRUCTORS(DeferredAcknowledgeModel)

    std::optional<uint16_t> CommandKey;
    std::optional<uint16_t> PollKey;
    std::optional<uint16_t> DoneNoShorter;
    std::optional<uint16_t> DoneNoLonger;

    void VisitProperties(const PropertyVisitor& visit) const override;

protected:
    void ProcessParameter(const ParameterPtr& parameter) override;
};

}  // namespace Varnok::Pelagon::Model
