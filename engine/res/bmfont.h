// Bitmap fonts in the text .fnt format (info/common/page/chars/char/kerning lines) and the layout of
// a string into glyph quads.
#pragma once

#include "engine/base/ref_ptr.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/base/geometry.h"
#include "engine/base/ref.h"
#include "engine/res/text_alignment.h"

namespace engine {

class Texture2D;

// One glyph to draw: `source` in the page texture (top-left origin, y down, pixels), `dest` inside the
// label's content box (bottom-left origin, y up, points).
struct GlyphQuad {
    Rect source;
    Rect dest;
    uint32_t codepoint = 0;
};

class BMFontConfiguration : public Ref {
public:
    struct Glyph {
        int id = 0, x = 0, y = 0, width = 0, height = 0, xoffset = 0, yoffset = 0, xadvance = 0;
        int page = 0;
    };

    // Loaded once per full path and kept in a cache. Null and one "FONT: ..." log line when the file is
    // missing or unusable (no common line, no char). Malformed lines are skipped with one line per file.
    static BMFontConfiguration* create(const std::string& fntFile);
    // Parses text without touching the cache or the disk; `fntPath` names it in logs and is where the
    // page picture is looked for. Autoreleased, or null like create().
    static BMFontConfiguration* createWithString(const std::string& text, const std::string& fntPath);
    // Tests: drop every cached font.
    static void purgeCachedData();

    ~BMFontConfiguration() override;

    int lineHeight = 0;
    int base = 0;

    // Null for a codepoint the font lacks.
    const Glyph* glyph(uint32_t codepoint) const;
    // Extra advance between two codepoints (0 when no kerning pair).
    int kerning(uint32_t first, uint32_t second) const;
    size_t glyphCount() const { return glyphs_.size(); }
    size_t kerningCount() const { return kernings_.size(); }

    // The page 0 picture, looked up beside the .fnt first, then through the search paths; loaded on
    // first call. Null (after one log line) when missing.
    Texture2D* getTexture();
    const std::string& getPageFile() const { return pageFile_; }
    const std::string& getFntPath() const { return fntPath_; }

    // Lays out UTF-8 text: lines split on '\n'; each glyph is placed at pen + xoffset, yoffset below
    // the line's top, then the pen moves by xadvance; kerning is added between neighbours. Characters
    // the font lacks (and invalid UTF-8) are skipped. With maxLineWidth > 0, lines wrap at spaces (the
    // space at a break is dropped; a word too wide alone breaks inside) and the box is maxLineWidth
    // wide; otherwise the box is as wide as the widest line. A line's width is the larger of its final
    // pen position and its rightmost glyph edge. Lines are aligned inside the box. The box is
    // lines * lineHeight high; empty text gives a 0 x 0 box. outSize (optional) receives the box.
    std::vector<GlyphQuad> layoutText(const std::string& utf8, TextHAlignment align, float maxLineWidth,
                                      Size* outSize) const;
    // The same into out; a single unwrapped line (a score, a counter) reuses out's storage and
    // allocates nothing once out has grown to the text's length.
    void layoutTextInto(const std::string& utf8, TextHAlignment align, float maxLineWidth, std::vector<GlyphQuad>& out,
                        Size* outSize) const;

private:
    bool parse(const std::string& text, const std::string& fntPath);

    std::unordered_map<uint32_t, Glyph> glyphs_;
    std::unordered_map<uint64_t, int> kernings_;
    std::string fntPath_;
    std::string pageFile_;
    RefPtr<Texture2D> texture_;
    bool textureTried_ = false;

protected:
    BMFontConfiguration() = default;
    ENGINE_CREATED_WITH_INIT;
};

// Free-function form of BMFontConfiguration::layoutText; an empty result and 0 x 0 for a null font.
std::vector<GlyphQuad> layoutText(const BMFontConfiguration* font, const std::string& utf8, TextHAlignment align,
                                  float maxLineWidth, Size* outSize);

}  // namespace engine
