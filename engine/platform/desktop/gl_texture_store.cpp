// Lazy texture upload and the atlas pages.
#include "engine/platform/desktop/gl_texture_store.h"

#include <algorithm>

#include "engine/base/log.h"
#include "engine/render/command_list.h"
#include "engine/res/texture2d.h"

namespace engine {
namespace desktop {
namespace {

// Gives each engine texture a place in GL on its first request and remembers it in an Entry that
// the texture points back to through backendData. A picture small enough is padded and packed into
// the first page with room, a larger one gets a GL texture of its own, and later requests just
// read the entry. When a texture is released, its callback leads to forget, which drops the entry
// and recycles a page that has emptied. If the store dies first, it clears the back pointers, so
// surviving textures hold nothing that leads to it.
constexpr int kColumn = 4;  // skyline granularity in texels
constexpr int kPad = 2;     // extruded border around every packed picture
constexpr int kWhite = 8;   // white block at the page's origin; its centre is sampled

// The picture with its border pixels repeated kPad times on every side.
void extrude(const unsigned char* src, int width, int height, std::vector<unsigned char>& out) {
    int outW = width + 2 * kPad, outH = height + 2 * kPad;
    out.resize(size_t(outW) * outH * 4);
    for (int y = 0; y < outH; ++y) {
        // Clamping the source row repeats the edge: with kPad 2, output rows 0 and 1 both read
        // source row 0, and the last two read the bottom row. Columns work the same way, so a 10x6
        // picture comes out 14x10.
        int sy = std::min(std::max(y - kPad, 0), height - 1);
        const unsigned char* row = src + size_t(sy) * width * 4;
        unsigned char* dst = out.data() + size_t(y) * outW * 4;
        for (int x = 0; x < outW; ++x) {
            int sx = std::min(std::max(x - kPad, 0), width - 1);
            std::copy(row + sx * 4, row + sx * 4 + 4, dst + x * 4);
        }
    }
}

}  // namespace

TextureStore::TextureStore(const GLFunctions& gl) : gl_(gl) {
    GLint maxSize = 0;
    gl_.GetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    maxTextureSize_ = std::max(64, static_cast<int>(maxSize));
    // A driver limit of 8192 gives pages 2048 high and 2032 across; packing then takes pictures up
    // to 1024 a side.
    pageSide_ = std::max(256, std::min(2048, maxTextureSize_));
    pageWidth_ = pageSide_ - kRowSkew;
}

TextureStore::~TextureStore() {
    for (Entry* entry : entries_) {
        // Detaching needs the Texture2D itself, so every texture with an entry here must still
        // exist. Page textures are deleted only after this loop, since many entries can share one.
        detach(entry);
        delete entry;
    }
    entries_.clear();
    for (Page& page : pages_) gl_.DeleteTextures(1, &page.name);
}

void TextureStore::onTextureReleased(Texture2D* texture) {
    auto* entry = static_cast<Entry*>(texture->backendData);
    if (entry && entry->store) entry->store->forget(entry);
}

void TextureStore::detach(Entry* entry) {
    // Only a standalone texture owns its GL name; a packed one carries the name of a page that
    // others may still be drawn from.
    if (entry->page < 0) gl_.DeleteTextures(1, &entry->slot.name);
    Texture2D* texture = entry->texture;
    texture->backendId = 0;
    texture->backendData = nullptr;
    texture->backendRelease = nullptr;
}

void TextureStore::forget(Entry* entry) {
    if (entry->page >= 0) {
        Page& page = pages_[entry->page];
        // An emptied page starts over, so textures that come and go do not grow the atlas for ever.
        if (--page.live == 0) {
            // The live count leaves out the white block. Its place is reserved again at the origin
            // of the empty skyline, where its pixels still are, so nothing has to be uploaded.
            // Until a page empties, the room of a released picture is not reused.
            std::fill(page.skyline.begin(), page.skyline.end(), 0);
            int x, y;
            placeInPage(page, kWhite, kWhite, &x, &y);
        }
    } else {
        --standalone_;
    }
    detach(entry);
    entries_.erase(std::find(entries_.begin(), entries_.end(), entry));
    delete entry;
}

// The pointer stays good until the texture is released or the store dies, because entries are
// allocated one by one and do not move when the list grows. A refused texture leaves no entry, so
// the next call tries it again.
const TextureSlot* TextureStore::slotFor(Texture2D* texture) {
    if (!texture) return nullptr;
    if (texture->backendData) {
        auto* entry = static_cast<Entry*>(texture->backendData);
        if (entry->store == this) return &entry->slot;
        // A store detaches its textures when it dies, so this is a second store alive at the same
        // time (another context): the texture has one backend slot, and it is taken.
        return nullptr;
    }
    Entry* entry = upload(texture);
    return entry ? &entry->slot : nullptr;
}

GLuint TextureStore::makeTexture(int width, int height, const unsigned char* pixels) {
    GLuint name = 0;
    gl_.GenTextures(1, &name);
    // The new texture is left bound, and addPage relies on that for its white block upload. Null
    // pixels reserve storage with undefined contents.
    gl_.BindTexture(GL_TEXTURE_2D, name);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl_.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl_.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    return name;
}

int TextureStore::addPage() {
    Page page;
    page.name = makeTexture(pageWidth_, pageSide_, nullptr);
    page.skyline.assign(pageWidth_ / kColumn, 0);
    int x, y;
    // The first placement in an empty skyline lands at 0,0, which whiteIn and whiteSlot take for
    // granted.
    placeInPage(page, kWhite, kWhite, &x, &y);
    std::vector<unsigned char> white(kWhite * kWhite * 4, 255);
    gl_.TexSubImage2D(GL_TEXTURE_2D, 0, x, y, kWhite, kWhite, GL_RGBA, GL_UNSIGNED_BYTE, white.data());
    pages_.push_back(std::move(page));
    return static_cast<int>(pages_.size()) - 1;
}

// Finds the lowest spot, leftmost on a tie, by taking the tallest column under each possible
// start. With only the white block placed, columns 0 and 1 stand at 8; a 14x14 request needs 4
// columns, rests at 8 from starts 0 and 1 but at 0 from start 2, and so goes to x 8, y 0. On
// failure the skyline and the outputs are unchanged.
bool TextureStore::placeInPage(Page& page, int width, int height, int* outX, int* outY) {
    int groups = static_cast<int>(page.skyline.size());
    int need = (width + kColumn - 1) / kColumn;
    int bestY = pageSide_ + 1, bestStart = -1;
    for (int start = 0; start + need <= groups; ++start) {
        int y = 0;
        for (int i = start; i < start + need && y < bestY; ++i) y = std::max(y, page.skyline[i]);
        if (y < bestY && y + height <= pageSide_) {
            bestY = y;
            bestStart = start;
        }
    }
    if (bestStart < 0) return false;
    // Every covered column rises to the new top, so any gap left below the picture is lost until
    // the page starts over.
    for (int i = bestStart; i < bestStart + need; ++i) page.skyline[i] = bestY + height;
    *outX = bestStart * kColumn;
    *outY = bestY;
    return true;
}

TextureStore::Entry* TextureStore::upload(Texture2D* texture) {
    int width = texture->getPixelsWide(), height = texture->getPixelsHigh();
    if (width <= 0 || height <= 0 || texture->pixels().size() < size_t(width) * height * 4) return nullptr;
    if (width > maxTextureSize_ || height > maxTextureSize_) {
        engine::log("GL: %s is %dx%d, above the %d the driver takes", texture->getPath().c_str(), width, height,
                    maxTextureSize_);
        return nullptr;
    }

    auto* entry = new Entry();
    entry->store = this;
    entry->texture = texture;
    bool packed = false;
    if (width <= atlasMaxSide() && height <= atlasMaxSide()) {
        int w = width + 2 * kPad, h = height + 2 * kPad, x = 0, y = 0;
        int page = -1;
        for (size_t i = 0; i < pages_.size() && page < 0; ++i) {
            if (placeInPage(pages_[i], w, h, &x, &y)) page = static_cast<int>(i);
        }
        if (page < 0) {
            page = addPage();
            packed = placeInPage(pages_[page], w, h, &x, &y);
        } else {
            packed = true;
        }
        if (packed) {
            extrude(texture->pixels().data(), width, height, scratch_);
            gl_.BindTexture(GL_TEXTURE_2D, pages_[page].name);
            gl_.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
            gl_.TexSubImage2D(GL_TEXTURE_2D, 0, x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, scratch_.data());
            ++pages_[page].live;
            const float across = static_cast<float>(pageWidth_), side = static_cast<float>(pageSide_);
            entry->page = page;
            entry->slot.name = pages_[page].name;
            // The slot covers the picture without its border: 10 texels wide at x 8 on a 2032 page
            // gives u0 = 10/2032 and su = 10/2032.
            entry->slot.u0 = (x + kPad) / across;
            entry->slot.v0 = (y + kPad) / side;
            entry->slot.su = width / across;
            entry->slot.sv = height / side;
        }
    }
    if (!packed) {
        entry->slot.name = makeTexture(width, height, texture->pixels().data());
        ++standalone_;
    }
    entry->slot.mappingId = render::QuadMapping::newId();
    // For a packed texture this is the page's name, shared with its neighbours. The release
    // callback finds the entry through backendData, so the two are set together.
    texture->backendId = entry->slot.name;
    texture->backendData = entry;
    texture->backendRelease = &TextureStore::onTextureReleased;
    entries_.push_back(entry);
    return entry;
}

bool TextureStore::whiteIn(GLuint name, float* u, float* v) const {
    for (const Page& page : pages_) {
        if (page.name == name) {
            *u = (kWhite / 2.0f) / pageWidth_;
            *v = (kWhite / 2.0f) / pageSide_;
            return true;
        }
    }
    return false;
}

TextureSlot TextureStore::whiteSlot() {
    if (pages_.empty()) addPage();
    TextureSlot slot;
    slot.name = pages_[0].name;
    slot.u0 = (kWhite / 2.0f) / pageWidth_;
    slot.v0 = (kWhite / 2.0f) / pageSide_;
    // With no extent, all texture coordinates collapse onto the one white point.
    slot.su = slot.sv = 0;
    return slot;
}

}  // namespace desktop
}  // namespace engine
