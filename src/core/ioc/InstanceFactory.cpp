/*
 * Keeps the builders of each service type and the values supplied to a resolution. Looking up a
 * type in the model creates its entry, whose initial default picks an automatic builder on first
 * use and stores it back in the entry. Mutexes cover only the stored state: builders and the
 * missing-argument function run after the lock is released, because they may resolve further
 * services.
 */
#include "core/ioc/InstanceFactory.hpp"

#include <cstdint>
#include <random>

#include <fmt/format.h>

namespace Varnok::IocContainer {

// One generator per thread, so drawing a name needs no lock.
std::string UniqueName() {
    thread_local std::mt19937_64 random{std::random_device{}()};
    std::uint64_t high = random();
    std::uint64_t low = random();
    // Bits 12 to 15 become 4: low bits ABCD turn into 4BCD, printed as the third group.
    high = (high & ~0xF000ULL) | 0x4000ULL;                       // version 4
    low = (low & 0x3FFFFFFFFFFFFFFFULL) | 0x8000000000000000ULL;  // RFC 4122 variant
    return fmt::format("{:08x}-{:04x}-{:04x}-{:04x}-{:012x}", high >> 32, (high >> 16) & 0xFFFF, high & 0xFFFF,
                       low >> 48, low & 0xFFFFFFFFFFFFULL);
}

std::shared_ptr<InstanceFactory> InstanceFactory::Create(TypeKey type) {
    std::shared_ptr<InstanceFactory> entry(new InstanceFactory(type));
    // The default builder refers back to its entry weakly, so the two do not keep each other
    // alive.
    entry->default_ = std::make_shared<DefaultInstanceBuilder>(entry);
    return entry;
}

std::shared_ptr<InstanceFactory> InstanceFactory::Copy(const InstanceFactory& other) {
    std::shared_ptr<InstanceFactory> entry(new InstanceFactory(other.type_));
    std::lock_guard lock(other.mutex_);
    entry->default_ = other.default_;
    // Builders are shared, not cloned, so a singleton kept inside one serves both entries.
    for (const auto& [name, builder] : other.builders_) entry->builders_.Set(name, builder);
    return entry;
}

std::shared_ptr<IInstanceBuilder> InstanceFactory::Default() const {
    std::lock_guard lock(mutex_);
    return default_;
}

void InstanceFactory::SetDefault(std::shared_ptr<IInstanceBuilder> builder) {
    std::lock_guard lock(mutex_);
    default_ = std::move(builder);
}

void InstanceFactory::Set(const std::string& name, std::shared_ptr<IInstanceBuilder> builder) {
    std::lock_guard lock(mutex_);
    builders_.Set(name, std::move(builder));
}

std::shared_ptr<IInstanceBuilder> InstanceFactory::Find(const std::string& name) const {
    std::lock_guard lock(mutex_);
    // The on-missing function runs under this lock and must not call back into the same entry.
    if (!builders_.ContainsKey(name)) return nullptr;
    return builders_[name];
}

std::vector<std::shared_ptr<IInstanceBuilder>> InstanceFactory::Builders() const {
    std::lock_guard lock(mutex_);
    return {builders_.Values().begin(), builders_.Values().end()};
}

void InstanceFactory::SetOnMissing(OnMissingFunction onMissing) {
    std::lock_guard lock(mutex_);
    builders_.OnMissing = std::move(onMissing);
}

ContainerModel::ContainerModel() : Cache([](const TypeKey& type) { return InstanceFactory::Create(type); }) {}

DefaultInstanceBuilder::DefaultInstanceBuilder(const std::shared_ptr<InstanceFactory>& instanceFactory)
    : instanceFactory_(instanceFactory), type_(instanceFactory->Type()) {}

std::any DefaultInstanceBuilder::Build(BuildContext& context) {
    std::shared_ptr<IInstanceBuilder> builder;
    {
        std::lock_guard lock(mutex_);
        if (!cachedBuilder_) {
            cachedBuilder_ = type_.MakeAutomaticBuilder();
            // A fresh name keeps the automatic builder from replacing a registered one.
            if (auto entry = instanceFactory_.lock()) entry->Set(UniqueName(), cachedBuilder_);
        }
        builder = cachedBuilder_;
    }
    return builder->Build(context);
}

std::any ArgumentsFactory::Get(const std::string& name) {
    {
        std::lock_guard lock(mutex_);
        if (values_.ContainsStoredKey(name)) return values_[name];
        if (default_.has_value()) return default_;
    }
    // The result is not stored, so asking again for the same name calls the function again.
    return missing_(name);
}

void ArgumentsFactory::Set(const std::string& name, std::any value) {
    std::lock_guard lock(mutex_);
    values_.Set(name, std::move(value));
}

void ArgumentsFactory::SetDefault(std::any value) {
    std::lock_guard lock(mutex_);
    default_ = std::move(value);
}

}  // namespace Varnok::IocContainer
