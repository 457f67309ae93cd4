// A recursive-descent XML plist reader: no DTD, no namespaces, only what plist files use.
#include "engine/res/plist.h"

#include <cstdlib>
#include <cstring>

namespace engine {
namespace plist {
namespace {

// Reads plist XML in one forward pass and builds a tree of values, then offers lenient conversions
// for reading that tree. The document step skips the prolog, opens the root and hands each element
// to a recursive value step, which calls itself for the children of dicts and arrays. All steps
// share one byte position and move it past what they consume. The first failure reason is kept
// while the calls unwind, and the top level joins it with the position for the caller.
constexpr int kMaxDepth = 64;  // deeper nesting is refused rather than recursed into

class Reader {
public:
    explicit Reader(const std::string& xml) : s_(xml) {}

    bool document(Value& root, std::string& error) {
        if (!skipProlog()) return fail(error, "bad prolog");
        std::string name;
        bool selfClosing = false;
        // The root may be a <plist> wrapper or a bare value element such as <dict>.
        if (!openTag(name, selfClosing)) return fail(error, "no root element");
        if (name == "plist") {
            if (selfClosing) return fail(error, "empty plist");
            skipMisc();
            if (peekClose()) return fail(error, "empty plist");
            std::string inner;
            if (!openTag(inner, selfClosing) || !value(inner, selfClosing, root, 0)) return fail(error, why_);
            skipMisc();
            if (!closeTag("plist")) return fail(error, "missing </plist>");
        } else if (!value(name, selfClosing, root, 0)) {
            return fail(error, why_);
        }
        return true;
    }

private:
    bool fail(std::string& error, const std::string& why) {
        error = (why.empty() ? std::string("malformed XML") : why) + " near byte " + std::to_string(pos_);
        return false;
    }
    bool bad(const char* why) {
        // Only the first reason is stored, so the innermost cause is not replaced by the calls
        // returning through it.
        if (why_.empty()) why_ = why;
        return false;
    }

    // compare throws if pos_ is beyond the end, so every step must keep pos_ at most s_.size().
    // Near the end a shorter remainder simply does not match.
    bool startsWith(const char* text) const { return s_.compare(pos_, std::strlen(text), text) == 0; }
    void skipSpace() {
        while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\n' || s_[pos_] == '\r'))
            ++pos_;
    }
    // Leaves the position alone when the terminator is absent, so the error names the start of the
    // unclosed part.
    bool skipPast(const char* end) {
        size_t at = s_.find(end, pos_);
        if (at == std::string::npos) return false;
        pos_ = at + std::strlen(end);
        return true;
    }
    // Whitespace, comments and processing instructions.
    bool skipMisc() {
        for (;;) {
            skipSpace();
            if (startsWith("<!--")) {
                if (!skipPast("-->")) return false;
            } else if (startsWith("<?")) {
                if (!skipPast("?>")) return false;
            } else {
                return true;
            }
        }
    }
    bool skipProlog() {
        // Steps over a UTF-8 byte order mark, which would otherwise stand where the first '<' is
        // expected.
        if (startsWith("\xEF\xBB\xBF")) pos_ += 3;
        for (;;) {
            if (!skipMisc()) return false;
            if (startsWith("<!DOCTYPE")) {
                if (!skipPast(">")) return false;
            } else {
                return true;
            }
        }
    }
    bool peekClose() const { return startsWith("</"); }

