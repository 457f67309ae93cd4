// Text in a bitmap font: the font's layout gives the glyph quads and the content size; the node's
// colour tints the glyphs.
#pragma once

#include "engine/base/ref_ptr.h"

#include <string>
#include <vector>

#include "engine/render/blend_func.h"
#include "engine/res/bmfont.h"
#include "engine/res/text_alignment.h"
#include "engine/scene/node.h"

namespace engine {

class Label : public Node {
public:
    // A missing font gives an empty label of size 0 x 0 (never null) after one log line.
    // maxLineWidth 0: no wrapping. imageOffset is accepted for compatibility and has no effect.
    static Label* createWithBMFont(const std::string& fntFile, const std::string& text,
                                   TextHAlignment align = TextHAlignment::LEFT, int maxLineWidth = 0,
                                   const Vec2& imageOffset = Vec2());
    static Label* create();

    ~Label() override;
    bool init() override;

    virtual void setString(const std::string& text);
    const std::string& getString() const { return text_; }
    bool setBMFontFilePath(const std::string& fntFile);
    const std::string& getBMFontFilePath() const { return fntFile_; }
    void setAlignment(TextHAlignment align);
    TextHAlignment getTextAlignment() const { return align_; }
    void setMaxLineWidth(float width);
    float getMaxLineWidth() const { return maxLineWidth_; }
    void setBlendFunc(const BlendFunc& blend) { blend_ = blend; }

    // Glyphs drawn, after layout.
    size_t getGlyphCount() const { return glyphs_.size(); }

    void draw(DrawContext& context, const AffineTransform& nodeToWorld) override;
    const char* typeName() const override { return "Label"; }

private:
    void relayout();

    std::string text_;
    std::string fntFile_;
    RefPtr<BMFontConfiguration> font_;
    TextHAlignment align_ = TextHAlignment::LEFT;
    float maxLineWidth_ = 0;
    std::vector<GlyphQuad> glyphs_;
    BlendFunc blend_;

protected:
    Label() = default;
    ENGINE_CREATED_WITH_INIT;
};

}  // namespace engine
