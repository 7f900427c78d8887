#pragma once
// The view model's envelope behind a mapper's read response, for the view
// factories that read the envelope whole.
#include "domain/mapping/PelagonParameterMapper.hpp"
#include "viewmodel/response/ReactResponse.hpp"

namespace Varnok::Ostrel::Mapping {

// Null for a response of another kind: what needs the envelope is then left out.
inline const ViewModel::ReactResponse* EnvelopeOf(const IReadResponse& response) {
    return dynamic_cast<const ViewModel::ReactResponse*>(&response);
}

}  // namespace Varnok::Ostrel::Mapping
