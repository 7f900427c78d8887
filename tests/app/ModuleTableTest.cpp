/*
 * Checks the table that lists the native modules, and the code that turns its rows into callable
 * methods. The table is first rendered as text and compared with a golden copy, then its rows are
 * checked for factories and bindings. The binding tests follow one path: Bind makes an entry for a
 * member function, Add checks it against its row and registers a wrapper, and the wrapper is
 * called with unpacked arguments and a promise. Probe and Registered stand at the two ends of that
 * path and record what arrives.
 */
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/MethodBinding.hpp"
#include "app/ModuleTable.hpp"
#include "app/host/ModuleBuilder.hpp"
#include "app/modules/ReactError.hpp"
#include "core/Exceptions.hpp"

using namespace Varnok::Ostrel;

namespace {

// Renders one module as a line: P or V after a method for promise or void, its arguments in
// brackets, and events last with "!". A void method with an integer argument reads
// "removeListeners V(count:int)".
std::string Describe(const ModuleSpec& module) {
    std::string text = std::string(module.Name) + ":";
    for (const auto& method : module.Methods) {
        text += " " + std::string(method.Name) + (method.Kind == MethodReturnType::Promise ? " P" : " V");
        for (const auto& arg : method.Arguments) {
            text += "(" + std::string(arg.Name) + (arg.Type == ArgumentType::Text ? ":text)" : ":int)");
        }
    }
    for (const auto& event : module.Events) text += " !" + std::string(event);
    return text + "\n";
}

}  // namespace

// The lines are joined in table order, so moving a module, method, argument or event fails here
// just as renaming one does. A deliberate change to the table needs the same change in this text
// and in the totals below.
TEST(ModuleTableTest, GoldenTableOfModulesMethodsKindsAndEvents) {
    std::string text;
    for (const auto& module : NativeModuleTable()) text += Describe(module);
    EXPECT_EQ(text,
              "QuickReadModule: quickRead P clearBuffer P startZel P stopZel P startVor P stopVor P quickReadDetails "
              "P(json:text) dataExtraction P(json:text) removeListeners V(count:int) addListener V(eventName:text) "
              "!quickReadUpdate !quickReadDetailsUpdate\n"
              "SettingsModule: getSettings P updateSettings P(json:text) updateFeatureFlags P(json:text) "
              "refreshSettings P\n"
              "ProgrammingModule: getProgramData P setProgramData P(data:text) getBillingUnitsValues P(args:text) "
              "getMeter420Properties P(args:text) getMeterPulsesProperties P(args:text) "
              "getMeterPulseWidthProperties P(args:text) getMeterPulseWidthMax P(args:text)\n"
              "TestActionModule: testUserStorageUnique P(data:text) testAction P testResponse P(args:text) "
              "removeListeners V(count:int) addListener V(eventName:text) !testActionStatus\n"
              "ComPortModule: getPorts P\n"
              "IrCommunicationDeviceModule: writeConfiguration P(json:text)\n"
              "FileSystemModule: readFile P(name:text) writeFile P(name:text)(contents:text) getFileList P "
              "getExternalStorageDirectory P\n"
              "ReactConnector: pickDownloadDirectory P downloadData P(name:text)(data:text) log P(message:text) "
              "getSupportInfo P copyToClipboard P(data:text) checkForUpdates P getStoreInfo P browseFiles P "
              "readDevice P cancel P closeValve P partialValve P openValve P rehomeValve P storageModeValve P "
              "extractData P(parameters:text) forceRead P(parameters:text) clockSync P(parameters:text) "
              "deviceReset P highPower P\n"
              "OperatingModeModule: operatingModeStart P operatingModeStop P operatingModePause P "
              "operatingModeActivate P operatingModeHibernate P operatingModeTestMode P\n"
              "TestModule: getVars P getVarsWithDelay P getVarsThrows P removeListeners V(count:int) "
              "addListener V(eventName:text)\n"
              "MiscMeterModule: zeroTotalizer P\n"
              "EndpointActionsModule: endpointActivation P forceRf P removeListeners V(count:int) "
              "addListener V(eventName:text) !endpointActivationStatus !forceRfStatus\n"
              "DeviceModule: getDeviceList P\n"
              "AlarmsModule: clearAlarms P(data:text) getActiveAlarms P\n");
    std::size_t methods = 0, voids = 0;
    for (const auto& module : NativeModuleTable()) {
        methods += module.Methods.size();
        // The comparison adds 1 for a void method and 0 otherwise. The 8 are removeListeners and
        // addListener in each of four modules.
        for (const auto& m : module.Methods) voids += m.Kind == MethodReturnType::Void;
    }
    EXPECT_EQ(NativeModuleTable().size(), 14u);
    EXPECT_EQ(methods, 71u);
    EXPECT_EQ(voids, 8u);
}

