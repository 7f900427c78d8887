/*
 * Holds the table of native modules and builds each module object from its row.
 * ReactPackageProvider::CreatePackage walks the table and registers each row's factory by name;
 * when the host runs a factory, it makes the module from the package's services and options and
 * passes it to Bound, which attaches the row's methods and, where the class has them, its events.
 * The two lookups by name serve callers that need a method's kind or argument types without a
 * module object, such as CallLine of the command line. The table is built on first use, does not
 * change afterwards, and hands out references and pointers to its rows.
 */
#include "app/ModuleTable.hpp"

#include "app/MethodBinding.hpp"
#include "app/ReactPackageProvider.hpp"
#include "app/modules/ComPortModule.hpp"
#include "app/modules/DeviceCommandModule.hpp"
#include "app/modules/DeviceModule.hpp"
#include "app/modules/EndpointActionsModule.hpp"
#include "app/modules/FileSystemModule.hpp"
#include "app/modules/IrCommunicationDeviceModule.hpp"
#include "app/modules/ProgrammingModule.hpp"
#include "app/modules/QuickReadModule.hpp"
#include "app/modules/ReactConnector.hpp"
#include "app/modules/SettingsModule.hpp"
#include "app/modules/TestActionModule.hpp"
#include "app/modules/TestModule.hpp"

