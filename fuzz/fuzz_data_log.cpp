// Data-log records are outside input: any run of record values decodes into
// records and an extraction table, or stops with a clear error for a cut
// sub-key entry. Input: one byte choosing the byte order and the dial count,
// then records, each a length byte and that many value bytes.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "core/DateTime.hpp"
#include "core/io/BigEndianStream.hpp"
#include "core/io/LittleEndianStream.hpp"
#include "core/io/MemoryStream.hpp"
#include "domain/datalog/DataExtraction.hpp"
#include "platform/protocol/PelagonKeys.hpp"

using namespace Varnok;
using namespace Varnok::Pelagon;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 8192) return 0;
    const IO::StreamFactory order = (data[0] & 1) ? IO::StreamFactory(IO::BigEndianStream::Create)
                                                  : IO::StreamFactory(IO::LittleEndianStream::Create);
    const int dialCode = data[0] >> 1 & 0x0F;
    const std::optional<int32_t> dials = dialCode == 0 ? std::nullopt : std::optional<int32_t>(dialCode - 2);
    std::vector<std::shared_ptr<PelagonParameter>> parameters;
    for (size_t at = 1; at < size;) {
        const size_t length = std::min<size_t>(data[at], size - at - 1);
        auto parameter = std::make_shared<PelagonParameter>(order);
        parameter->KeyValue = PelagonCoreKey::DataPoint;
        parameter->Length = static_cast<uint16_t>(length);
        if (length > 0)
            parameter->Data =
                order(std::make_shared<IO::MemoryStream>(std::vector<uint8_t>(data + at + 1, data + at + 1 + length)));
        parameters.push_back(std::move(parameter));
        at += 1 + length;
    }
    Pelagon::Model::DataPointList list;
    try {
        list.AddRangeFromParameters(parameters);
    } catch (const ParameterLengthMismatchException&) {
        // a cut sub-key entry is a clear error; the records before it stand
    }
    if (list.size() > parameters.size()) __builtin_trap();
    Ostrel::Domain::Model::DataExtraction extraction;
    extraction.Add(list);
    extraction.CalculateConsumption(900, dials, "1", DateTime(2000, 1, 1, 0, 0, 0, 0, DateTimeKind::Utc));
    if (!list.empty() && extraction.reads.size() >= list.size()) __builtin_trap();
    auto text = extraction.ToJson().dump();
    (void)text;
    return 0;
}
