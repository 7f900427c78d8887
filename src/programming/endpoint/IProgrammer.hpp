#pragma once
// A device's side of the programming screen: it reads the programmable
// settings into the screen, takes the edited items into the programming
// model, and writes the queued changes.
#include <cstdint>
#include <span>

#include <nlohmann/json.hpp>

#include "platform/protocol/IPacketSession.hpp"
#include "programming/model/KavloProgrammingModel.hpp"
#include "viewmodel/response/GetProgramDataResponse.hpp"
#include "viewmodel/response/ResponseKinds.hpp"

namespace Varnok::Ostrel::Domain::Programmers {

class IProgrammer {
public:
    using JsonElement = nlohmann::ordered_json;
    using ProgrammingModel = Varnok::Ostrel::Domain::Model::Pelagon::KavloProgrammingModel;

    virtual ~IProgrammer() = default;

    virtual void Read(Varnok::Pelagon::IPacketSession& session, std::uint32_t productCode,
                      ViewModel::GetProgramDataResponse& response) = 0;
    // One item of the screen's "Data".
    virtual void Parse(const JsonElement& element, ProgrammingModel& model) = 0;
    // The items of the screen's "Data".
    virtual void Parse(std::span<const JsonElement> elements, ProgrammingModel& model) = 0;
    virtual void Program(ProgrammingModel& model, Varnok::Pelagon::IPacketSession& session,
                         ViewModel::IrCommandResponse& response) = 0;
};

}  // namespace Varnok::Ostrel::Domain::Programmers
