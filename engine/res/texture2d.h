// A picture as the renderer sees it. The decoded pixels are kept even headless: game logic reads
// sizes and alpha, and the GL backend uploads lazily into the backend slots.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/geometry.h"
#include "engine/base/ref.h"

namespace engine {

class Image;

class Texture2D : public Ref {
public:
    ~Texture2D() override;

    // Autoreleased, or null (with one log line) when the picture is empty or the data is bad.
    static Texture2D* createWithImage(Image* image);
    static Texture2D* createWithRGBA(std::vector<unsigned char> pixels, int width, int height);

    bool initWithImage(Image* image);
    // Takes RGBA8 pixels, width * height * 4 bytes, row 0 at the top.
    bool initWithRGBA(std::vector<unsigned char> pixels, int width, int height);

    int getPixelsWide() const { return width_; }
    int getPixelsHigh() const { return height_; }
    // Pixels are points: no content scale.
    Size getContentSize() const { return Size(float(width_), float(height_)); }
    const std::vector<unsigned char>& pixels() const { return pixels_; }
    // The full path it was loaded from, or the key it was added under.
    const std::string& getPath() const { return path_; }
    void setPath(const std::string& path) { path_ = path; }
    // (0, 0) is the top-left pixel; 0 outside the picture.
    uint8_t alphaAt(int x, int y) const;

    // Backend data: the GL renderer uploads on first use and keeps its texture name here. When the
    // texture dies, backendRelease (if set) is called first so the backend can free its side.
    unsigned backendId = 0;
    void* backendData = nullptr;
    void (*backendRelease)(Texture2D*) = nullptr;

private:
    int width_ = 0, height_ = 0;
    std::vector<unsigned char> pixels_;
    std::string path_;

protected:
    Texture2D() = default;
    friend class TextureCache;
    ENGINE_CREATED_WITH_INIT;
};

}  // namespace engine
