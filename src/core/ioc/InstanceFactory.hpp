#pragma once
// A container's model: per service type, its entry (InstanceFactory) with
// the named builders, the default builder and an optional answer for names
// nobody registered; and the values given to one resolution
// (ArgumentsFactory).
#include <any>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/collections/Cache.hpp"
#include "core/collections/LazyDictionary.hpp"
#include "core/ioc/IContainer.hpp"

namespace Varnok::IocContainer {

// A fresh registration name: the text of a new random version-4 UUID.
std::string UniqueName();

class InstanceFactory {
public:
    using OnMissingFunction = std::function<std::shared_ptr<IInstanceBuilder>(const std::string&)>;

    // An entry whose default is a DefaultInstanceBuilder over it.
    static std::shared_ptr<InstanceFactory> Create(TypeKey type);
    // The same type, default and stored builders (the same objects); not the on-missing answer.
    static std::shared_ptr<InstanceFactory> Copy(const InstanceFactory& other);

    TypeKey Type() const { return type_; }
    std::shared_ptr<IInstanceBuilder> Default() const;
    void SetDefault(std::shared_ptr<IInstanceBuilder> builder);

    void Set(const std::string& name, std::shared_ptr<IInstanceBuilder> builder);
    // The builder stored under the name, else the on-missing answer, else null.
    std::shared_ptr<IInstanceBuilder> Find(const std::string& name) const;
    // The stored builders in registration order.
    std::vector<std::shared_ptr<IInstanceBuilder>> Builders() const;
    void SetOnMissing(OnMissingFunction onMissing);

private:
    explicit InstanceFactory(TypeKey type) : type_(type) {}

    // Resolutions on several threads may store an automatic builder at once.
    mutable std::mutex mutex_;
    TypeKey type_;
    std::shared_ptr<IInstanceBuilder> default_;
    Collections::LazyDictionary<std::string, std::shared_ptr<IInstanceBuilder>> builders_;
};

// Every type key ever looked up gets an entry.
class ContainerModel : public Collections::Cache<TypeKey, std::shared_ptr<InstanceFactory>> {
public:
    ContainerModel();
};

// The builder of an entry that no configuration gave a default: chooses once,
// by the entry's type, a resolver, a list or automatic wiring, and also stores
// its choice among the entry's instances.
class DefaultInstanceBuilder final : public IInstanceBuilder {
public:
    explicit DefaultInstanceBuilder(const std::shared_ptr<InstanceFactory>& instanceFactory);
    std::any Build(BuildContext& context) override;

private:
    std::weak_ptr<InstanceFactory> instanceFactory_;
    TypeKey type_;
    std::mutex mutex_;
    std::shared_ptr<IInstanceBuilder> cachedBuilder_;
};

// The values given to a resolution for one type: by argument name, else
// Default, else what `missing` makes.
class ArgumentsFactory {
public:
    explicit ArgumentsFactory(std::function<std::any(const std::string&)> missing) : missing_(std::move(missing)) {}

    std::any Get(const std::string& name);
    void Set(const std::string& name, std::any value);
    void SetDefault(std::any value);

private:
    std::mutex mutex_;
    Collections::LazyDictionary<std::string, std::any> values_;
    std::any default_;
    std::function<std::any(const std::string&)> missing_;
};

}  // namespace Varnok::IocContainer
