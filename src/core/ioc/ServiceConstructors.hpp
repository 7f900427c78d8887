#pragma once
// The constructors the container wires for library services whose own
// headers do not declare them.
#include "core/ioc/TypeKey.hpp"
#include "core/services/CompositeLog.hpp"
#include "core/services/FileLogAppender.hpp"

namespace Varnok::IocContainer {

template <>
struct ConstructorsOf<Services::CompositeLog> {
    static constexpr auto Get() {
        return Constructors(Ctor<List<Services::ILogAppender>, Services::ISettingsProvider>{{"appenders", "settings"}});
    }
};

template <>
struct ConstructorsOf<Services::FileLogAppender> {
    static constexpr auto Get() {
        return Constructors(Ctor<Services::ILogFormatter, Services::ISettingsProvider>{{"formatter", "settings"}});
    }
};

}  // namespace Varnok::IocContainer
