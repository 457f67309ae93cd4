// Image and Texture2D: PNG round trip with straight alpha, and refusal of broken PNG data.
#include "engine/res/image.h"

#include <gtest/gtest.h>

#include "engine/res/file_utils.h"
#include "engine/res/texture2d.h"
#include "res_test_env.h"

using engine::Image;

namespace {

// 3 x 2 pixels, all different; one fully transparent pixel keeps its colour (straight alpha).
std::vector<unsigned char> samplePixels() {
    // Four bytes per pixel in R, G, B, A order, row by row from the top. Pixel (x, y) starts at (y
    // * 3 + x) * 4, so the alpha of (0, 1) is byte 15, which is 40.
    return {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 10, 20, 30, 40, 200, 100, 50, 255, 1, 2, 3, 4};
}

std::vector<unsigned char> encodedSample(const res_test::TempDir& dir) {
    Image image;
    auto pixels = samplePixels();
    // These are EXPECT and not ASSERT because googletest's fatal assertions work only in functions
    // returning void. After a failure the result can be empty, which is why the callers check its
    // size.
    EXPECT_TRUE(image.initWithRawData(pixels.data(), 3, 2));
    EXPECT_TRUE(image.saveToPNG(dir.path() + "sample.png"));
    return engine::FileUtils::getInstance()->getDataFromFile(dir.path() + "sample.png");
}

TEST(ImageTest, SavedPngLoadsBackWithTheSameSizeAndPixels) {
    res_test::TempDir dir;
    // Called here mainly for its side effect: it leaves sample.png in the directory for the load
    // below.
    ASSERT_FALSE(encodedSample(dir).empty());

    Image loaded;
    ASSERT_TRUE(loaded.initWithFile(dir.path() + "sample.png"));
    EXPECT_EQ(loaded.getWidth(), 3);
    EXPECT_EQ(loaded.getHeight(), 2);
    // The exact comparison would catch premultiplied alpha, which would turn the transparent blue
    // pixel (0, 0, 255, 0) into (0, 0, 0, 0).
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
    EXPECT_EQ(texture->alphaAt(1, 0), 128);
    EXPECT_EQ(texture->alphaAt(0, 1), 40);
    // x = 3 is the first column past the right edge. It must give 0 and not run on into the next
    // row, whose first alpha is 40.
    EXPECT_EQ(texture->alphaAt(3, 0), 0) << "outside the picture";
    EXPECT_EQ(texture->alphaAt(-1, 1), 0);
    // Cleared last, because the texture is used up to here without a retain.
    engine::AutoreleasePool::getInstance().clear();
}

TEST(ImageTest, BrokenPngDataIsRefusedWithOneLogLine) {
    res_test::TempDir dir;
    std::vector<unsigned char> good = encodedSample(dir);
    // The cuts and edits below use offsets up to 20 from either end, so a short or empty encoding
    // has to stop the test here.
    ASSERT_GT(good.size(), 60u);

    std::vector<unsigned char> flipped = good;
    flipped.at(flipped.size() - 20) ^= 0xFF;  // inside the image data: a CRC or inflate error
    std::vector<unsigned char> badHeader = good;
    // The 8-byte signature, chunk length, chunk type and width fill bytes 0 to 19, so byte 20 is
    // the highest byte of the height. The case cut at 20 bytes ends just before it.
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
        res_test::LogCapture log;
        Image image;
        // For the empty case data() may be a null pointer, so the decoder has to accept null with
        // a length of 0.
        EXPECT_FALSE(image.initWithData(c.data.data(), c.data.size()));
        // A refused picture leaves the image empty, even when decoding failed after the size had
        // been read.
        EXPECT_EQ(image.getWidth(), 0);
        EXPECT_EQ(image.getDataLen(), 0u);
        ASSERT_EQ(log.lines().size(), 1u) << log.joined();
        EXPECT_EQ(log.lines()[0].rfind("IMAGE: ", 0), 0u) << log.lines()[0];
    }
}

TEST(ImageTest, MissingFileAndEmptyImageFailWithOneLogLine) {
    res_test::TempDir dir;
    res_test::LogCapture log;
    Image image;
    EXPECT_FALSE(image.initWithFile(dir.path() + "absent.png"));
    EXPECT_EQ(log.lines().size(), 1u) << log.joined();

    // Clears the load failure's line so that the save failure is counted by itself.
    log.clear();
    EXPECT_FALSE(image.saveToPNG(dir.path() + "empty.png"));
    EXPECT_EQ(log.lines().size(), 1u) << log.joined();
    // An image without pixels must be refused without leaving an empty file behind.
    EXPECT_FALSE(engine::FileUtils::getInstance()->isFileExist(dir.path() + "empty.png"));
}

}  // namespace
