#pragma once
// The platform's default text of a floating-point number, in the invariant
// culture: the shortest digits that read back to the value, laid out plain
// from 0.0001 up to below 1E+15 and as "d.dddE+XX" outside that, "-0" for a
// negative zero, and "NaN", "Infinity", "-Infinity". Every answer, log entry
// and message that shows a number through the default format shows this text.
#include <string>

namespace Varnok::Text {

std::string NumberText(double value);
// The single-precision value's own shortest digits ("0.1", not "0.100000001490116").
std::string NumberText(float value);

}  // namespace Varnok::Text
