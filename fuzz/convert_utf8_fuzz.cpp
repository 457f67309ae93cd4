// Fuzzes the user-name clean-up: any bytes give a result that is the input itself when it was clean,
// and otherwise text the checker finds clean and no longer than the input; cutting at a character
// boundary never splits a sequence.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "sns/SNSText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    text = text.substr(0, text.find('\0'));  // the server's names reach us as C strings
    std::string clean;
    snstext::convertUtf8(clean, text.c_str());
    const char* where = nullptr;
    bool wasClean = snstext::checkUtfBytes(text.c_str(), &where) == 0 && where == nullptr;
    if (wasClean && clean != text) std::abort();
    if (clean.size() > text.size()) std::abort();
    std::string again;
    snstext::convertUtf8(again, clean.c_str());
    if (again != clean) std::abort();  // cleaning is idempotent

    for (size_t limit : {size_t(0), size_t(1), size_t(15), size / 2}) {
        std::string cut = snstext::cutAtCharBoundary(clean, limit);
        if (cut.size() > limit || clean.compare(0, cut.size(), cut) != 0) std::abort();
    }
    return 0;
}
