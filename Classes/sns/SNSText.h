// Text helpers of the leaderboard client: the clean-up of user names from the server (invalid UTF-8
// dropped), cutting a name to a byte limit at a character boundary, and form encoding of values.
#pragma once

#include <cstddef>
#include <string>

namespace snstext {

// Walks a NUL-terminated text. Returns 0 and leaves *where null when every sequence is a plain byte,
// a two- or a three-byte sequence; otherwise stops at the first fault, sets *where to "start" (a
// follower byte where a lead is expected, or a lead of four or more bytes) or "continuation" (a lead
// without its followers, the end of the text included) and returns the offending byte (0 for the end).
int checkUtfBytes(const char* text, const char** where);

// Drops, in place, every byte that is not part of a complete sequence (leads 0xC0-0xFD with 1 to 5
// followers 0x80-0xBF); *length is updated and a NUL written after the kept bytes.
void filter_none_utf8_chars(char* text, int* length);

// dst = src when checkUtfBytes finds nothing, else the filtered text. A null src gives "".
void convertUtf8(std::string& dst, const char* src);

// The longest prefix of at most maxBytes bytes that does not split a multi-byte sequence.
std::string cutAtCharBoundary(const std::string& text, size_t maxBytes);

// Form encoding of one value: letters, digits and "-_.~" as they are, a space as "+", every other byte
// as "%XX".
std::string formEncode(const std::string& text);

}  // namespace snstext
