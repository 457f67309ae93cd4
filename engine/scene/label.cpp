// Label: lays the text out with the bitmap font once per change and draws one quad per glyph.
#include "engine/scene/label.h"

#include "engine/res/texture2d.h"

namespace engine {

// Shows a string as textured quads from a bitmap font. Setters that change the text, font,
// alignment or line width run relayout, which caches the glyph rectangles and sets the content
// size. The draw pass reads only that cache, so a label that doesn't change costs no layout per
// frame.
Label* Label::createWithBMFont(const std::string& fntFile, const std::string& text, TextHAlignment align,
                               int maxLineWidth, const Vec2&) {
    Label* label = create();
    if (!label) return nullptr;
    label->align_ = align;
    label->maxLineWidth_ = float(maxLineWidth > 0 ? maxLineWidth : 0);
    label->text_ = text;
    // Comes last because it runs the layout, which needs the alignment, width and text already
    // set. Its result is ignored: with a missing font the caller still gets a label, which draws
    // nothing.
    label->setBMFontFilePath(fntFile);
    return label;
}

Label* Label::create() { return createWithInit<Label>(); }

Label::~Label() {}

bool Label::init() {
    if (!Node::init()) return false;
    setAnchorPoint(Vec2(0.5f, 0.5f));
    // Glyphs are part of one text: its opacity and colour apply to all of them.
    setCascadeOpacityEnabled(true);
    setCascadeColorEnabled(true);
    return true;
}

bool Label::setBMFontFilePath(const std::string& fntFile) {
    fntFile_ = fntFile;
    // A missing font has been logged by the font cache already.
    BMFontConfiguration* font = BMFontConfiguration::create(fntFile);
    // A failed load also drops the previous font, and relayout then clears its glyphs.
    font_.reset(font);
    relayout();
    return font != nullptr;
}

void Label::setString(const std::string& text) {
    // Setting the same text every frame costs one comparison and no layout.
    if (text == text_) return;
    text_ = text;
    relayout();
}

void Label::setAlignment(TextHAlignment align) {
    if (align == align_) return;
    align_ = align;
    relayout();
}

void Label::setMaxLineWidth(float width) {
    if (width == maxLineWidth_) return;
    maxLineWidth_ = width;
    relayout();
}

void Label::relayout() {
    Size size;
    if (font_) {
        font_->layoutTextInto(text_, align_, maxLineWidth_, glyphs_, &size);
    } else {
        glyphs_.clear();
    }
    // Without a font this is a default Size, so the old text's bounds don't linger.
    setContentSize(size);
}

void Label::draw(DrawContext& context, const AffineTransform& nodeToWorld) {
    if (!font_ || glyphs_.empty()) return;
    Texture2D* texture = font_->getTexture();
    // The texture size divides the glyph coordinates below, so it must be positive.
    if (!texture || texture->getPixelsWide() <= 0 || texture->getPixelsHigh() <= 0) return;
    float tw = float(texture->getPixelsWide()), th = float(texture->getPixelsHigh());
    const Color3B& color = drawColor();
    uint8_t opacity = drawOpacity();
    for (const GlyphQuad& glyph : glyphs_) {
        if (glyph.dest.size.width <= 0 || glyph.dest.size.height <= 0) continue;
        render::QuadSlot quad = context.addQuad(texture, blend_, getGlobalZOrder());
        // A slot without vertices can't be written; the remaining glyphs are still tried.
        if (!quad.v) continue;
        // Pixels become texture fractions: x = 64 in a 256-pixel-wide texture gives 0.25.
        float left = glyph.source.getMinX() / tw, right = glyph.source.getMaxX() / tw;
        float top = glyph.source.getMinY() / th, bottom = glyph.source.getMaxY() / th;
        const Vec2 corners[4] = {{glyph.dest.getMinX(), glyph.dest.getMinY()},
                                 {glyph.dest.getMaxX(), glyph.dest.getMinY()},
                                 {glyph.dest.getMinX(), glyph.dest.getMaxY()},
                                 {glyph.dest.getMaxX(), glyph.dest.getMaxY()}};
        // Same order as the corners. The lower corners take the larger v, because source rows
        // count downwards while node y points up.
        const Vec2 uv[4] = {{left, bottom}, {right, bottom}, {left, top}, {right, top}};
        render::writeQuad(quad, nodeToWorld, corners, uv, color, opacity);
    }
}

}  // namespace engine
