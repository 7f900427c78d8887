/*
 * Fills the response in steps: the product code, then any forced readings, then the mapped values.
 * Success is set last, so an exception on the way leaves it unset here.
 */
#include "commands/read/pelagon/PelagonRead.hpp"

#include <memory>
#include <optional>

#include "commands/read/IrForceReadCommand.hpp"
#include "platform/model/IdentityModels.hpp"
#include "programming/mapping/PelagonMapLookup.hpp"

namespace Varnok::Ostrel::Commands {

void ReadPelagonDevice(Pelagon::IPacketSession& session, std::uint32_t productCode, ViewModel::ReadResponse& response,
                       const CommandEnvironment& environment) {
    const auto model = std::make_shared<Pelagon::Model::ProductCodeModel>(productCode);
    response.AddValue(model);
    // Runs before the mapped read and includes the settling pause, so the mapped requests follow
    // the forced read.
    if (model->IsTeskar()) response.AddValues(IrForceReadCommand::PelagonForceRead(session, environment.GetClock()));

    // A command given its own time counts clocks and valve movements from it.
    std::optional<Mapping::PelagonMapLookup> ownTime;
    // Declared outside the condition so that the reference below stays valid through the mapped
    // read.
    if (environment.Time) ownTime.emplace(*environment.Time);
    const auto& lookup = ownTime ? *ownTime : Mapping::PelagonMapLookup::Instance();
    lookup.MappedRead(session, productCode, response, Mapping::PelagonMapLookup::ReadTypes::Initial);
    response.Status = ViewModel::ResponseStatus::Success;
}

}  // namespace Varnok::Ostrel::Commands
