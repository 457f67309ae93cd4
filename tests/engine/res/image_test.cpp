// Image and Texture2D: PNG round trip with straight alpha, refusal of broken and hostile PNG data,
// and every shipped picture decoding exactly as libpng's own RGBA reader gives it.
#include "engine/res/image.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cstring>
#include <filesystem>
#include <functional>

#include "engine/res/file_utils.h"
#include "engine/res/texture2d.h"
#include "res_test_env.h"

using engine::Image;

namespace {

// 3 x 2 pixels, all different; one fully transparent pixel keeps its colour (straight alpha).
std::vector<unsigned char> samplePixels() {
    // Four bytes per pixel in RGBA order, top row first: pixel (2, 0) is the transparent blue 0,
    // 0, 255, 0, and the second row starts at byte 12 with 10, 20, 30, 40.
    return {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 10, 20, 30, 40, 200, 100, 50, 255, 1, 2, 3, 4};
}

std::vector<unsigned char> encodedSample(const res_test::TempDir& dir) {
    Image image;
    auto pixels = samplePixels();
    EXPECT_TRUE(image.initWithRawData(pixels.data(), 3, 2));
    EXPECT_TRUE(image.saveToPNG(dir.path() + "sample.png"));
    return engine::FileUtils::getInstance()->getDataFromFile(dir.path() + "sample.png");
}

TEST(ImageTest, SavedPngLoadsBackWithTheSameSizeAndPixels) {
    res_test::TempDir dir;
    ASSERT_FALSE(encodedSample(dir).empty());

    Image loaded;
    ASSERT_TRUE(loaded.initWithFile(dir.path() + "sample.png"));
    EXPECT_EQ(loaded.getWidth(), 3);
    EXPECT_EQ(loaded.getHeight(), 2);
    // Exact equality also covers the transparent blue pixel, whose colour would be lost if alpha
    // were multiplied in on the way.
    EXPECT_EQ(loaded.pixels(), samplePixels());
    EXPECT_EQ(loaded.getPath(), dir.path() + "sample.png");
}

TEST(ImageTest, TextureKeepsThePixelsWithRowZeroAtTheTop) {
    Image image;
    auto pixels = samplePixels();
    ASSERT_TRUE(image.initWithRawData(pixels.data(), 3, 2));
    auto* texture = engine::Texture2D::createWithImage(&image);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->getContentSize(), engine::Size(3, 2));
    EXPECT_EQ(texture->pixels(), samplePixels());
    // Alpha sits at byte (y * 3 + x) * 4 + 3, so (1, 0) reads byte 7, which is 128, and (0, 1)
    // reads byte 15, which is 40. With the rows flipped both values would differ.
    EXPECT_EQ(texture->alphaAt(1, 0), 128);
    EXPECT_EQ(texture->alphaAt(0, 1), 40);
    // Without a bounds check x = 3 would run on into the next row: byte 15, alpha 40, instead of
    // 0.
    EXPECT_EQ(texture->alphaAt(3, 0), 0) << "outside the picture";
    EXPECT_EQ(texture->alphaAt(-1, 1), 0);
    engine::AutoreleasePool::getInstance().clear();
}

TEST(ImageTest, BrokenPngDataIsRefusedWithOneLogLine) {
    res_test::TempDir dir;
    std::vector<unsigned char> good = encodedSample(dir);
    // Keeps the fixed offsets used below inside the data, both those counted from the start and
    // those counted from the end.
    ASSERT_GT(good.size(), 60u);

    // The cases rely on the PNG layout: 8 signature bytes, then the IHDR length and type, with the
    // width at byte 16 and the height at byte 20. At the other end IEND takes the last 12 bytes,
    // so cutting 16 also removes the CRC of the chunk before it.
    std::vector<unsigned char> flipped = good;
    flipped.at(flipped.size() - 20) ^= 0xFF;  // inside the image data: a CRC or inflate error
    std::vector<unsigned char> badHeader = good;
    badHeader[20] = 0xFF;  // IHDR height of 0xFF......: header CRC no longer matches
    std::string text = "this is not a png at all, just text";
    struct Case {
        const char* what;
        std::vector<unsigned char> data;
    } cases[] = {
        {"empty", {}},
        {"text", std::vector<unsigned char>(text.begin(), text.end())},
        {"signature only", std::vector<unsigned char>(good.begin(), good.begin() + 8)},
        {"cut inside the header", std::vector<unsigned char>(good.begin(), good.begin() + 20)},
        {"cut before the end", std::vector<unsigned char>(good.begin(), good.end() - 16)},
        {"corrupt image data", flipped},
        {"corrupt header", badHeader},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new capture for each case, so the count of one line below belongs to this case alone.
        res_test::LogCapture log;
        Image image;
        EXPECT_FALSE(image.initWithData(c.data.data(), c.data.size()));
        // A refused picture must leave the Image empty, not with a size taken from the header and
        // no pixels.
        EXPECT_EQ(image.getWidth(), 0);
        EXPECT_EQ(image.getDataLen(), 0u);
        ASSERT_EQ(log.lines().size(), 1u) << log.joined();
        // `rfind` with position 0 can match only at the start, so this checks the prefix.
        EXPECT_EQ(log.lines()[0].rfind("IMAGE: ", 0), 0u) << log.lines()[0];
    }
}

