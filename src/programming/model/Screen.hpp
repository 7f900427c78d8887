#pragma once
// One display screen of an electronic meter as the programming model keeps it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Varnok::Ostrel::Domain::Model::Pelagon {

class Screen {
public:
    Screen() = default;
    Screen(std::uint8_t id, std::string name) : Id(id), Name(std::move(name)) {}
    Screen(std::uint8_t id, std::int32_t order, std::string name) : Id(id), Order(order), Name(std::move(name)) {}
    // The catalogue's screen of that name (its id and order; id 0 and order 0
    // for a name the catalogue lacks), shown or not.
    Screen(std::string_view name, bool enabled);
    // Takes Id, Order, Name and Enabled: a copy never carries the longer label.
    Screen(const Screen& screen) { Copy(screen); }
    Screen& operator=(const Screen&) = delete;

    // Id, Order, Name and Enabled of the other; DisplayName stays.
    void Copy(const Screen& screen);

    std::uint8_t Id = 0;
    // The position in the catalogue; the screen table is written in this order.
    std::int32_t Order = 0;
    std::string Name;
    std::optional<std::string> DisplayName;
    bool Enabled = false;
};

}  // namespace Varnok::Ostrel::Domain::Model::Pelagon
