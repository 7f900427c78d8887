#pragma once
// The electronic meter is programmed through its programming model, not
// through a programmer: every operation refuses with "DI-135", nothing sent.
#include "programming/endpoint/IProgrammer.hpp"

namespace Varnok::Ostrel::Domain::Programmers {

class KavloProgrammer : public IProgrammer {
public:
    void Read(Varnok::Pelagon::IPacketSession& session, std::uint32_t productCode,
              ViewModel::GetProgramDataResponse& response) override;
    void Parse(const JsonElement& element, ProgrammingModel& model) override;
    void Parse(std::span<const JsonElement> elements, ProgrammingModel& model) override;
    void Program(ProgrammingModel& model, Varnok::Pelagon::IPacketSession& session,
                 ViewModel::IrCommandResponse& response) override;
};

}  // namespace Varnok::Ostrel::Domain::Programmers
