/*
 * Holds a preamble and transmit mode pair that is filled from a stream or by hand.
 */
#pragma once
#include <cstdint>

#include "core/io/Stream.hpp"
#include "endpoint/zel/model/ZelEnumerations.hpp"

namespace Varnok::Communication::Teskar::Zel::Model {

// Preamble type byte, transmit mode byte.
class TransmitModeData {
public:
    TransmitModeData() = default;
    explicit TransmitModeData(IO::Stream& stream);

    // The Model:: prefix is needed because each field has the same name as its type.
    Model::PreambleType PreambleType = Model::PreambleType::Short;
    Model::TransmitMode TransmitMode = Model::TransmitMode::Narrowband;

    void WriteTo(IO::Stream& stream) const;
};

}  // namespace Varnok::Communication::Teskar::Zel::Model
