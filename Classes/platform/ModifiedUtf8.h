// Text handed to Java's string constructor from C strings must be "modified UTF-8": characters
// outside the Basic Multilingual Plane as two encoded surrogates, and NUL as the pair C0 80.
#pragma once

#include <string>

namespace platform {

// Standard UTF-8 in, modified UTF-8 out. Malformed bytes become U+FFFD, so Java never sees them.
std::string toModifiedUtf8(const std::string& utf8);

}  // namespace platform
