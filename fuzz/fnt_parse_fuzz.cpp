// Fuzzes the .fnt reader and the text layout: the first line of the input is laid out with the font
// made from the rest, under each alignment and with and without wrapping.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/base/log.h"
#include "engine/base/ref.h"
#include "engine/res/bmfont.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = (engine::setLogToStderr(false), true);
    (void)quiet;

    std::string input(reinterpret_cast<const char*>(data), size);
    size_t split = input.find('\n');
    std::string text = split == std::string::npos ? input : input.substr(0, split);
    std::string fnt = split == std::string::npos ? input : input.substr(split + 1);

    engine::BMFontConfiguration* font = engine::BMFontConfiguration::createWithString(fnt, "fuzz.fnt");
    if (font) {
        if (font->lineHeight <= 0 || font->glyphCount() == 0) std::abort();
        for (auto align :
             {engine::TextHAlignment::LEFT, engine::TextHAlignment::CENTER, engine::TextHAlignment::RIGHT}) {
            for (float maxWidth : {0.0f, 1.0f, 50.0f}) {
                engine::Size box;
                auto quads = font->layoutText(text, align, maxWidth, &box);
                if (!std::isfinite(box.width) || !std::isfinite(box.height) || box.width < 0 || box.height < 0)
                    std::abort();
                if (quads.size() > text.size()) std::abort();  // at most one quad per byte
            }
        }
    }
    engine::AutoreleasePool::getInstance().clear();
    return 0;
}