TEST(ModuleTableTest, ArgumentUnpacking) {
    const MethodSpec one{"m", MethodReturnType::Promise, {{"json", ArgumentType::Text}}, "M"};
    const MethodSpec two{"m", MethodReturnType::Promise, {{"a", ArgumentType::Text}, {"b", ArgumentType::Text}}, "M"};
    const MethodSpec integer{"m", MethodReturnType::Void, {{"count", ArgumentType::Integer}}, ""};
    using J = Varnok::Ostrel::Modules::JsValue;

    // An empty list and a null value in place of the list both leave a text argument without a
    // value, which differs from an empty text.
    EXPECT_FALSE(Host::UnpackArguments(J::array(), one)[0].Text);
    EXPECT_FALSE(Host::UnpackArguments(J(), one)[0].Text);
    // Values beyond the row's arguments are ignored.
    EXPECT_EQ(Host::UnpackArguments(J::parse(R"(["x", "extra", 3])"), one)[0].Text, "x");
    // Two arguments are declared and one is given: the result still has two entries, the second
    // without a value.
    const auto pair = Host::UnpackArguments(J::parse(R"(["x"])"), two);
    EXPECT_EQ(pair[0].Text, "x");
    EXPECT_FALSE(pair[1].Text);
    // A missing integer becomes 0, since it has no empty state as a text has.
    EXPECT_EQ(Host::UnpackArguments(J::array(), integer)[0].Integer, 0);
    EXPECT_EQ(Host::UnpackArguments(J::parse("[7, 8]"), integer)[0].Integer, 7);
    // A number too large for 32 bits is held at the largest value: 1e12 gives 2147483647 and does
    // not wrap.
    EXPECT_EQ(Host::UnpackArguments(J::parse("[1e12]"), integer)[0].Integer, 2147483647);
    // A number given for a text arrives as its JSON text.
    EXPECT_EQ(Host::UnpackArguments(J::parse("[12]"), one)[0].Text, "12");
    EXPECT_TRUE(Host::UnpackArguments(J::parse("[1]"), MethodSpec{"m", MethodReturnType::Promise, {}, "M"}).empty());
}

namespace {

// The methods a binding registers, by name.
struct Registered final : Host::ModuleBuilder {
    // Stores the wrapper by name so that a test can call it later. The kind is ignored here, and a
    // repeated name would replace the earlier wrapper.
    void AddMethod(std::string_view name, MethodReturnType, Host::MethodWrapper wrapper) override {
        methods[std::string(name)] = std::move(wrapper);
    }
    void AddInitializer(Host::Initializer) override {}
    std::map<std::string, Host::MethodWrapper> methods;
};

// A module whose members record what they were given.
struct Probe {
    // The parameters differ in form on purpose of coverage: a text by reference, a text by value
    // and a shared promise, while Settle takes its promise by reference. A missing text shows as
    // "-", so it can be told from an empty one.
    void Pair(const std::optional<std::string>& a, std::optional<std::string> b, Host::PromisePtr promise) {
        promise->Resolve(a.value_or("-") + "," + b.value_or("-"));
    }
    void Settle(Modules::ReactPromise& promise) { promise.Resolve("settled"); }
    void Count(std::int32_t count) { counts.push_back(count); }
    std::vector<std::int32_t> counts;
};

// The promise writes into the caller's string, which must outlive it. A rejection is dropped, so
// the string then keeps its earlier value.
Host::PromisePtr Promise(std::string& resolved) {
    return std::make_shared<Modules::ReactPromise>([&resolved](const std::string& value) { resolved = value; },
                                                   [](const Modules::ReactError&) {});
}

}  // namespace