// Appends one PNG chunk: length, type, data, CRC. `claimed` is written as the length whatever the
// real size of `data` is, which lets a test build a chunk that lies about its size.
void appendChunk(std::vector<unsigned char>& png, const char* type, const std::string& data, uint32_t claimed) {
    // PNG integers are big-endian, so the highest byte goes first: a length of 13 becomes 0, 0, 0,
    // 13.
    for (int shift = 24; shift >= 0; shift -= 8) png.push_back(static_cast<unsigned char>(claimed >> shift));
    std::string body = std::string(type, 4) + data;
    png.insert(png.end(), body.begin(), body.end());
    // The CRC covers type and data but not the length, so it stays correct for the bytes present
    // even when `claimed` is false.
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()));
    for (int shift = 24; shift >= 0; shift -= 8) png.push_back(static_cast<unsigned char>(crc >> shift));
}

void appendChunk(std::vector<unsigned char>& png, const char* type, const std::string& data) {
    appendChunk(png, type, data, uint32_t(data.size()));
}

// A zTXt chunk's data: keyword, method 0, then the deflated text.
std::string compressedText(const std::string& text) {
    // `compressBound` gives the worst-case size; `compress` then lowers `size` to the bytes really
    // written, and only those are copied out.
    std::vector<unsigned char> packed(compressBound(uLong(text.size())));
    uLongf size = uLongf(packed.size());
    EXPECT_EQ(compress(packed.data(), &size, reinterpret_cast<const Bytef*>(text.data()), uLong(text.size())), Z_OK);
    // The explicit 9 counts the seven letters, the zero that ends the keyword and the method byte;
    // without it the string would stop at the first zero.
    return std::string("Comment\0\0", 9) + std::string(reinterpret_cast<char*>(packed.data()), size);
}

// A 1 x 1 RGBA picture with `extra` chunks before its image data.
std::vector<unsigned char> pngWith(const std::function<void(std::vector<unsigned char>&)>& extra) {
    std::vector<unsigned char> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // Width 1 and height 1 as four bytes each, then bit depth 8, colour type 6 (RGBA) and zeros
    // for compression, filter and interlace: 13 bytes in all.
    appendChunk(png, "IHDR", std::string("\0\0\0\1\0\0\0\1\x08\x06\0\0\0", 13));
    extra(png);
    // The leading 0 is the row's filter type (none), so the pixel decodes to exactly 1, 2, 3, 4.
    unsigned char raw[5] = {0, 1, 2, 3, 4}, packed[64];
    uLongf size = sizeof packed;
    EXPECT_EQ(compress(packed, &size, raw, sizeof raw), Z_OK);
    appendChunk(png, "IDAT", std::string(reinterpret_cast<char*>(packed), size));
    appendChunk(png, "IEND", "");
    return png;
}

