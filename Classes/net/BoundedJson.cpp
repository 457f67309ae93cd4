// The iterative reader with a handler in front of the real one that counts nesting and stops the
// parse one level past the limit.
#include "net/BoundedJson.h"

#include <cstdint>
#include <cstring>

#include <rapidjson/encodedstream.h>
#include <rapidjson/error/en.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

namespace boundedjson {
namespace {

using rapidjson::SizeType;

template <typename Inner>
class DepthLimit {
public:
    explicit DepthLimit(Inner& inner) : inner_(inner) {}
    bool tooDeep() const { return tooDeep_; }

    bool Null() { return inner_.Null(); }
    bool Bool(bool b) { return inner_.Bool(b); }
    bool Int(int i) { return inner_.Int(i); }
    bool Uint(unsigned u) { return inner_.Uint(u); }
    bool Int64(int64_t i) { return inner_.Int64(i); }
    bool Uint64(uint64_t u) { return inner_.Uint64(u); }
    bool Double(double d) { return inner_.Double(d); }
    bool RawNumber(const char* s, SizeType n, bool copy) { return inner_.RawNumber(s, n, copy); }
    bool String(const char* s, SizeType n, bool copy) { return inner_.String(s, n, copy); }
    bool Key(const char* s, SizeType n, bool copy) { return inner_.Key(s, n, copy); }
    bool StartObject() { return enter() && inner_.StartObject(); }
    bool EndObject(SizeType members) {
        --depth_;
        return inner_.EndObject(members);
    }
    bool StartArray() { return enter() && inner_.StartArray(); }
    bool EndArray(SizeType elements) {
        --depth_;
        return inner_.EndArray(elements);
    }

private:
    bool enter() {
        if (depth_ == engine::limits::kMaxJsonDepth) {
            tooDeep_ = true;
            return false;
        }
        ++depth_;
        return true;
    }

    Inner& inner_;
    unsigned depth_ = 0;
    bool tooDeep_ = false;
};

// The input as Document::Parse(text, length) reads it.
using Stream = rapidjson::EncodedInputStream<rapidjson::UTF8<>, rapidjson::MemoryStream>;

template <typename Handler>
Result run(Handler& handler, const char* text, std::size_t length, std::size_t maxBytes) {
    Result result;
    result.length = length;
    result.maxBytes = maxBytes;
    if (length > maxBytes) {
        result.outcome = Outcome::kTooLong;
        return result;
    }
    // rapidjson takes a NUL byte for the end of the text, so "1\0[[[..." would pass as "1": JSON never
    // holds one, and a text with one is refused whole.
    if (length > 0 && std::memchr(text, '\0', length)) {
        result.outcome = Outcome::kSyntaxError;
        result.error = rapidjson::kParseErrorValueInvalid;
        return result;
    }
    rapidjson::MemoryStream bytes(text, length);
    Stream stream(bytes);
    DepthLimit<Handler> limited(handler);
    rapidjson::Reader reader;
    rapidjson::ParseResult parsed = reader.Parse<rapidjson::kParseIterativeFlag>(stream, limited);
    if (limited.tooDeep()) {
        result.outcome = Outcome::kTooDeep;
    } else if (parsed.IsError()) {
        result.outcome = Outcome::kSyntaxError;
        result.error = parsed.Code();
    }
    return result;
}

}  // namespace

std::string Result::reason() const {
    switch (outcome) {
        case Outcome::kParsed:
            return "";
        case Outcome::kSyntaxError:
            return rapidjson::GetParseError_En(error);
        case Outcome::kTooLong:
            return std::to_string(length) + " bytes, over the limit of " + std::to_string(maxBytes);
        case Outcome::kTooDeep:
            return "nested deeper than the limit of " + std::to_string(engine::limits::kMaxJsonDepth) + " levels";
    }
    return "";
}

Result parse(rapidjson::Document& doc, const char* text, std::size_t length, std::size_t maxBytes) {
    Result result;
    // Populate keeps the document null unless the generator succeeds, and frees what a stopped parse
    // had built.
    auto generator = [&](rapidjson::Document& handler) {
        result = run(handler, text, length, maxBytes);
        return result.ok();
    };
    doc.Populate(generator);
    return result;
}

Result check(const char* text, std::size_t length, std::size_t maxBytes) {
    rapidjson::BaseReaderHandler<> ignore;
    return run(ignore, text, length, maxBytes);
}

}  // namespace boundedjson
