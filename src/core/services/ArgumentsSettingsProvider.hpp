#pragma once
// Command-line words as settings ("-name=value", "--name:value",
// "/name value", "--flag"), and a wrapper that records every option a
// console task asks for, with its default and help text, for a help page.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/ConsoleTaskHelp.hpp"
#include "core/services/ISettingsProvider.hpp"

namespace Varnok::Services {

// Option names are kept in lower case and found in any case; the first
// value given for an option wins; an option without a value is "true".
class ArgumentsSettingsProvider final : public ISettingsProvider {
public:
    explicit ArgumentsSettingsProvider(const std::vector<std::string>& args, std::int32_t startIndex = 0);

    std::int32_t Length() const { return static_cast<std::int32_t>(raw_.size()); }

    // The word at a position from the start index; the empty text past the
    // end. A negative index fails with an argument-out-of-range error.
    std::optional<std::string> Get(std::int32_t index) override;
    std::string Get(std::int32_t index, std::string_view defaultValue) override;
    std::optional<std::string> Get(std::string_view key) override;
    // The value, or defaultValue when it is missing or empty.
    std::string Get(std::string_view key, std::string_view defaultValue) override;
    std::vector<Setting> Settings() override;

    // A word cut by the option splitter into at most three parts.
    static std::vector<std::string> Split(std::string_view word);

private:
    std::map<std::string, std::string> parameters_;
    std::vector<std::string> raw_;
};

class IArgumentsProvider {
public:
    virtual ~IArgumentsProvider() = default;
    virtual std::shared_ptr<ISettingsProvider> Provider() const = 0;
    virtual std::string Get(std::string_view key) = 0;
    virtual std::string Get(std::string_view key, std::string_view defaultValue) = 0;
    virtual std::string Get(std::string_view key, std::string_view defaultValue, std::string_view help) = 0;
    virtual std::string GenerateHelpText() const = 0;
};

class ArgumentsHelpProvider final : public IArgumentsProvider {
public:
    struct HelpTextEntry {
        std::string Name;
        std::string DefaultValue;
        std::string HelpText;
    };

    explicit ArgumentsHelpProvider(std::shared_ptr<ISettingsProvider> settings);
    // `type` is the console task's own help, when it has one.
    ArgumentsHelpProvider(std::optional<ConsoleTaskHelp> type, std::shared_ptr<ISettingsProvider> settings);

    std::shared_ptr<ISettingsProvider> Provider() const override { return settings_; }
    // A missing option gives the empty text (or the default).
    std::string Get(std::string_view key) override;
    std::string Get(std::string_view key, std::string_view defaultValue) override;
    std::string Get(std::string_view key, std::string_view defaultValue, std::string_view help) override;
    std::string GenerateHelpText() const override;

    const std::vector<HelpTextEntry>& Help() const { return help_; }

private:
    std::shared_ptr<ISettingsProvider> settings_;
    std::vector<HelpTextEntry> help_;
    std::optional<ConsoleTaskHelp> type_;
};

}  // namespace Varnok::Services
