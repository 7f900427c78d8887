/*
 * Fills the start-up record with fixed values and formats it as text.
 */
#include "app/host/Startup.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

namespace Varnok::Ostrel::Host {

Startup Startup::Build() {
    Startup startup;
    startup.JavaScriptBundleFile = "index.windows";
    startup.Settings.UseWebDebugger = false;
    startup.Settings.UseFastRefresh = false;
    startup.Settings.UseDeveloperSupport = false;
    startup.PackageProviders = {"RNScreens", "RNSensitiveInfoCPP", "ReactPackageProvider"};
    return startup;
}

std::string Startup::Describe() const {
    // The switches print as true or false, so a built record starts "bundle index.windows, web
    // debugger false" and ends with the packages joined by commas.
    return fmt::format("bundle {}, web debugger {}, fast refresh {}, developer support {}, packages {}",
                       JavaScriptBundleFile, Settings.UseWebDebugger, Settings.UseFastRefresh,
                       Settings.UseDeveloperSupport, fmt::join(PackageProviders, ", "));
}

}  // namespace Varnok::Ostrel::Host
