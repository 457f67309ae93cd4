// Standard Base64 (RFC 4648 alphabet, '=' padding, no line breaks) for the keys and values the
// settings store writes, so neither is kept in plain text.
#pragma once

#include <cstddef>
#include <string>

// Every 3 bytes become 4 characters; a last group of 1 or 2 bytes gives 2 or 3 characters and "=="
// or "=".
std::string peluSaveData(const unsigned char* bytes, size_t length);

// Takes characters up to the end, the first '=' or the first character outside the alphabet, and
// ignores the rest. A trailing group of 2 or 3 characters gives 1 or 2 bytes, a lone one nothing.
std::string peluParseData(const std::string& text);
