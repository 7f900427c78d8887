#pragma once
// The Teskar endpoint of the newer platform on the programming screen: its
// access point region, meter mode, reading and dial count are read into the
// screen, taken from the edited screen into the programming model, and
// written in one packet whose every key must be acknowledged.
#include "programming/endpoint/IProgrammer.hpp"
#include "programming/endpoint/ParserMappings.hpp"

namespace Varnok::Ostrel::Domain::Programmers {

class TeskarProgrammer : public IProgrammer {
public:
    // The endpoint items' ids to their parsers: access point name, current
    // reading, meter mode, dial count.
    static const ParserMappings& ParserMapper();

    // The product code is not used. ActionNotSupported for hardware that is
    // refused or unknown.
    void Read(Varnok::Pelagon::IPacketSession& session, std::uint32_t productCode,
              ViewModel::GetProgramDataResponse& response) override;
    // An item with an id is applied by its parser; a value that is no number
    // where one is needed is a FormatException.
    void Parse(const JsonElement& element, ProgrammingModel& model) override;
    // Only the items whose "ParameterType" is "Endpoint".
    void Parse(std::span<const JsonElement> elements, ProgrammingModel& model) override;
    // The queued models' keys in one packet; success without a packet when
    // none appends. A key not accepted: "DI-119"; a refused packet: "DI-120".
    void Program(ProgrammingModel& model, Varnok::Pelagon::IPacketSession& session,
                 ViewModel::IrCommandResponse& response) override;
};

}  // namespace Varnok::Ostrel::Domain::Programmers
