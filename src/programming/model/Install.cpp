/*
 * Registers two callbacks under a once flag, so concurrent first callers wait until both are set,
 * and the tables are read when a lookup runs, not here.
 */
#include "programming/model/Install.hpp"

#include <mutex>

#include "platform/model/MeterAttributesModel.hpp"
#include "platform/model/PelagonHelper.hpp"
#include "programming/model/KavloProgrammingModel.hpp"

namespace Varnok::Ostrel::Domain::Model::Pelagon {

void InstallProgrammingModel() {
    static std::once_flag installed;
    std::call_once(installed, [] {
        Varnok::Pelagon::Model::PelagonHelper::SetScreenLookup([](std::uint8_t id) -> std::optional<std::string> {
            const auto& screens = KavloProgrammingModel::ScreenLookupById();
            // An id outside the catalogue gives nullopt, so no absent entry is dereferenced.
            if (!screens.ContainsKey(id)) return std::nullopt;
            return screens[id]->DisplayName;
        });
        Varnok::Pelagon::Model::MeterAttributesModel::SetKnownMeterTypes(
            [](std::uint16_t code) { return PelagonDataModel::KnownMeterTypes()[code]; });
    });
}

}  // namespace Varnok::Ostrel::Domain::Model::Pelagon
