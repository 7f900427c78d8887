#pragma once
// The interval history of one endpoint read over the air on request: its
// extended status, the profile interval of its mobile configuration, then the
// history blocks of the days asked for, each request through the running
// listener's link.
#include <cstdint>
#include <memory>

#include <nlohmann/json.hpp>

#include "core/EnumAttributes.hpp"
#include "core/Exceptions.hpp"
#include "endpoint/radio/TransceiverProtocol.hpp"

namespace Varnok::Ostrel::Commands {

// A reply the extraction cannot go on without, in the order they are asked for.
VARNOK_ENUM(DataExtractionGap, std::int32_t, ExtendedStatus = 0, MobileConfiguration = 1, IntervalHistory = 2);

// The endpoint did not give `Gap`: nothing further was asked.
class DataExtractionIncomplete : public Varnok::Exception {
public:
    explicit DataExtractionIncomplete(DataExtractionGap gap);

    DataExtractionGap Gap;
};

struct RadioDataExtraction {
    // The profile interval of the endpoint's mobile configuration.
    uint8_t Interval = 0;
    // The reads of every block in block order, their dates in local time, each
    // written by its record with the status indicator names in camel case.
    nlohmann::ordered_json History = nlohmann::ordered_json::array();

    // DataExtractionIncomplete at the first reply missing; a transceiver that
    // does not take a request raises its error.
    static RadioDataExtraction Read(const std::shared_ptr<Varnok::Communication::Teskar::ITransceiverProtocol>& xcvr,
                                    uint32_t serialNumber, uint8_t days);
};

}  // namespace Varnok::Ostrel::Commands
