/*
 * Turns a floating-point value into text by reducing fmt's output to bare significant digits and a
 * decimal exponent, then laying these out again. Both overloads share one template, so a float
 * keeps its own type and its own shortest digits.
 */
#include "core/text/NumberText.hpp"

#include <cmath>
#include <cstdlib>

#include <fmt/format.h>

namespace Varnok::Text {

namespace {

template <class F>
std::string Layout(F value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    // signbit also sees the sign of negative zero, which a comparison with 0 would miss.
    const std::string sign = std::signbit(value) ? "-" : "";
    // fmt gives the shortest digits; only their layout is the platform's own.
    const std::string text = fmt::format("{}", std::fabs(value));
    const auto e = text.find('e');
    const std::string body = e == std::string::npos ? text : text.substr(0, e);
    const int exp10 = e == std::string::npos ? 0 : std::stoi(text.substr(e + 1));
    const auto dot = body.find('.');
    const std::string whole = dot == std::string::npos ? body : body.substr(0, dot);
    std::string digits = whole + (dot == std::string::npos ? std::string() : body.substr(dot + 1));
    const auto first = digits.find_first_not_of('0');
    // Zero leaves here, because the trimming below needs a nonzero digit to stop at.
    if (first == std::string::npos) return sign + "0";
    // This is the power of ten of the first significant digit: "0.00123" gives 1 + 0 - 3 - 1 = -3.
    const int exponent = static_cast<int>(whole.size()) + exp10 - static_cast<int>(first) - 1;
    digits.erase(0, first);
    while (digits.back() == '0') digits.pop_back();

    if (exponent >= 15 || exponent < -4) {
        std::string out = sign + digits.substr(0, 1);
        if (digits.size() > 1) out += "." + digits.substr(1);
        return out + fmt::format("E{}{:02}", exponent < 0 ? '-' : '+', std::abs(exponent));
    }
    // With exponent -3 and digits "123", two zeros are put in, giving "0.00123".
    if (exponent < 0) return sign + "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    // `point` is how many digits stand before the decimal point: 1500 has digits "15" and `point`
    // 4, so two zeros are appended.
    const auto point = static_cast<std::size_t>(exponent + 1);
    if (digits.size() <= point) return sign + digits + std::string(point - digits.size(), '0');
    return sign + digits.substr(0, point) + "." + digits.substr(point);
}

}  // namespace

std::string NumberText(double value) { return Layout(value); }
std::string NumberText(float value) { return Layout(value); }

}  // namespace Varnok::Text