TEST(ModuleTableTest, EveryModuleHasAFactoryAndEveryMethodABinding) {
    for (const auto& module : NativeModuleTable()) {
        SCOPED_TRACE(std::string(module.Name));
        EXPECT_NE(module.Create, nullptr);
        for (const auto& method : module.Methods) {
            SCOPED_TRACE(std::string(method.Name));
            EXPECT_NE(method.Bind.Add, nullptr);
        }
    }
}

// A bound member gets the arguments in the row's order, then its promise.
TEST(ModuleTableTest, ABoundMemberGetsTheRowsArgumentsInOrderThenItsPromise) {
    const MethodSpec pair{"pair",
                          MethodReturnType::Promise,
                          {{"a", ArgumentType::Text}, {"b", ArgumentType::Text}},
                          "Pair",
                          Bind<&Probe::Pair>()};
    const MethodSpec settle{"settle", MethodReturnType::Promise, {}, "Settle", Bind<&Probe::Settle>()};
    const MethodSpec count{
        "count", MethodReturnType::Void, {{"count", ArgumentType::Integer}}, "Count", Bind<&Probe::Count>()};
    Probe probe;
    Registered registered;
    // Add gets the module object as a bare pointer, and the wrappers call through it later, so
    // probe has to outlive registered.
    for (const auto* method : {&pair, &settle, &count}) method->Bind.Add(registered, &probe, *method);

    std::string resolved;
    // Only "x" is given for two texts, so b arrives empty and the member resolves with "x,-".
    registered.methods.at("pair")(Host::UnpackArguments(Modules::JsValue::parse(R"(["x"])"), pair), Promise(resolved));
    EXPECT_EQ(resolved, "x,-");
    registered.methods.at("settle")({}, Promise(resolved));
    EXPECT_EQ(resolved, "settled");
    // A void method is called without a promise. The 7 found in probe shows that the wrapper used
    // this object and not a copy.
    registered.methods.at("count")(Host::UnpackArguments(Modules::JsValue::parse("[7]"), count), nullptr);
    EXPECT_EQ(probe.counts, std::vector<std::int32_t>{7});
}

// Registration fails at once for a member that does not fit its row or a
// module object of another class than the row's members.
TEST(ModuleTableTest, ABindingThatDoesNotFitItsRowOrItsModuleFailsAtRegistration) {
    // In order: one text too few for the member, a void row for a member that takes a promise, a
    // text where the member takes an integer, and a promise row for a member that takes none.
    const std::vector<MethodSpec> misfits{
        {"pair", MethodReturnType::Promise, {{"a", ArgumentType::Text}}, "Pair", Bind<&Probe::Pair>()},
        {"pair",
         MethodReturnType::Void,
         {{"a", ArgumentType::Text}, {"b", ArgumentType::Text}},
         "Pair",
         Bind<&Probe::Pair>()},
        {"count", MethodReturnType::Void, {{"count", ArgumentType::Text}}, "Count", Bind<&Probe::Count>()},
        {"count", MethodReturnType::Promise, {{"count", ArgumentType::Integer}}, "Count", Bind<&Probe::Count>()},
    };
    Probe probe;
    for (const auto& method : misfits) {
        // A new registry for each row, so that an empty map proves this row left nothing behind
        // when it threw.
        Registered registered;
        EXPECT_THROW(method.Bind.Add(registered, &probe, method), Varnok::InvalidOperationException);
        EXPECT_TRUE(registered.methods.empty());
    }
    Registered registered;
    // The rows of DeviceModule bind members of another class, so passing a Probe must throw before
    // the first method is added.
    EXPECT_THROW(AddTableMethods(registered, *FindModuleSpec("DeviceModule"), probe),
                 Varnok::InvalidOperationException);
    EXPECT_TRUE(registered.methods.empty());
}
