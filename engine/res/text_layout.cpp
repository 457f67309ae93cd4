// Bitmap-font text layout: UTF-8 to glyph quads, with kerning, wrapping and line alignment.
#include <algorithm>

#include "engine/res/bmfont.h"

namespace engine {
namespace {

// Reads the next valid code point from text at i (advancing i); false at the end. Invalid sequences
// yield nothing (skipped like unknown characters).
bool nextCodepoint(const std::string& text, size_t& i, uint32_t& out) {
    size_t n = text.size();
    while (i < n) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        // The lead byte tells how many continuation bytes follow: 110xxxxx one, 1110xxxx two,
        // 11110xxx three. A stray continuation byte such as 0x80 fits no pattern and gives -1.
        int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        // i + extra is the index of the sequence's last byte, so a sequence cut off by the end of
        // the text is skipped instead of read past the end.
        if (extra < 0 || i + size_t(extra) >= n) {
            ++i;
            continue;
        }
        uint32_t code = extra == 0 ? c : extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            unsigned char cc = static_cast<unsigned char>(text[i + size_t(k)]);
            if ((cc >> 6) != 2) {
                ok = false;
                break;
            }
            // Each continuation byte adds six bits: for C3 A9 the lead leaves 3, and 3 * 64 + 0x29
            // gives 0xE9.
            code = (code << 6) | (cc & 0x3F);
        }
        if (!ok) {
            // Only the lead byte is dropped, so a good character straight after a broken one
            // survives: C3 41 still yields "A".
            ++i;
            continue;
        }
        i += size_t(extra) + 1;
        static const uint32_t kMin[4] = {0, 0x80, 0x800, 0x10000};
        // Overlong forms, surrogates and values above the Unicode range are dropped whole, since i
        // has already moved past them. C0 80 decodes to 0, below the 0x80 minimum for two bytes.
        if (code < kMin[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) continue;
        out = code;
        return true;
    }
    return false;
}

std::vector<uint32_t> decodeUtf8(const std::string& text) {
    std::vector<uint32_t> out;
    out.reserve(text.size());
    size_t i = 0;
    for (uint32_t code; nextCodepoint(text, i, code);) out.push_back(code);
    return out;
}

// Pen position and rightmost edge of a line as glyphs are appended.
struct LineMeasure {
    // Held as a pointer, not a reference, so that wrap can assign one measure to another.
    const BMFontConfiguration* font;
    float pen = 0, right = 0;
    const BMFontConfiguration::Glyph* prev = nullptr;

    explicit LineMeasure(const BMFontConfiguration& f) : font(&f) {}
    // Returns the glyph's pen position (after kerning) before it advances.
    float add(const BMFontConfiguration::Glyph& g) {
        if (prev) pen += float(font->kerning(uint32_t(prev->id), uint32_t(g.id)));
        float at = pen;
        // A glyph's picture may reach beyond its advance. With xoffset 1, width 10 and xadvance 9
        // at pen 0, right is 11 and pen is 9, so width() gives 11.
        if (g.width > 0) right = std::max(right, at + float(g.xoffset + g.width));
        pen += float(g.xadvance);
        prev = &g;
        return at;
    }
    float width() const { return std::max(pen, right); }
};

using Line = std::vector<const BMFontConfiguration::Glyph*>;

float measure(const BMFontConfiguration& font, const Line& line) {
    LineMeasure m(font);
    for (const auto* g : line) m.add(*g);
    return m.width();
}

// Greedy wrapping: break at the last space of the line, or before the glyph that overflows.
void wrap(const BMFontConfiguration& font, const Line& paragraph, float maxWidth, std::vector<Line>& lines) {
    Line current;
    LineMeasure m(font);
    for (size_t i = 0; i < paragraph.size();) {
        const auto* g = paragraph[i];
        // The glyph is tried on a copy, so one that overflows leaves the measure of the current
        // line unchanged.
        LineMeasure trial = m;
        trial.add(*g);
        // An empty line takes any glyph, even one wider than maxWidth; without this the loop would
        // retry the same glyph forever.
        if (current.empty() || trial.width() <= maxWidth) {
            current.push_back(g);
            m = trial;
            ++i;
            continue;
        }
        if (g->id == ' ') {  // the break falls on this space: it is dropped
            lines.push_back(current);
            current.clear();
            m = LineMeasure(font);
            ++i;
            continue;
        }
        size_t space = current.size();
        // The search stops at index 1: breaking at a space in index 0 would put out an empty line.
        for (size_t k = current.size(); k-- > 1;) {
            if (current[k]->id == ' ') {
                space = k;
                break;
            }
        }
        if (space < current.size()) {
            // If "d" overflows after "ab c", the space is at index 2: "ab" goes out, "c" starts
            // the next line, and "d" is tried again because i has not moved.
            lines.emplace_back(current.begin(), current.begin() + long(space));
            Line rest(current.begin() + long(space) + 1, current.end());
            current.swap(rest);
        } else {
            lines.push_back(current);
            current.clear();
        }
        // The carried glyphs are measured afresh from pen 0, which also drops kerning against the
        // glyph before the break.
        m = LineMeasure(font);
        for (const auto* kept : current) m.add(*kept);
    }
    // Pushed even when empty, so a blank paragraph still takes up one line of height.
    lines.push_back(current);
}

}  // namespace

