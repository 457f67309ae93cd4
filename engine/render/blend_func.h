// How a quad's colour combines with what is already drawn; values are the GL ES 2.0 blend factors.
#pragma once

#include <cstdint>
#include <cstring>

namespace engine {

struct BlendFunc {
    uint32_t src = 0x0302;  // GL_SRC_ALPHA
    uint32_t dst = 0x0303;  // GL_ONE_MINUS_SRC_ALPHA

    // One comparison where two would do the same (this runs for every quad).
    constexpr bool operator==(const BlendFunc& o) const { return ((src ^ o.src) | (dst ^ o.dst)) == 0; }
    constexpr bool operator!=(const BlendFunc& o) const { return !(*this == o); }
    // Both words as one, for a comparison in one instruction.
    uint64_t bits() const {
        uint64_t both;
        std::memcpy(&both, this, sizeof both);
        return both;
    }

    // Our textures keep straight alpha, so this is the default of every node.
    static constexpr BlendFunc alphaNonPremultiplied() { return {0x0302, 0x0303}; }
    static constexpr BlendFunc alphaPremultiplied() { return {1, 0x0303}; }
    static constexpr BlendFunc additive() { return {0x0302, 1}; }
    static constexpr BlendFunc disabled() { return {1, 0}; }
};

}  // namespace engine
