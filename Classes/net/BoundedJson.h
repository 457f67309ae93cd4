// JSON from outside (server answers, graph answers, the cache file), read without recursion and within
// the limits of engine/base/input_limits.h: a text longer than its reader's byte limit, or nested deeper
// than kMaxJsonDepth, is refused before it can cost memory or stack. Whatever is accepted is at most
// kMaxJsonDepth deep, so walking the document afterwards (lookups, writers, destructors) stays shallow.
#pragma once

#include <cstddef>
#include <string>

#include <rapidjson/document.h>

#include "engine/base/input_limits.h"

namespace boundedjson {

enum class Outcome {
    kParsed,
    kSyntaxError,  // not JSON; `error` says why
    kTooLong,      // longer than the reader's byte limit
    kTooDeep,      // arrays and objects nested deeper than kMaxJsonDepth
};

struct Result {
    Outcome outcome = Outcome::kParsed;
    rapidjson::ParseErrorCode error = rapidjson::kParseErrorNone;
    std::size_t length = 0;    // of the text
    std::size_t maxBytes = 0;  // the limit it was read under

    bool ok() const { return outcome == Outcome::kParsed; }
    bool pastLimit() const { return outcome == Outcome::kTooLong || outcome == Outcome::kTooDeep; }
    // For a limit: which one, and its value. For a syntax error: rapidjson's text ("Invalid value.").
    std::string reason() const;
};

// Parses text[0, length) into `doc`, which should be new; a refused text leaves it null.
Result parse(rapidjson::Document& doc, const char* text, std::size_t length, std::size_t maxBytes);
// The same checks without building a document (memory in proportion to the depth only).
Result check(const char* text, std::size_t length, std::size_t maxBytes);

}  // namespace boundedjson
