#pragma once
// Two providers as one: `values` is asked first and `defaultValues` fills
// whatever it lacks.
#include <memory>

#include "core/services/ISettingsProvider.hpp"

namespace Varnok::Services {

class CoalescedSettingsProvider final : public ISettingsProvider {
public:
    CoalescedSettingsProvider(std::shared_ptr<ISettingsProvider> values,
                              std::shared_ptr<ISettingsProvider> defaultValues);

    // The fallback's answer is handed to `values` as its default; the forms
    // with a default give it when the result is missing or empty.
    std::optional<std::string> Get(std::int32_t index) override;
    std::string Get(std::int32_t index, std::string_view defaultValue) override;
    std::optional<std::string> Get(std::string_view key) override;
    std::string Get(std::string_view key, std::string_view defaultValue) override;
    // Every key of either side once per pairing, `values`' setting winning;
    // keys of `values` first.
    std::vector<Setting> Settings() override;

private:
    std::shared_ptr<ISettingsProvider> values_;
    std::shared_ptr<ISettingsProvider> defaultValues_;
};

}  // namespace Varnok::Services