TEST(ImageTest, HostileChunkSizesAreRefusedBeforeLibpngAllocatesThem) {
    // The picture without extra chunks must decode first; otherwise a mistake in the builder could
    // pass for a refusal in the cases below.
    auto plain = pngWith([](std::vector<unsigned char>&) {});
    Image control;
    ASSERT_TRUE(control.initWithData(plain.data(), plain.size())) << "the picture the cases start from";
    ASSERT_EQ(control.pixels(), (std::vector<unsigned char>{1, 2, 3, 4}));

    struct Case {
        const char* what;
        std::vector<unsigned char> data;
        const char* reason;
    } cases[] = {
        // 76 bytes whose eXIf header claims 1.77 GB: libpng would allocate that much before reading it.
        {"eXIf claiming 1.77 GB",
         [] {
             std::vector<unsigned char> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
             appendChunk(png, "IHDR", std::string("\0\0\0\1\0\0\0\1\x08\x06\0\0\0", 13));
             // The chunk really holds 19 bytes, 4 + 15. The whole file is 8 for the signature, 25
             // for IHDR, 31 for this chunk and 12 for IEND, which makes the 76 checked below.
             appendChunk(png, "eXIf", std::string("MM\0*", 4) + std::string(15, '\0'), 1770000000u);
             appendChunk(png, "IEND", "");
             return png;
         }(),
         "claims 1770000000 bytes"},
        {"a text chunk over the limit", pngWith([](auto& png) {
             // Keyword and separator add 8 bytes to the text, so the data is kMaxChunkBytes + 8
             // long.
             appendChunk(png, "tEXt", "Comment" + std::string(1, '\0') + std::string(Image::kMaxChunkBytes, 'x'));
         }),
         "over the limit"},
        {"more chunks than the limit", pngWith([](auto& png) {
             // `<=` makes one chunk more than the limit even before IHDR, IDAT and IEND are
             // counted.
             for (size_t i = 0; i <= Image::kMaxChunks; ++i) appendChunk(png, "tEXt", std::string("a\0b", 3));
         }),
         "chunks"},
        // libpng inflates each while it reads the header: a thousand of them cost half a minute.
        {"more compressed text chunks than the limit", pngWith([](auto& png) {
             // One more than the compressed limit; the text itself is a single letter, so it is
             // the number of chunks that counts here, not their size.
             for (size_t i = 0; i <= Image::kMaxCompressedChunks; ++i) appendChunk(png, "zTXt", compressedText("a"));
         }),
         "compressed text or profile chunks"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        res_test::LogCapture log;
        Image image;
        EXPECT_FALSE(image.initWithData(c.data.data(), c.data.size()));
        EXPECT_EQ(image.getDataLen(), 0u);
        ASSERT_EQ(log.lines().size(), 1u) << log.joined();
        // The logged reason must name the limit the case exceeds; a refusal for some other fault
        // in the data would not be enough.
        EXPECT_NE(log.lines()[0].find(c.reason), std::string::npos) << log.lines()[0];
    }
    EXPECT_EQ(cases[0].data.size(), 76u) << "the size of the file that showed the fault";

    // Just under the limits the same chunks are read as usual.
    auto fits = pngWith([](auto& png) {
        // The 8 bytes of keyword and separator are taken off the text, so the chunk's data is
        // exactly kMaxChunkBytes.
        appendChunk(png, "tEXt", "Comment" + std::string(1, '\0') + std::string(Image::kMaxChunkBytes - 8, 'x'));
        for (size_t i = 0; i < Image::kMaxCompressedChunks; ++i) appendChunk(png, "zTXt", compressedText("a"));
        // `i` starts at the number of chunks already present: IHDR, the large tEXt and the
        // compressed ones. The loop fills up to kMaxChunks - 1, so the IDAT added next is chunk
        // number kMaxChunks, with IEND after it.
        for (size_t i = 2 + Image::kMaxCompressedChunks; i < Image::kMaxChunks - 1; ++i)
            appendChunk(png, "tEXt", std::string("a\0b", 3));
    });
    Image image;
    EXPECT_TRUE(image.initWithData(fits.data(), fits.size()));
    // The extra chunks carry only text, so the pixels must equal those of the plain picture.
    EXPECT_EQ(image.pixels(), control.pixels());
}

// libpng's simplified reader as 8-bit RGBA: what every picture decoded to before the chunk checks.
std::vector<unsigned char> referenceDecode(const std::vector<unsigned char>& data) {
    png_image image;
    // libpng requires the control structure to be zeroed and its version set before the first
    // call.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data.data(), data.size())) return {};
    // Must come after the begin call, which fills `format` with the file's own, and before
    // PNG_IMAGE_SIZE, which depends on it: a 3 x 2 picture needs 24 bytes as RGBA.
    image.format = PNG_FORMAT_RGBA;
    std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means tightly packed rows, the layout the comparison with `pixels()`
    // needs. On failure the result is emptied, so the caller sees the same sign as for a refused
    // header.
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) pixels.clear();
    png_image_free(&image);
    return pixels;
}

TEST(ImageTest, EveryShippedPictureDecodesBitForBitAsBefore) {
    // Counted because the loop would also pass if it met no pictures at all.
    size_t pictures = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(WALLHOPPERS_RESOURCES_DIR)) {
        if (entry.path().extension() != ".png") continue;
        SCOPED_TRACE(entry.path().string());
        std::vector<unsigned char> data = engine::FileUtils::getInstance()->getDataFromFile(entry.path().string());
        // A shipped picture must also fit the file size limit, so this fails if one outgrows it.
        ASSERT_LE(data.size(), Image::kMaxFileBytes);
        std::vector<unsigned char> expected = referenceDecode(data);
        // An empty reference means libpng itself could not read the file, so there would be
        // nothing to compare with.
        ASSERT_FALSE(expected.empty());
        Image image;
        ASSERT_TRUE(image.initWithData(data.data(), data.size()));
        EXPECT_TRUE(image.pixels() == expected);
        ++pictures;
    }
    EXPECT_GT(pictures, 400u) << "the shipped pictures were not found";
}

TEST(ImageTest, MissingFileAndEmptyImageFailWithOneLogLine) {
    res_test::TempDir dir;
    res_test::LogCapture log;
    Image image;
    EXPECT_FALSE(image.initWithFile(dir.path() + "absent.png"));
    EXPECT_EQ(log.lines().size(), 1u) << log.joined();

    // Cleared so that the next count covers the failed save alone.
    log.clear();
    // The failed load left `image` without pixels, so there is nothing to encode; the save must
    // fail and leave no file behind.
    EXPECT_FALSE(image.saveToPNG(dir.path() + "empty.png"));
    EXPECT_EQ(log.lines().size(), 1u) << log.joined();
    EXPECT_FALSE(engine::FileUtils::getInstance()->isFileExist(dir.path() + "empty.png"));
}

}  // namespace
