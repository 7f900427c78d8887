/*
 * Builds a display screen from the catalogue entry of its name and copies screens without their
 * longer label.
 */
#include "programming/model/Screen.hpp"

#include "programming/model/KavloProgrammingModel.hpp"

namespace Varnok::Ostrel::Domain::Model::Pelagon {

Screen::Screen(std::string_view name, bool enabled) {
    const std::string key(name);
    if (const auto& byName = KavloProgrammingModel::ScreenLookupByName(); byName.ContainsKey(key)) Copy(*byName[key]);
    // Name and Enabled are set after Copy, which would otherwise overwrite the caller's choice
    // with the catalogue's.
    Name = key;
    Enabled = enabled;
}

void Screen::Copy(const Screen& screen) {
    Id = screen.Id;
    Order = screen.Order;
    Name = screen.Name;
    Enabled = screen.Enabled;
}

}  // namespace Varnok::Ostrel::Domain::Model::Pelagon
