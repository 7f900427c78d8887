#pragma once
// The alarm bodies of the newer-platform families, shared by the list and the
// clear command: a Kavlo G2 meter keeps its alarms in its alarm driver, a
// Teskar endpoint in its status word.
#include <cstdint>
#include <exception>
#include <memory>
#include <string>

#include "errors/ForwardErrorException.hpp"
#include "platform/protocol/IPacketSession.hpp"
#include "programming/AlarmDriverModels.hpp"
#include "viewmodel/response/GetProgramDataResponse.hpp"

namespace Varnok::Ostrel::Commands::Alarms {

// The request's JSON failure as "DI-118" with the reason, the failure kept inside.
Domain::Communication::ForwardErrorException JsonParsingException(std::exception_ptr failure, std::string reason);

// Runs the intake and turns its failures into "DI-118": text that is not JSON
// "Invalid JSON Syntax", an item the intake refused "Error processing JSON",
// anything else "Unexpected error".
template <class Intake>
auto ParseRequest(Intake&& intake) -> decltype(intake());

void GetKavloActiveAlarms(Pelagon::IPacketSession& session, ViewModel::GetProgramDataResponse& response);
void GetEndpointActiveAlarms(Pelagon::IPacketSession& session, ViewModel::GetProgramDataResponse& response);

// code: the site's action confirmation code, read before anything is sent.
void KavloClearAlarms(Pelagon::IPacketSession& session,
                      const Domain::Model::Pelagon::Data::AlarmDriverStatusModel& request, uint32_t code);
void EndpointClearAlarms(Pelagon::IPacketSession& session, const std::string& json);

// Sends the clear packet with retries and judges the reply: 0 is success,
// 0xFF00 "DI-135", any other code "DI-104"; a time-out "DI-102", any other
// failure "DI-103".
void SendClear(Pelagon::IPacketSession& session, const Pelagon::PelagonPacketBuilder& packet);

// What failed while parsing, classified (see ParseRequest).
[[noreturn]] void ThrowParseFailure(std::exception_ptr failure);

template <class Intake>
auto ParseRequest(Intake&& intake) -> decltype(intake()) {
    try {
        return intake();
    } catch (...) {
        ThrowParseFailure(std::current_exception());
    }
}

}  // namespace Varnok::Ostrel::Commands::Alarms
