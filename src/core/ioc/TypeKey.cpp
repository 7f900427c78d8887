/*
 * Turns a compiler type name into a short readable one, falling back to the raw name when
 * demangling fails.
 */
#include "core/ioc/TypeKey.hpp"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace Varnok::IocContainer::detail {

std::string ShortTypeName(const std::type_info& type) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                     std::free);
    std::string name = status == 0 && demangled ? demangled.get() : type.name();
    // Namespaces are cut from the outer name only: "std::function<...>" gives "function<...>".
    const std::size_t open = name.find('<');
    // Searches backwards from the first '<', or from the end without one: "A::B<C::D>" becomes
    // "B<C::D>".
    const std::size_t colons = name.rfind("::", open);
    if (colons != std::string::npos) name.erase(0, colons + 2);
    return name;
}

}  // namespace Varnok::IocContainer::detail
