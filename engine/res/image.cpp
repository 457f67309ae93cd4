// PNG decoding and encoding through libpng's simplified API, always as 8-bit RGBA, straight alpha.
#include "engine/res/image.h"

#include <png.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstring>

#include "engine/base/log.h"
#include "engine/res/file_utils.h"

namespace engine {
namespace {

// Turns PNG bytes into packed RGBA pixels and back. load resolves a name, caps the file size and
// passes the bytes to decode, which checks the signature and the chunk layout before libpng sees
// them. The init methods wrap these two with a log line, or copy raw pixels in; saveToPNG goes the
// other way and leaves the disk to FileUtils. Throughout, pixels_ holds exactly width_ * height_ *
// 4 bytes, or is empty with both sizes zero.
const unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

uint32_t bigEndian32(const unsigned char* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

// libpng allocates some chunks (eXIf among them) at the length their header claims before reading
// them, and only warns when that length passes its own limit; the simplified API offers no way to
// make that an error. So every chunk header is checked here first: a chunk must fit in the data, and
// only image data may be large. Returns "" when the layout is acceptable.
std::string checkChunkLayout(const unsigned char* data, size_t length) {
    // The caller must have matched the signature already: with fewer than 8 bytes, length - offset
    // would wrap to a huge unsigned value.
    size_t offset = sizeof kPngSignature;
    size_t others = 0, compressed = 0;
    while (length - offset >= 8) {
        uint32_t size = bigEndian32(data + offset);
        const unsigned char* type = data + offset + 4;
        bool imageData = std::memcmp(type, "IDAT", 4) == 0;
        bool inflated = !std::memcmp(type, "zTXt", 4) || !std::memcmp(type, "iTXt", 4) || !std::memcmp(type, "iCCP", 4);
        // A chunk is 8 bytes of header, its data and a 4-byte CRC. With 20 bytes left, a size of 8
        // just fits (20 - 8 - 8 = 4) and 9 is refused. The first test must come first, since it
        // keeps the second subtraction from wrapping; together they keep offset from passing
        // length.
        if (size > length - offset - 8 || length - offset - 8 - size < 4)
            return "a chunk claims " + std::to_string(size) + " bytes, more than the data holds";
        if (!imageData && size > Image::kMaxChunkBytes)
            return "a chunk claims " + std::to_string(size) + " bytes, over the limit of " +
                   std::to_string(Image::kMaxChunkBytes);
        // Header, palette and end chunks count too; the 1000th is accepted, the 1001st refused.
        if (!imageData && ++others > Image::kMaxChunks)
            return "more than " + std::to_string(Image::kMaxChunks) + " chunks";
        if (inflated && ++compressed > Image::kMaxCompressedChunks)
            return "more than " + std::to_string(Image::kMaxCompressedChunks) + " compressed text or profile chunks";
        if (std::memcmp(data + offset + 4, "IEND", 4) == 0) break;
        offset += 12 + size_t(size);
    }
    // Reached without an IEND as well, when fewer than 8 bytes remain; judging such data is left
    // to libpng.
    return "";
}

}  // namespace

bool Image::load(const std::string& path, std::string& error) {
    FileUtils* files = FileUtils::getInstance();
    std::string full = files->fullPathForFilename(path);
    if (full.empty()) {
        error = "not found";
        return false;
    }
    struct stat info;
    // The size is checked before the file is read into memory. A failing stat is no error here:
    // the read below then decides.
    if (::stat(full.c_str(), &info) == 0 && uint64_t(info.st_size) > kMaxFileBytes) {
        error =
            "file of " + std::to_string(info.st_size) + " bytes, over the limit of " + std::to_string(kMaxFileBytes);
        return false;
    }
    std::vector<unsigned char> data;
    if (!files->tryGetDataFromFile(full, data)) {
        error = "cannot read";
        return false;
    }
    // Failures above this line leave the previous picture in place, while a failing decode leaves
    // the image empty. path_ is set last because decode clears it.
    if (!decode(data.data(), data.size(), error)) return false;
    path_ = full;
    return true;
}

bool Image::decode(const unsigned char* data, size_t length, std::string& error) {
    width_ = height_ = 0;
    pixels_.clear();
    path_.clear();
    if (!data || length < sizeof kPngSignature || std::memcmp(data, kPngSignature, sizeof kPngSignature) != 0) {
        error = "not a PNG";
        return false;
    }
    error = checkChunkLayout(data, length);
    if (!error.empty()) return false;

    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    // Reads only the header, so the dimensions are known before any pixel buffer is allocated.
    if (!png_image_begin_read_from_memory(&image, data, length)) {
        error = image.message;
        png_image_free(&image);
        return false;
    }
    // The limit is on area, not on either side: 16384x4096 passes just as 8192x8192 does. It
    // bounds the buffer below to 256 MB.
    if (image.width == 0 || image.height == 0 || size_t(image.width) * image.height > kMaxPixels) {
        error = "unsupported size " + std::to_string(image.width) + "x" + std::to_string(image.height);
        png_image_free(&image);
        return false;
    }
    // Must be set before PNG_IMAGE_SIZE, which computes from it; it also makes libpng convert
    // grey, palette and 16-bit pictures to four bytes a pixel.
    image.format = PNG_FORMAT_RGBA;
    std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        error = image.message;
        png_image_free(&image);
        return false;
    }
    width_ = int(image.width);
    height_ = int(image.height);
    // Pixels are decoded into a local buffer and swapped in on success, so a truncated picture
    // never shows up half filled.
    pixels_.swap(pixels);
    png_image_free(&image);
    return true;
}

bool Image::initWithFile(const std::string& path) {
    std::string error;
    if (load(path, error)) return true;
    log("IMAGE: failed to load %s (%s)", path.c_str(), error.c_str());
    return false;
}

bool Image::initWithData(const unsigned char* data, size_t length) {
    std::string error;
    if (decode(data, length, error)) return true;
    log("IMAGE: failed to decode %zu bytes (%s)", length, error.c_str());
    return false;
}

bool Image::initWithRawData(const unsigned char* rgba, int width, int height) {
    // Widening to size_t before multiplying avoids int overflow. A refusal leaves the current
    // picture untouched.
    if (!rgba || width <= 0 || height <= 0 || size_t(width) * size_t(height) > kMaxPixels) {
        log("IMAGE: bad raw image %dx%d", width, height);
        return false;
    }
    width_ = width;
    height_ = height;
    pixels_.assign(rgba, rgba + size_t(width) * size_t(height) * 4);
    path_.clear();
    return true;
}

std::vector<unsigned char> Image::takePixels() {
    std::vector<unsigned char> out;
    out.swap(pixels_);
    width_ = height_ = 0;
    return out;
}

bool Image::saveToPNG(const std::string& path) const {
    // The size comparison keeps libpng from reading past the end of pixels_; an image emptied by
    // takePixels stops here too.
    if (width_ <= 0 || height_ <= 0 || pixels_.size() != size_t(width_) * size_t(height_) * 4) {
        log("IMAGE: cannot save an empty image to %s", path.c_str());
        return false;
    }
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(width_);
    image.height = png_uint_32(height_);
    image.format = PNG_FORMAT_RGBA;

    png_alloc_size_t size = 0;
    // Encodes once without an output buffer, just to learn the byte count; the second call below
    // does the real write.
    if (!png_image_write_get_memory_size(image, size, 0, pixels_.data(), 0, nullptr)) {
        log("IMAGE: cannot encode %s (%s)", path.c_str(), image.message);
        return false;
    }
    std::vector<unsigned char> encoded(size);
    if (!png_image_write_to_memory(&image, encoded.data(), &size, 0, pixels_.data(), 0, nullptr)) {
        log("IMAGE: cannot encode %s (%s)", path.c_str(), image.message);
        return false;
    }
    // size went in as the capacity and came back as the bytes written, so the buffer is cut to
    // that before saving.
    encoded.resize(size);
    return FileUtils::getInstance()->writeDataToFile(encoded, path);
}

}  // namespace engine
