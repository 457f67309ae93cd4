// GL copies of the engine's textures, made on first use. Small textures share atlas pages (a
// skyline packer with extruded borders, so linear filtering never picks up a neighbour); large ones
// get a texture of their own. Every page also holds a white block, so plain colour quads can join
// the batch of whatever page is bound. Pages are a cache line narrower than they are high: a
// software rasteriser reads a picture's rows one page row apart, and at a power-of-two stride all
// of them fall in the same few cache sets (measured: 3 % of a frame of 26,000 sprites on llvmpipe).
#pragma once

#include <cstdint>
#include <vector>

#include "engine/platform/desktop/gl_functions.h"

namespace engine {

class Texture2D;

namespace desktop {

// Where a texture's pixels live: u' = u0 + u * su, v' = v0 + v * sv in the GL texture `name`.
struct TextureSlot {
    GLuint name = 0;
    float u0 = 0, v0 = 0, su = 1, sv = 1;
    uint32_t mappingId = 0;  // new for every texture placed (see render::QuadMapping)
};

class TextureStore {
public:
    explicit TextureStore(const GLFunctions& gl);
    ~TextureStore();
    TextureStore(const TextureStore&) = delete;
    TextureStore& operator=(const TextureStore&) = delete;

    // Uploads on first use; null for a texture with no pixels. The context must be current.
    const TextureSlot* slotFor(Texture2D* texture);
    // A white texel in the GL texture `name` if it is one of the pages.
    bool whiteIn(GLuint name, float* u, float* v) const;
    // A white texel in the first page (made if need be).
    TextureSlot whiteSlot();

    // Pages are pageWidth() across and pageSide() high.
    int pageSide() const { return pageSide_; }
    int pageWidth() const { return pageWidth_; }
    unsigned pageCount() const { return static_cast<unsigned>(pages_.size()); }
    unsigned standaloneCount() const { return standalone_; }
    unsigned textureCount() const { return static_cast<unsigned>(entries_.size()); }
    // Textures whose sides both fit in this go to the pages.
    int atlasMaxSide() const { return pageSide_ / 2; }

private:
    struct Page {
        GLuint name = 0;
        std::vector<int> skyline;  // used height of every column group, kColumn wide each
        unsigned live = 0;
    };
    struct Entry {
        TextureStore* store = nullptr;
        Texture2D* texture = nullptr;
        TextureSlot slot;
        int page = -1;  // -1: a texture of its own
    };

    static void onTextureReleased(Texture2D* texture);
    void forget(Entry* entry);
    void detach(Entry* entry);
    Entry* upload(Texture2D* texture);
    bool placeInPage(Page& page, int width, int height, int* x, int* y);
    int addPage();
    GLuint makeTexture(int width, int height, const unsigned char* pixels);

    const GLFunctions& gl_;
    int pageSide_ = 2048;
    static constexpr int kRowSkew = 16;  // texels a page is narrower than high: one 64-byte cache line
    int pageWidth_ = 2048 - kRowSkew;
    int maxTextureSize_ = 2048;
    std::vector<Page> pages_;
    std::vector<Entry*> entries_;
    unsigned standalone_ = 0;
    std::vector<unsigned char> scratch_;
};

}  // namespace desktop
}  // namespace engine