    // Reads "<name attr...>" or "<name/>"; attributes are ignored.
    bool openTag(std::string& name, bool& selfClosing) {
        skipMisc();
        if (pos_ >= s_.size() || s_[pos_] != '<' || peekClose()) return bad("expected an element");
        ++pos_;
        size_t start = pos_;
        // Stopping at '/' as well as whitespace gives the name "true" for both "<true/>" and
        // "<true />".
        while (pos_ < s_.size() && s_[pos_] != '>' && s_[pos_] != '/' && s_[pos_] != ' ' && s_[pos_] != '\t' &&
               s_[pos_] != '\n' && s_[pos_] != '\r')
            ++pos_;
        name = s_.substr(start, pos_ - start);
        if (name.empty()) return bad("empty element name");
        size_t end = s_.find('>', pos_);
        if (end == std::string::npos) return bad("unterminated element");
        // Judged by the character just before '>', so a slash elsewhere among the attributes does
        // not count.
        selfClosing = end > 0 && s_[end - 1] == '/';
        pos_ = end + 1;
        return true;
    }
    bool closeTag(const char* name) {
        skipMisc();
        std::string expected = std::string("</") + name;
        if (!startsWith(expected.c_str())) return bad("mismatched closing element");
        pos_ += expected.size();
        skipSpace();
        // Allows "</dict >" but also catches longer names: "</keys>" matches "</key" and then
        // fails on the 's'.
        if (pos_ >= s_.size() || s_[pos_] != '>') return bad("bad closing element");
        ++pos_;
        return true;
    }
    // Character data up to the next '<', entities decoded.
    bool text(std::string& out) {
        out.clear();
        while (pos_ < s_.size() && s_[pos_] != '<') {
            char ch = s_[pos_];
            if (ch != '&') {
                out += ch;
                ++pos_;
                continue;
            }
            size_t semi = s_.find(';', pos_);
            // The distance limit keeps a stray '&' from pairing with a far-off ';'. The longest
            // code point form, "&#x10FFFF;", has distance 9 and fits.
            if (semi == std::string::npos || semi - pos_ > 10) return bad("bad entity");
            std::string entity = s_.substr(pos_ + 1, semi - pos_ - 1);
            pos_ = semi + 1;
            if (entity == "amp")
                out += '&';
            else if (entity == "lt")
                out += '<';
            else if (entity == "gt")
                out += '>';
            else if (entity == "quot")
                out += '"';
            else if (entity == "apos")
                out += '\'';
            else if (entity.size() > 1 && entity[0] == '#') {
                // "#x41" skips two characters and reads hexadecimal, "#65" skips one and reads
                // decimal; both give 'A'.
                long code = entity[1] == 'x' ? std::strtol(entity.c_str() + 2, nullptr, 16)
                                             : std::strtol(entity.c_str() + 1, nullptr, 10);
                // strtol returns 0 when it finds no digits, so this also rejects references such
                // as "&#z;".
                if (code <= 0 || code > 0x10FFFF) return bad("bad character reference");
                appendUtf8(out, uint32_t(code));
            } else {
                return bad("unknown entity");
            }
        }
        // Running out of input is an error because a closing tag must still follow.
        return pos_ < s_.size() || bad("unexpected end");
    }
    // The lead byte carries the top bits and each later byte six more: 0x20AC becomes E2 82 AC.
    static void appendUtf8(std::string& out, uint32_t code) {
        if (code < 0x80) {
            out += char(code);
        } else if (code < 0x800) {
            out += char(0xC0 | (code >> 6));
            out += char(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += char(0xE0 | (code >> 12));
            out += char(0x80 | ((code >> 6) & 0x3F));
            out += char(0x80 | (code & 0x3F));
        } else {
            out += char(0xF0 | (code >> 18));
            out += char(0x80 | ((code >> 12) & 0x3F));
            out += char(0x80 | ((code >> 6) & 0x3F));
            out += char(0x80 | (code & 0x3F));
        }
    }

    // A self-closing element yields empty text. A child element inside a scalar fails in closeTag,
    // since text stops at its '<'.
    bool scalar(const std::string& name, bool selfClosing, std::string& out) {
        out.clear();
        if (selfClosing) return true;
        return text(out) && closeTag(name.c_str());
    }

    // The caller has already read the opening tag; this consumes the rest through the closing tag.
    // The root has depth 0, so depth 64 is accepted and 65 refused before recursing further.
    bool value(const std::string& name, bool selfClosing, Value& out, int depth) {
        if (depth > kMaxDepth) return bad("nesting too deep");
        out = Value();
        if (name == "dict") {
            out.type = Value::Type::Dict;
            if (selfClosing) return true;
            for (;;) {
                skipMisc();
                if (peekClose()) return closeTag("dict");
                std::string tag, key;
                bool closed = false;
                if (!openTag(tag, closed)) return false;
                if (tag != "key") return bad("expected <key> in <dict>");
                if (!scalar(tag, closed, key)) return false;
                std::string valueTag;
                if (!openTag(valueTag, closed)) return false;
                Value child;
                if (!value(valueTag, closed, child, depth + 1)) return false;
                // A repeated key replaces the earlier value, so the last one wins.
                out.dict[key] = std::move(child);
            }
        }
        if (name == "array") {
            out.type = Value::Type::Array;
            if (selfClosing) return true;
            for (;;) {
                skipMisc();
                if (peekClose()) return closeTag("array");
                std::string tag;
                bool closed = false;
                if (!openTag(tag, closed)) return false;
                // The element is added first and filled in place. The reference stays valid
                // because the nested call changes only that child, not this array.
                out.array.emplace_back();
                if (!value(tag, closed, out.array.back(), depth + 1)) return false;
            }
        }
        if (name == "true" || name == "false") {
            out.type = Value::Type::Bool;
            out.number = name == "true" ? 1 : 0;
            std::string ignored;
            // Also accepts "<true></true>"; any text inside is read but does not affect the
            // result.
            return scalar(name, selfClosing, ignored);
        }
        // Dates and data stay as their source text; base64 is not decoded here.
        if (name == "string" || name == "date" || name == "data") {
            out.type = Value::Type::String;
            return scalar(name, selfClosing, out.text);
        }
        if (name == "integer" || name == "real") {
            out.type = name == "integer" ? Value::Type::Integer : Value::Type::Real;
            // The source text is kept beside the number so that asString returns "1.50" rather
            // than a reformatted value.
            if (!scalar(name, selfClosing, out.text)) return false;
            char* end = nullptr;
            out.number = std::strtod(out.text.c_str(), &end);
            return true;
        }
        return bad("unknown plist element");
    }

    // A reference, so the XML string must outlive the reader; parse uses the reader only within
    // its own call.
    const std::string& s_;
    size_t pos_ = 0;
    std::string why_;
};

}  // namespace

// The result points into this value's own dict, so it must not be used after that entry is gone.
// Null covers both a missing key and a value that is not a dict.
const Value* Value::find(const std::string& key) const {
    if (type != Type::Dict) return nullptr;
    auto it = dict.find(key);
    return it == dict.end() ? nullptr : &it->second;
}

std::string Value::asString() const {
    switch (type) {
        case Type::String:
            return text;
        case Type::Integer:
        case Type::Real:
            return text;
        case Type::Bool:
            return number != 0 ? "true" : "false";
        default:
            return "";
    }
}

double Value::asNumber(double fallback) const {
    switch (type) {
        case Type::Integer:
        case Type::Real:
        case Type::Bool:
            return number;
        case Type::String: {
            char* end = nullptr;
            double parsed = std::strtod(text.c_str(), &end);
            // An unmoved end pointer means no number was found. "12px" gives 12, while "abc" gives
            // the fallback, which keeps a real 0 distinct from bad text.
            return end != text.c_str() ? parsed : fallback;
        }
        default:
            return fallback;
    }
}

bool Value::asBool() const {
    // Strings match these exact spellings only, so the string "2" is false although the integer 2
    // is true.
    if (type == Type::String) return text == "true" || text == "YES" || text == "1";
    return asNumber(0) != 0;
}

// On failure root may hold the part read so far, so use it only when this returns true.
bool parse(const std::string& xml, Value& root, std::string& error) {
    Reader reader(xml);
    return reader.document(root, error);
}

// Ignores everything between numbers, so "{{1,2},{3,-4}}" gives 1, 2, 3, -4.
std::vector<float> numbersIn(const std::string& text) {
    std::vector<float> numbers;
    const char* p = text.c_str();
    while (*p) {
        // Checking the first character keeps strtod from being tried on letters, so "inf" or "nan"
        // in the text is passed over.
        if ((*p >= '0' && *p <= '9') || *p == '-' || *p == '+' || *p == '.') {
            char* end = nullptr;
            double parsed = std::strtod(p, &end);
            // A lone sign or dot is not a number; strtod then consumes nothing and the loop steps
            // over the character, which keeps it from repeating forever.
            if (end != p) {
                numbers.push_back(float(parsed));
                p = end;
                continue;
            }
        }
        ++p;
    }
    return numbers;
}

}  // namespace plist
}  // namespace engine
