#include "app/ModuleTable.hpp"

namespace Varnok::Ostrel {

namespace {

constexpr auto P = MethodReturnType::Promise;
constexpr auto V = MethodReturnType::Void;
constexpr auto Text = ArgumentType::Text;
constexpr auto Integer = ArgumentType::Integer;

}  // namespace

const std::vector<ModuleSpec>& NativeModuleTable() {
    static const std::vector<ModuleSpec> table{
        {"QuickReadModule",
         "QuickReadModule",
         {
             {"quickRead", P, {}, "QuickRead"},
             {"clearBuffer", P, {}, "ClearBuffer"},
             {"startZel", P, {}, "StartZel"},
             {"stopZel", P, {}, "StopZel"},
             {"startVor", P, {}, "StartVor"},
             {"stopVor", P, {}, "Stopvor"},
             {"quickReadDetails", P, {{"json", Text}}, "QuickReadDetails"},
             {"dataExtraction", P, {{"json", Text}}, "DataExtraction"},
             {"removeListeners", V, {{"count", Integer}}, "RemoveListeners"},
             {"addListener", V, {{"eventName", Text}}, ""},
         },
         {"quickReadUpdate", "quickReadDetailsUpdate"}},
        {"SettingsModule",
         "SettingsModule",
         {
             {"getSettings", P, {}, "GetSettings"},
             {"updateSettings", P, {{"json", Text}}, "UpdateSettings"},
             {"updateFeatureFlags", P, {{"json", Text}}, "UpdateFeatureFlags"},
             {"refreshSettings", P, {}, "RefreshSettings"},
         },
         {}},
        {"ProgrammingModule",
         "ProgrammingModule",
         {
             {"getProgramData", P, {}, "GetProgramData"},
             {"setProgramData", P, {{"data", Text}}, "SetProgramData"},
             {"getBillingUnitsValues", P, {{"args", Text}}, "GetBillingUnitsValues"},
             {"getMeter420Properties", P, {{"args", Text}}, "GetMeter420Properties"},
             {"getMeterPulsesProperties", P, {{"args", Text}}, "GetMeterPulsesProperties"},
             {"getMeterPulseWidthProperties", P, {{"args", Text}}, "GetMeterPulseWidthProperties"},
             {"getMeterPulseWidthMax", P, {{"args", Text}}, "GetMeterPulseWidthMax"},
         },
         {}},
        {"TestActionModule",
         "TestActionModule",
         {
             {"testUserStorageUnique", P, {{"data", Text}}, "TestUserStorageUnique"},
             {"testAction", P, {}, "TestAction"},
             {"testResponse", P, {{"args", Text}}, "UpdateParameters"},
             {"removeListeners", V, {{"count", Integer}}, ""},
             {"addListener", V, {{"eventName", Text}}, ""},
         },
         {"testActionStatus"}},
        {"ComPortModule",
         "ComPortModule",
         {
             {"getPorts", P, {}, "GetPorts"},
         },
         {}},
        {"IrCommunicationDeviceModule",
         "IrCommunicationDeviceModule",
         {
             {"writeConfiguration", P, {{"json", Text}}, "WriteConfiguration"},
         },
         {}},
        {"FileSystemModule",
         "FileSystemModule",
         {
             {"readFile", P, {{"name", Text}}, "ReadFile"},
             {"writeFile", P, {{"name", Text}, {"contents", Text}}, "WriteFile"},
             {"getFileList", P, {}, "GetFileList"},
             {"getExternalStorageDirectory", P, {}, "GetExternalStorageDirectory"},
         },
         {}},
        {"ReactConnector",
         "ReactConnector",
         {
             {"pickDownloadDirectory", P, {}, "PickDownloadDirectory"},
             {"downloadData", P, {{"name", Text}, {"data", Text}}, "DownloadData"},
             {"log", P, {{"message", Text}}, "Log"},
             {"getSupportInfo", P, {}, "GetSupportInfo"},
             {"copyToClipboard", P, {{"data", Text}}, "CopyToClipboard"},
             {"checkForUpdates", P, {}, "CheckForUpdates"},
             {"getStoreInfo", P, {}, "GetStoreInfo"},
             {"browseFiles", P, {}, "BrowseFiles"},
             {"readDevice", P, {}, "Read"},
             {"cancel", P, {}, "Cancel"},
             {"closeValve", P, {}, "CloseValve"},
             {"partialValve", P, {}, "PartialValve"},
             {"openValve", P, {}, "OpenValve"},
             {"rehomeValve", P, {}, "ReHomeValve"},
             {"storageModeValve", P, {}, "StorageModeValve"},
             {"extractData", P, {{"parameters", Text}}, "ExtractData"},
             {"forceRead", P, {{"parameters", Text}}, "ForceRead"},
             {"clockSync", P, {{"parameters", Text}}, "ClockSync"},
             {"deviceReset", P, {}, "DeviceReset"},
             {"highPower", P, {}, "HighPower"},
         },
         {}},
        {"OperatingModeModule",
         "OperatingModeModule",
         {
             {"operatingModeStart", P, {}, "OperatingModeStart"},
             {"operatingModeStop", P, {}, "OperatingModeStop"},
             {"operatingModePause", P, {}, "OperatingModePause"},
             {"operatingModeActivate", P, {}, "OperatingModeActivate"},
             {"operatingModeHibernate", P, {}, "OperatingModeHibernate"},
             {"operatingModeTestMode", P, {}, "OperatingModeTestMode"},
         },
         {}},
        {"TestModule",
         "TestModule",
         {
             {"getVars", P, {}, "GetVars"},
             {"getVarsWithDelay", P, {}, "GetVarsWithDelay"},
             {"getVarsThrows", P, {}, "GetVarsThrows"},
             {"removeListeners", V, {{"count", Integer}}, ""},
             {"addListener", V, {{"eventName", Text}}, ""},
         },
         {}},
        {"MiscMeterModule",
         "MiscMeterModule",
         {
             {"zeroTotalizer", P, {}, "ZeroTotalizer"},
         },
         {}},
        {"EndpointActionsModule",
         "EndpointActionsModule",
         {
             {"endpointActivation", P, {}, "EndpointActivation"},
             {"forceRf", P, {}, "ForceRf"},
             {"removeListeners", V, {{"count", Integer}}, ""},
             {"addListener", V, {{"eventName", Text}}, ""},
         },
         {"endpointActivationStatus", "forceRfStatus"}},
        {"DeviceModule",
         "DeviceModule",
         {
             {"getDeviceList", P, {}, "GetDeviceList"},
         },
         {}},
        {"AlarmsModule",
         "AlarmsModule",
         {
             {"clearAlarms", P, {{"data", Text}}, "ClearAlarms"},
             {"getActiveAlarms", P, {}, "GetActiveAlarms"},
         },
         {}},
    };
    return table;
}

const MethodSpec* ModuleSpec::FindMethod(std::string_view name) const {
    for (const auto& method : Methods) {
        if (method.Name == name) return &method;
    }
    return nullptr;
}

const ModuleSpec* FindModuleSpec(std::string_view name) {
    for (const auto& module : NativeModuleTable()) {
        if (module.Name == name) return &module;
    }
    return nullptr;
}

}  // namespace Varnok::Ostrel
