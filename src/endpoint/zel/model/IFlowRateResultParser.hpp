#pragma once

namespace Varnok::Communication::Teskar::Zel {

namespace Model {
class FlowRateResults;
}

// Fills a flow-rate study result from one carrier's reply (infrared or radio).
class IFlowRateResultParser {
public:
    virtual ~IFlowRateResultParser() = default;
    virtual void Parse(Model::FlowRateResults& results) = 0;
};

}  // namespace Varnok::Communication::Teskar::Zel
