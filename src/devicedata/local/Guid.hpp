#pragma once
// Fresh names for temporary files.
#include <string>

namespace Varnok::Devices::Local {

// A random (version 4) GUID in its 36-character form, from the platform's random source.
std::string NewGuidText();

}  // namespace Varnok::Devices::Local
