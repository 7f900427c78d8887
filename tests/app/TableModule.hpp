#pragma once
// A module made from its row of the module table, as the host makes it, with
// its methods called by name as the front end calls them.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "app/MethodBinding.hpp"
#include "app/ModuleTable.hpp"
#include "app/ReactPackageProvider.hpp"
#include "app/host/ModuleBuilder.hpp"
#include "core/Exceptions.hpp"

namespace Varnok::Ostrel::Testing {

class TableModule final : public Host::ModuleBuilder {
public:
    TableModule(std::string_view name, Modules::ModuleServices& services, ReactPackageProvider::Options options) {
        const ReactPackageProvider package(services, std::move(options));
        object = Row(name).Create(*this, Row(name), package);
    }
    // The methods of the row against a module made by the test.
    template <class C>
    TableModule(std::string_view name, C& module) {
        AddTableMethods(*this, Row(name), module);
    }

    void AddMethod(std::string_view name, MethodReturnType, Host::MethodWrapper wrapper) override {
        methods[std::string(name)] = std::move(wrapper);
    }
    void AddInitializer(Host::Initializer) override {}

    bool Offers(const std::string& method) const { return methods.contains(method); }
    // The method with no arguments, or with the one text given.
    void Call(const std::string& method, Host::PromisePtr promise,
              std::optional<std::string> text = std::nullopt) const {
        Host::Arguments args;
        if (text) args.push_back({std::move(text), 0});
        methods.at(method)(args, std::move(promise));
    }
    template <class M>
    M& As() const {
        return *static_cast<M*>(object.get());
    }

    static const ModuleSpec& Row(std::string_view name) {
        const ModuleSpec* row = FindModuleSpec(name);
        if (row == nullptr) throw InvalidOperationException("no such module");
        return *row;
    }

    std::shared_ptr<void> object;
    std::map<std::string, Host::MethodWrapper> methods;
};

}  // namespace Varnok::Ostrel::Testing