namespace Varnok::Ostrel {

namespace {

using namespace Modules;
using Host::ModuleBuilder;
using Package = ReactPackageProvider;

// A row of this kind is answered: Bridge::HandleRequest makes a promise for it, and RunCalls waits
// for the answer.
constexpr auto P = MethodReturnType::Promise;
// A row of this kind gets no promise from the bridge, and RunCalls goes on to the next step
// without waiting. In the table only removeListeners and addListener use it; a method with a
// result would lose that result.
constexpr auto V = MethodReturnType::Void;
constexpr auto Text = ArgumentType::Text;
// CallLine reads this type to decide how a command line word is sent: 3 given to removeListeners
// goes as a number, while a Text parameter would get the same word as text.
constexpr auto Integer = ArgumentType::Integer;
constexpr auto OnAsk = ChannelUse::OnAsk;

// Registers the row's methods, and the module's events, against the module made for it.
template <class M>
std::shared_ptr<void> Bound(ModuleBuilder& b, const ModuleSpec& row, std::shared_ptr<M> module) {
    // The module is still passed as its own type here. The bindings in the row name the class
    // whose object they work on, so M has to be the class the row's Bind entries were made for.
    AddTableMethods(b, row, *module);
    // Decided at compile time for each M: for a class without an AddEvents that accepts the
    // builder, nothing is compiled here. A misspelt AddEvents would therefore be passed over
    // without an error.
    if constexpr (requires { module->AddEvents(b); }) module->AddEvents(b);
    // The pointer loses its type on return but keeps the deleter made for M, so the object is
    // still destroyed as an M when its last owner lets go.
    return module;
}

// The modules made from the host's services alone.
template <class M>
std::shared_ptr<void> Create(ModuleBuilder& b, const ModuleSpec& row, const Package& p) {
    // M needs a constructor that takes the services alone; a module that also needs one of the
    // package's options has a factory of its own below.
    return Bound(b, row, std::make_shared<M>(p.Services()));
}
std::shared_ptr<void> CreateQuickRead(ModuleBuilder& b, const ModuleSpec& row, const Package& p) {
    // An empty radio channel maker is passed on as it is; falling back to another kind of channel
    // is left to the module.
    return Bound(b, row, std::make_shared<QuickReadModule>(p.Services(), p.ModuleOptions().RadioChannels));
}
std::shared_ptr<void> CreateSettings(ModuleBuilder& b, const ModuleSpec& row, const Package& p) {
    // Hands over the pool and nothing else of the package. The rows of this module are also the
    // ones bound with BindQueued instead of Bind.
    return Bound(b, row, std::make_shared<SettingsModule>(p.Services().Pool));
}
std::shared_ptr<void> CreateComPort(ModuleBuilder& b, const ModuleSpec& row, const Package& p) {
    // The enumerator is not null here, because the ReactPackageProvider constructor fills it in
    // when the options have none. CreateConnector hands out the same object, so both modules ask
    // one enumerator.
    return Bound(b, row, std::make_shared<ComPortModule>(p.Services(), p.ModuleOptions().SerialDevices));
}
// The modules whose device commands are bound from their rows.
template <class M>
std::shared_ptr<void> CreateWithCommands(ModuleBuilder& b, const ModuleSpec& row, const Package& p) {
    // Each call of DeviceCommands builds a new context, though the clock and library settings it
    // points to are shared. One class can stand behind several rows: DeviceCommandModule serves
    // OperatingModeModule, MiscMeterModule and AlarmsModule, each with its own object and told
    // apart by the methods in its row.
    return Bound(b, row, std::make_shared<M>(p.Services(), p.DeviceCommands()));
}
std::shared_ptr<void> CreateConnector(ModuleBuilder& b, const ModuleSpec& row, const Package& p) {
    // Starts from the defaults of Platform and replaces only the serial devices, so a member added
    // to Platform keeps its default until it is set here.
    ReactConnector::Platform platform;
    platform.SerialDevices = p.ModuleOptions().SerialDevices;
    return Bound(b, row, std::make_shared<ReactConnector>(p.Services(), p.DeviceCommands(), std::move(platform)));
}
std::shared_ptr<void> CreateEndpointActions(ModuleBuilder& b, const ModuleSpec& row, const Package& p) {
    const auto& given = p.ModuleOptions();
    EndpointActionsModule::Options options{given.OperationLogs, nullptr, given.LibrarySettings};
    // Without a channel maker the option is not assigned at all. A lambda wrapped around an empty
    // maker would test as set and fail only when called.
    if (given.Channels) {
        // The maker is captured by value, so the lambda does not refer back to the package's
        // options.
        options.Channels = [channels = given.Channels](const Communication::CommConfiguration& c) {
            // The maker works in two steps: called with a configuration it returns a function, and
            // calling that function gives the channel. The option here goes from configuration to
            // channel directly, so both calls are made at once.
            return channels(c)();
        };
    }
    return Bound(b, row, std::make_shared<EndpointActionsModule>(p.Services(), std::move(options)));
}

}  // namespace

// The first call builds the table, with other threads made to wait by the rules for local statics,
// and later calls return the same one. Rows stay at their addresses until the program exits, which
// CreatePackage relies on when it keeps a pointer to each row.
const std::vector<ModuleSpec>& NativeModuleTable() {
    // Shared by the listener rows of TestActionModule, TestModule and EndpointActionsModule;
    // QuickReadModule binds members of its own instead. Both shared bindings must stand before the
    // table, which copies them.
    static const auto hook = ListenerHook();
    // One binding can serve many actions because Add is handed the MethodSpec it registers:
    // closeValve and openValve use the same value and differ in their Operation, CloseValve
    // against OpenValve. The extractData row has a separate binding since it also passes
    // DataLogArguments.
    static const auto action = BindCommand<ReactConnector, OnAsk, AnswerForm::Host>();
    // A row holds the module name, factory, methods and events; a method holds its JavaScript
    // name, kind, arguments, operation and binding. The two names of a method need not match:
    // readDevice goes with Read, and testResponse with UpdateParameters. The position of a row
    // decides when its module is registered.
    static const std::vector<ModuleSpec> table{
        {"QuickReadModule",
         CreateQuickRead,
         {
             {"quickRead", P, {}, "QuickRead", Bind<&QuickReadModule::QuickRead>()},
             {"clearBuffer", P, {}, "ClearBuffer", Bind<&QuickReadModule::ClearBuffer>()},
             {"startZel", P, {}, "StartZel", Bind<&QuickReadModule::StartZel>()},
             {"stopZel", P, {}, "StopZel", Bind<&QuickReadModule::StopZel>()},
             {"startVor", P, {}, "StartVor", Bind<&QuickReadModule::StartVor>()},
             {"stopVor", P, {}, "Stopvor", Bind<&QuickReadModule::Stopvor>()},
             {"quickReadDetails", P, {{"json", Text}}, "QuickReadDetails", Bind<&QuickReadModule::QuickReadDetails>()},
             {"dataExtraction", P, {{"json", Text}}, "DataExtraction", Bind<&QuickReadModule::DataExtraction>()},
             {"removeListeners", V, {{"count", Integer}}, "RemoveListeners", Bind<&QuickReadModule::RemoveListeners>()},
             {"addListener", V, {{"eventName", Text}}, "", Bind<&QuickReadModule::AddListener>()},
         },
         {"quickReadUpdate", "quickReadDetailsUpdate"}},
        {"SettingsModule",
         CreateSettings,
         {
             {"getSettings", P, {}, "GetSettings", BindQueued<&SettingsModule::GetSettings>()},
             {"updateSettings", P, {{"json", Text}}, "UpdateSettings", BindQueued<&SettingsModule::UpdateSettings>()},
             {"updateFeatureFlags",
              P,
              {{"json", Text}},
              "UpdateFeatureFlags",
              BindQueued<&SettingsModule::UpdateFeatureFlags>()},
             {"refreshSettings", P, {}, "RefreshSettings", BindQueued<&SettingsModule::RefreshSettings>()},
         },
         {}},
        {"ProgrammingModule",
         CreateWithCommands<ProgrammingModule>,
         {
             {"getProgramData", P, {}, "GetProgramData", BindCommand<ProgrammingModule, OnAsk>()},
             {"setProgramData",
              P,
              {{"data", Text}},
              "SetProgramData",
              BindCommand<ProgrammingModule, OnAsk, AnswerForm::Save>()},
             {"getBillingUnitsValues",
              P,
              {{"args", Text}},
              "GetBillingUnitsValues",
              Bind<&ProgrammingModule::GetBillingUnitsValues>()},
             {"getMeter420Properties",
              P,
              {{"args", Text}},
              "GetMeter420Properties",
              Bind<&ProgrammingModule::GetMeter420Properties>()},
             {"getMeterPulsesProperties",
              P,
              {{"args", Text}},
              "GetMeterPulsesProperties",
              Bind<&ProgrammingModule::GetMeterPulsesProperties>()},
             {"getMeterPulseWidthProperties",
              P,
              {{"args", Text}},
              "GetMeterPulseWidthProperties",
              Bind<&ProgrammingModule::GetMeterPulseWidthProperties>()},
             {"getMeterPulseWidthMax",
              P,
              {{"args", Text}},
              "GetMeterPulseWidthMax",
              Bind<&ProgrammingModule::GetMeterPulseWidthMax>()},
         },
         {}},
        {"TestActionModule",
         Create<TestActionModule>,
         {
             {"testUserStorageUnique",
              P,
              {{"data", Text}},
              "TestUserStorageUnique",
              Bind<&TestActionModule::TestUserStorageUnique>()},
             {"testAction", P, {}, "TestAction", Bind<&TestActionModule::TestAction>()},
             {"testResponse", P, {{"args", Text}}, "UpdateParameters", Bind<&TestActionModule::UpdateParameters>()},
             {"removeListeners", V, {{"count", Integer}}, "", hook},
             {"addListener", V, {{"eventName", Text}}, "", hook},
         },
         {"testActionStatus"}},
        {"ComPortModule",
         CreateComPort,
         {
             {"getPorts", P, {}, "GetPorts", Bind<&ComPortModule::GetPorts>()},
         },
         {}},
        {"IrCommunicationDeviceModule",
         Create<IrCommunicationDeviceModule>,
         {
             {"writeConfiguration",
              P,
              {{"json", Text}},
              "WriteConfiguration",
              Bind<&IrCommunicationDeviceModule::WriteConfiguration>()},
         },
         {}},
        {"FileSystemModule",
         Create<FileSystemModule>,
         {
             {"readFile", P, {{"name", Text}}, "ReadFile", Bind<&FileSystemModule::ReadFile>()},
             {"writeFile", P, {{"name", Text}, {"contents", Text}}, "WriteFile", Bind<&FileSystemModule::WriteFile>()},
             {"getFileList", P, {}, "GetFileList", Bind<&FileSystemModule::GetFileList>()},
             {"getExternalStorageDirectory",
              P,
              {},
              "GetExternalStorageDirectory",
              Bind<&FileSystemModule::GetExternalStorageDirectory>()},
         },
         {}},
        // A device action is offered when this build has a command for its operation.
        {"ReactConnector",
         CreateConnector,
         {
             {"pickDownloadDirectory", P, {}, "PickDownloadDirectory", Bind<&ReactConnector::PickDownloadDirectory>()},
             {"downloadData",
              P,
              {{"name", Text}, {"data", Text}},
              "DownloadData",
              Bind<&ReactConnector::DownloadData>()},
             {"log", P, {{"message", Text}}, "Log", Bind<&ReactConnector::Log>()},
             {"getSupportInfo", P, {}, "GetSupportInfo", Bind<&ReactConnector::GetSupportInfo>()},
             {"copyToClipboard", P, {{"data", Text}}, "CopyToClipboard", Bind<&ReactConnector::CopyToClipboard>()},
             {"checkForUpdates", P, {}, "CheckForUpdates", Bind<&ReactConnector::CheckForUpdates>()},
             {"getStoreInfo", P, {}, "GetStoreInfo", Bind<&ReactConnector::GetStoreInfo>()},
             {"browseFiles", P, {}, "BrowseFiles", Bind<&ReactConnector::BrowseFiles>()},
             {"readDevice", P, {}, "Read", action},
             {"cancel", P, {}, "Cancel", Bind<&ReactConnector::Cancel>()},
             {"closeValve", P, {}, "CloseValve", action},
             {"partialValve", P, {}, "PartialValve", action},
             {"openValve", P, {}, "OpenValve", action},
             {"rehomeValve", P, {}, "ReHomeValve", action},
             {"storageModeValve", P, {}, "StorageModeValve", action},
             {"extractData",
              P,
              {{"parameters", Text}},
              "ExtractData",
              BindCommand<ReactConnector, OnAsk, AnswerForm::Host, &ReactConnector::DataLogArguments>()},
             {"forceRead", P, {{"parameters", Text}}, "ForceRead", action},
             {"clockSync", P, {{"parameters", Text}}, "ClockSync", action},
             {"deviceReset", P, {}, "DeviceReset", action},
             {"highPower", P, {}, "HighPower", action},
         },
         {}},
        {"OperatingModeModule",
         CreateWithCommands<DeviceCommandModule>,
         {
             {"operatingModeStart", P, {}, "OperatingModeStart", BindCommand<DeviceCommandModule>()},
             {"operatingModeStop", P, {}, "OperatingModeStop", BindCommand<DeviceCommandModule>()},
             {"operatingModePause", P, {}, "OperatingModePause", BindCommand<DeviceCommandModule>()},
             {"operatingModeActivate", P, {}, "OperatingModeActivate", BindCommand<DeviceCommandModule>()},
             {"operatingModeHibernate", P, {}, "OperatingModeHibernate", BindCommand<DeviceCommandModule>()},
             {"operatingModeTestMode", P, {}, "OperatingModeTestMode", BindCommand<DeviceCommandModule>()},
         },
         {}},
        {"TestModule",
         Create<TestModule>,
         {
             {"getVars", P, {}, "GetVars", Bind<&TestModule::GetVars>()},
             {"getVarsWithDelay", P, {}, "GetVarsWithDelay", Bind<&TestModule::GetVarsWithDelay>()},
             {"getVarsThrows", P, {}, "GetVarsThrows", Bind<&TestModule::GetVarsThrows>()},
             {"removeListeners", V, {{"count", Integer}}, "", hook},
             {"addListener", V, {{"eventName", Text}}, "", hook},
         },
         {}},
        {"MiscMeterModule",
         CreateWithCommands<DeviceCommandModule>,
         {
             {"zeroTotalizer", P, {}, "ZeroTotalizer", BindCommand<DeviceCommandModule>()},
         },
         {}},
        {"EndpointActionsModule",
         CreateEndpointActions,
         {
             {"endpointActivation", P, {}, "EndpointActivation", Bind<&EndpointActionsModule::EndpointActivation>()},
             {"forceRf", P, {}, "ForceRf", Bind<&EndpointActionsModule::ForceRf>()},
             {"removeListeners", V, {{"count", Integer}}, "", hook},
             {"addListener", V, {{"eventName", Text}}, "", hook},
         },
         {"endpointActivationStatus", "forceRfStatus"}},
        {"DeviceModule",
         Create<DeviceModule>,
         {
             {"getDeviceList", P, {}, "GetDeviceList", Bind<&DeviceModule::GetDeviceList>()},
         },
         {}},
        {"AlarmsModule",
         CreateWithCommands<DeviceCommandModule>,
         {
             {"clearAlarms", P, {{"data", Text}}, "ClearAlarms", BindCommand<DeviceCommandModule>()},
             {"getActiveAlarms", P, {}, "GetActiveAlarms", BindCommand<DeviceCommandModule>()},
         },
         {}},
    };
    return table;
}

// Compares whole names including case, so getports does not find getPorts, and returns null when
// nothing matches. A hit shows that the table has the row, not that this build offers the method,
// since a binding may leave it out. The pointer leads into this row's own vector and is good only
// as long as the row.
const MethodSpec* ModuleSpec::FindMethod(std::string_view name) const {
    for (const auto& method : Methods) {
        if (method.Name == name) return &method;
    }
    return nullptr;
}

// Returns the first row with exactly this name, or null, so a second row with the same name would
// never be found here. Callers must test for null before they go on to FindMethod.
const ModuleSpec* FindModuleSpec(std::string_view name) {
    for (const auto& module : NativeModuleTable()) {
        if (module.Name == name) return &module;
    }
    return nullptr;
}

}  // namespace Varnok::Ostrel
