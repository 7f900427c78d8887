#pragma once
// The program's display title, from the title recorded in a program module's
// metadata. Works on any module description that lists its title attributes.
#include <concepts>
#include <cstddef>
#include <ranges>
#include <string>
#include <string_view>

namespace Varnok::AssemblyExtensions {

inline constexpr std::string_view DefaultTitle = "Varnok Application";

template <class Module>
concept TitledModule = requires(const Module& module) {
    { module.TitleAttributes() } -> std::ranges::input_range;
    requires std::convertible_to<std::ranges::range_reference_t<decltype(module.TitleAttributes())>, std::string_view>;
};

// The module's first title; "Varnok Application" when the module is absent
// or its first title is missing or empty.
template <TitledModule Module>
std::string GetTitle(const Module* executingAssembly) {
    if (executingAssembly == nullptr) return std::string(DefaultTitle);
    const auto& titles = executingAssembly->TitleAttributes();
    auto first = std::ranges::begin(titles);
    if (first == std::ranges::end(titles)) return std::string(DefaultTitle);
    const std::string_view title = *first;
    return title.empty() ? std::string(DefaultTitle) : std::string(title);
}

inline std::string GetTitle(std::nullptr_t) { return std::string(DefaultTitle); }

}  // namespace Varnok::AssemblyExtensions
