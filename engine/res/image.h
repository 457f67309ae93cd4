// A decoded picture: PNG bytes in, RGBA8 pixels with straight (not premultiplied) alpha out, row 0 at
// the top; and the way back to a PNG file for screenshots.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "engine/base/ref.h"

namespace engine {

class Image : public Ref {
public:
    Image() = default;

    // Each logs one "IMAGE: ..." line and returns false on failure (missing file, not a PNG, truncated).
    // initWithFile resolves relative names through FileUtils.
    bool initWithFile(const std::string& path);
    bool initWithData(const unsigned char* data, size_t length);
    // Copies width * height * 4 bytes of RGBA8.
    bool initWithRawData(const unsigned char* rgba, int width, int height);

    // The same without logging; the reason goes to `error`. For callers that log their own line.
    bool load(const std::string& path, std::string& error);
    bool decode(const unsigned char* data, size_t length, std::string& error);

    int getWidth() const { return width_; }
    int getHeight() const { return height_; }
    const unsigned char* getData() const { return pixels_.data(); }
    size_t getDataLen() const { return pixels_.size(); }
    const std::vector<unsigned char>& pixels() const { return pixels_; }
    // Hands the pixels over (Texture2D takes them without a copy); the image is empty afterwards.
    std::vector<unsigned char> takePixels();
    // The full path the image was loaded from ("" for data).
    const std::string& getPath() const { return path_; }

    // Writes an RGBA PNG atomically; false and one log line on failure.
    bool saveToPNG(const std::string& path) const;

    // Dimensions above this are refused before any allocation (hostile or broken headers).
    static constexpr size_t kMaxPixels = size_t(8192) * 8192;
    // Refused before decoding: larger files, chunks other than image data claiming more bytes, and more
    // chunks other than image data. The largest asset is 160 KB with no chunk above 64 KB; a hostile
    // header claims gigabytes.
    static constexpr size_t kMaxFileBytes = size_t(64) << 20;
    static constexpr size_t kMaxChunkBytes = size_t(1) << 20;
    static constexpr size_t kMaxChunks = 1000;
    // Compressed text and colour profiles (zTXt, iTXt, iCCP), which libpng inflates, each to up to
    // 8 MB, while it reads the header: no asset has one, and a thousand cost half a minute.
    static constexpr size_t kMaxCompressedChunks = 8;

private:
    int width_ = 0, height_ = 0;
    std::vector<unsigned char> pixels_;
    std::string path_;
};

}  // namespace engine
