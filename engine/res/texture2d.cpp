// Texture pixels kept in memory; the backend side is freed through its own hook.
#include "engine/res/texture2d.h"

#include <utility>

#include "engine/base/log.h"
#include "engine/res/image.h"

namespace engine {

// Builds textures from decoded pictures or raw RGBA data and answers alpha lookups from the pixels
// it keeps. Both create functions construct an object, run the matching init and delete it on
// failure, so the caller gets a filled, autoreleased texture or null. Both paths end in
// initWithRGBA, whose size check lets alphaAt index the buffer after testing only x and y.
Texture2D::~Texture2D() {
    if (backendRelease) backendRelease(this);
}

Texture2D* Texture2D::createWithImage(Image* image) {
    auto* texture = new Texture2D();
    if (!texture->initWithImage(image)) {
        delete texture;
        return nullptr;
    }
    texture->autorelease();
    return texture;
}

Texture2D* Texture2D::createWithRGBA(std::vector<unsigned char> pixels, int width, int height) {
    auto* texture = new Texture2D();
    if (!texture->initWithRGBA(std::move(pixels), width, height)) {
        delete texture;
        return nullptr;
    }
    texture->autorelease();
    return texture;
}

bool Texture2D::initWithImage(Image* image) {
    if (!image || image->getWidth() <= 0 || image->getHeight() <= 0) {
        log("TEXTURE: cannot make a texture from an empty image");
        return false;
    }
    path_ = image->getPath();
    return initWithRGBA(image->pixels(), image->getWidth(), image->getHeight());
}

bool Texture2D::initWithRGBA(std::vector<unsigned char> pixels, int width, int height) {
    if (width <= 0 || height <= 0 || pixels.size() != size_t(width) * size_t(height) * 4) {
        log("TEXTURE: bad pixel data %dx%d (%zu bytes)", width, height, pixels.size());
        return false;
    }
    width_ = width;
    height_ = height;
    pixels_ = std::move(pixels);
    return true;
}

uint8_t Texture2D::alphaAt(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    // Alpha is the fourth byte of a pixel: (1, 2) in a picture 10 wide is at (2 * 10 + 1) * 4 + 3
    // = 87.
    return pixels_[(size_t(y) * size_t(width_) + size_t(x)) * 4 + 3];
}

}  // namespace engine
