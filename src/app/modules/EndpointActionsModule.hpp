#pragma once
// "EndpointActionsModule": the two long endpoint operations over the
// infrared head, activation and a forced network session. Each step's status
// goes to the front end as an event while the command runs, its log is a new
// file in the download folder, and the answer sums the outcome up.
#include <functional>
#include <memory>
#include <string>

#include "app/host/ModuleBuilder.hpp"
#include "app/modules/ModuleServices.hpp"
#include "commands/async/MultiStepIrCommand.hpp"
#include "commands/wakeup/IComms.hpp"
#include "core/services/ISettingsProvider.hpp"
#include "transport/CommConfiguration.hpp"

namespace Varnok::Ostrel::Modules {

class EndpointActionsModule {
public:
    // How long each status report holds the operation back.
    static constexpr Services::Milliseconds StatusHold{100};

    // Opens the infrared head's channel ("DI-140" when it cannot be opened).
    using ChannelOpener = std::function<Commands::ChannelPtr(const Communication::CommConfiguration& config)>;

    struct Options {
        // The operation logs; none: new files of the download folder.
        Commands::LoggerFactory Logs;
        // None: a serial channel on the configured port.
        ChannelOpener Channels;
        // The library settings the commands read.
        std::shared_ptr<Varnok::Services::ISettingsProvider> LibrarySettings;
    };

    EndpointActionsModule(ModuleServices& services, Options options);

    Host::EventRaiser RaiseEndpointActivationStatus;
    Host::EventRaiser RaiseForceRfStatus;

    // Fake-data names "EndpointActivation" and "ForceRf"; then on the pool.
    void EndpointActivation(std::shared_ptr<ReactPromise> promise);
    void ForceRf(std::shared_ptr<ReactPromise> promise);

    // Fills the module's event properties when the host starts it.
    void AddEvents(Host::ModuleBuilder& builder);

private:
    template <class C>
    std::string Run(bool checkPort, const Host::EventRaiser& raise, bool activation);

    ModuleServices& services_;
    Options options_;
};

}  // namespace Varnok::Ostrel::Modules
