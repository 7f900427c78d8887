/*
 * Collects registration steps as items and later applies them to a model in the order they were
 * added. An expression is itself such an item, so registry classes nest, each with its own list
 * and its own compiling_ flag. Registry classes come from compiled-in lists, by full name or by a
 * scan.
 */
#include "core/ioc/ConfigurationExpression.hpp"

#include "core/Exceptions.hpp"

namespace Varnok::IocContainer {

void ConfigurationExpression::AddItem(std::shared_ptr<ICompilationItem> item) {
    // Adding to items_ while CompileTo loops over it could invalidate the loop's iterators, so a
    // step that records more on the same expression gets this error.
    if (compiling_) throw InvalidOperationException("Collection was modified; enumeration operation may not execute.");
    items_.push_back(std::move(item));
}

ConfigurationExpression& ConfigurationExpression::Registry(std::string_view fullName) {
    return Registry(fullName, ConfigurationRegistry::Core());
}

ConfigurationExpression& ConfigurationExpression::Registry(std::string_view fullName,
                                                           const ConfigurationRegistry& module) {
    if (const ConfigurationClass* found = module.Find(fullName)) AddItem(found->Create());
    return *this;
}

void ConfigurationExpression::ScanForConfiguration(const std::vector<const ConfigurationRegistry*>& modules) {
    // Namespaces must match exactly to be skipped: from "Varnok.IocContainer", a class in "Varnok"
    // or in "Varnok.IocContainer.Sub" is still added.
    const std::string_view own = Namespace();
    for (const ConfigurationRegistry* module : modules) {
        if (module == nullptr) continue;
        for (const ConfigurationClass& type : module->Classes())
            if (type.Namespace() != own) AddItem(type.Create());
    }
}

void ConfigurationExpression::CompileTo(ContainerModel& model) {
    compiling_ = true;
    try {
        for (const auto& item : items_) item->CompileTo(model);
    } catch (...) {
        // Cleared on failure too, so the expression accepts items again; changes made by earlier
        // items stay in the model.
        compiling_ = false;
        throw;
    }
    compiling_ = false;
}

// The result is a view into FullName, valid only while this object lives and its name is
// unchanged. A name without a dot gives an empty namespace.
std::string_view ConfigurationClass::Namespace() const {
    const std::string_view name = FullName;
    const std::size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string_view() : name.substr(0, dot);
}

// Returns a pointer into classes_, valid as long as the registry; among equal names the first
// wins.
const ConfigurationClass* ConfigurationRegistry::Find(std::string_view fullName) const {
    for (const ConfigurationClass& type : classes_)
        if (type.FullName == fullName) return &type;
    return nullptr;
}

}  // namespace Varnok::IocContainer
