#pragma once
// The start-up of the application as a record: the bundle, the instance's
// developer switches and the package providers in registration order. The
// window, page and title-bar steps of a desktop application have no place in
// a host on standard input and output.
#include <string>
#include <vector>

namespace Varnok::Ostrel::Host {

struct InstanceSettings {
    bool UseWebDebugger = false;
    bool UseFastRefresh = false;
    bool UseDeveloperSupport = false;
};

struct Startup {
    std::string JavaScriptBundleFile;
    InstanceSettings Settings;
    // The two community packages first, then the system's own provider.
    std::vector<std::string> PackageProviders;

    static Startup Build();
    // One line for the log.
    std::string Describe() const;
};

}  // namespace Varnok::Ostrel::Host