std::vector<GlyphQuad> BMFontConfiguration::layoutText(const std::string& utf8, TextHAlignment align,
                                                       float maxLineWidth, Size* outSize) const {
    std::vector<GlyphQuad> quads;
    if (utf8.empty()) {
        if (outSize) *outSize = Size();
        return quads;
    }

    std::vector<Line> lines;
    Line paragraph;
    for (uint32_t code : decodeUtf8(utf8)) {
        if (code == '\n') {
            if (maxLineWidth > 0)
                wrap(*this, paragraph, maxLineWidth, lines);
            else
                lines.push_back(paragraph);
            paragraph.clear();
            continue;
        }
        // A character without a glyph leaves no gap, and its neighbours are kerned as if they were
        // adjacent.
        if (const Glyph* g = glyph(code)) paragraph.push_back(g);
    }
    // The last paragraph has no newline to close it, so "a\n" gives two lines, the second one
    // empty.
    if (maxLineWidth > 0)
        wrap(*this, paragraph, maxLineWidth, lines);
    else
        lines.push_back(paragraph);

    std::vector<float> widths;
    widths.reserve(lines.size());
    float boxWidth = 0;
    for (const Line& line : lines) {
        widths.push_back(measure(*this, line));
        boxWidth = std::max(boxWidth, widths.back());
    }
    if (maxLineWidth > 0) boxWidth = maxLineWidth;
    float boxHeight = float(lines.size()) * float(lineHeight);

    for (size_t li = 0; li < lines.size(); ++li) {
        float slack = boxWidth - widths[li];
        float startX = align == TextHAlignment::CENTER ? slack / 2 : align == TextHAlignment::RIGHT ? slack : 0;
        // y runs upwards, so the first line has the highest top: two lines of height 20 have tops
        // at 40 and 20. A glyph with yoffset 3 and height 12 on the first then has its bottom at
        // 25.
        float top = boxHeight - float(li) * float(lineHeight);
        LineMeasure m(*this);
        for (const Glyph* g : lines[li]) {
            float pen = m.add(*g);
            // Tested after add, so a space draws nothing but still moves the pen.
            if (g->width <= 0 || g->height <= 0) continue;
            GlyphQuad quad;
            quad.codepoint = uint32_t(g->id);
            quad.source = Rect(float(g->x), float(g->y), float(g->width), float(g->height));
            quad.dest = Rect(startX + pen + float(g->xoffset), top - float(g->yoffset) - float(g->height),
                             float(g->width), float(g->height));
            quads.push_back(quad);
        }
    }
    if (outSize) *outSize = Size(boxWidth, boxHeight);
    return quads;
}

void BMFontConfiguration::layoutTextInto(const std::string& utf8, TextHAlignment align, float maxLineWidth,
                                         std::vector<GlyphQuad>& out, Size* outSize) const {
    // Wrapping or a newline can give several lines, which need all widths known before any quad is
    // placed.
    if (maxLineWidth > 0 || utf8.find('\n') != std::string::npos) {
        out = layoutText(utf8, align, maxLineWidth, outSize);
        return;
    }
    // One line in a box as wide as itself: every alignment starts at 0, and the quads go straight
    // into out, whose capacity is kept from one text to the next.
    out.clear();
    if (utf8.empty()) {
        if (outSize) *outSize = Size();
        return;
    }
    out.reserve(std::max<size_t>(utf8.size(), 16));
    float top = float(lineHeight);
    LineMeasure m(*this);
    size_t i = 0;
    // Decoding, skipping and quad arithmetic have to stay in step with layoutText, or the same
    // text would shift between the two paths.
    for (uint32_t code; nextCodepoint(utf8, i, code);) {
        const Glyph* g = glyph(code);
        if (!g) continue;
        float pen = m.add(*g);
        if (g->width <= 0 || g->height <= 0) continue;
        GlyphQuad quad;
        quad.codepoint = uint32_t(g->id);
        quad.source = Rect(float(g->x), float(g->y), float(g->width), float(g->height));
        quad.dest = Rect(pen + float(g->xoffset), top - float(g->yoffset) - float(g->height), float(g->width),
                         float(g->height));
        out.push_back(quad);
    }
    if (outSize) *outSize = Size(m.width(), top);
}

std::vector<GlyphQuad> layoutText(const BMFontConfiguration* font, const std::string& utf8, TextHAlignment align,
                                  float maxLineWidth, Size* outSize) {
    // A null font gives the same result as an empty text: no quads and a default size.
    if (!font) {
        if (outSize) *outSize = Size();
        return {};
    }
    return font->layoutText(utf8, align, maxLineWidth, outSize);
}

}  // namespace engine
