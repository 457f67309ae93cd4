// The command list: appending without reallocation once warm, and the stable global-z sort.
#include "engine/render/command_list.h"

#include <algorithm>
#include <cstring>

namespace engine {
namespace render {

// Ids start at 2, because 0 means nothing is kept and 1 is kAsGiven. The counter is a plain static
// without a lock, so a second thread could hand out one id twice.
uint32_t QuadMapping::newId() {
    static uint32_t next = kAsGiven + 1;
    return next++;
}

// Keeps the bits of a, b, c, d beside the result, so that holdsFor can tell later whether the
// corners still apply. The copy reads four floats on from t.a, so those members must stay adjacent
// and in that order. The translation is left out here; placeTranslated adds it.
void LinearCorners::take(const QuadCorners& corners, const AffineTransform& t) {
    std::memcpy(linear, &t.a, sizeof linear);
#if defined(__SSE2__)
    // Two corners at a time, as lanes {x, y, x', y'}: {a, b, a, b} * {px, px, px', px'} + ...
    auto pair = [](const float* two) {
        const __m128 low = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(two)));
        return _mm_movelh_ps(low, low);
    };
    const __m128 ab = pair(&t.a), cd = pair(&t.c);
    for (int half = 0; half < 2; ++half) {
        _mm_store_ps(xy[half], _mm_add_ps(_mm_mul_ps(ab, _mm_load_ps(corners.x[half])),
                                          _mm_mul_ps(cd, _mm_load_ps(corners.y[half]))));
    }
#else
    for (int i = 0; i < 4; ++i) {
        const float px = corners.cornerX(i), py = corners.cornerY(i);
        // Corner 3 lands in xy[1][2] and xy[1][3], the same place the SSE2 branch stores it, so
        // placeTranslated can read either result.
        xy[i / 2][(i % 2) * 2] = t.a * px + t.c * py;
        xy[i / 2][(i % 2) * 2 + 1] = t.b * px + t.d * py;
    }
#endif
}

uint32_t QuadStream::newStamp() {
    // Frame-loop thread, as the streams themselves. Neither 0 nor kNoStamp is ever a frame's.
    static uint32_t last = 0;
    // After 2^32 - 2 stamps the counter reaches kNoStamp and then wraps to 0; the loop steps over
    // both.
    do {
        ++last;
    } while (last == 0 || last == kNoStamp);
    return last;
}

// The returned reference points into the vector, so it holds only until the next push, which may
// move the storage.
Command& CommandList::push(CommandType type, float globalZ) {
    commands.emplace_back();
    Command& command = commands.back();
    command.type = type;
    command.globalZ = globalZ;
    command.sequence = static_cast<uint32_t>(commands.size() - 1);
    return command;
}

QuadCommand& CommandList::addQuad(float globalZ) {
    Command& command = push(CommandType::Quad, globalZ);
    command.quad.globalZ = globalZ;
    return command.quad;
}

void CommandList::addStencilBegin(float globalZ, bool inverted, float alphaThreshold) {
    Command& command = push(CommandType::StencilBegin, globalZ);
    command.stencil.inverted = inverted;
    command.stencil.alphaThreshold = alphaThreshold;
}

void CommandList::addStencilContentBegin(float globalZ) { push(CommandType::StencilContentBegin, globalZ); }

void CommandList::addStencilEnd(float globalZ) { push(CommandType::StencilEnd, globalZ); }

void CommandList::sortByGlobalZ() {
    bool ordered = true;
    // Stops at the first pair out of order. A list whose z never falls, such as 0, 0, 1, skips the
    // sort.
    for (size_t i = 1; i < commands.size() && ordered; ++i) ordered = commands[i - 1].globalZ <= commands[i].globalZ;
    if (ordered) return;
    // std::stable_sort may allocate; the sequence number makes std::sort stable instead.
    std::sort(commands.begin(), commands.end(), [](const Command& a, const Command& b) {
        // With z 1, 0, 1 and sequences 0, 1, 2 the order becomes 1, 0, 2: the two commands at z 1
        // keep their emission order.
        if (a.globalZ != b.globalZ) return a.globalZ < b.globalZ;
        return a.sequence < b.sequence;
    });
}

unsigned CommandList::quadCount() const {
    unsigned count = 0;
    for (const Command& command : commands) count += command.type == CommandType::Quad ? 1 : 0;
    return count;
}

void setQuadVertices(QuadCommand& quad, const AffineTransform& nodeToWorld, const Vec2 (&corners)[4],
                     const Vec2 (&uv)[4], const Color3B& color, uint8_t opacity) {
    for (int i = 0; i < 4; ++i) {
        Vec2 p = nodeToWorld.apply(corners[i]);
        Vertex& v = quad.v[i];
        v.x = p.x;
        v.y = p.y;
        v.r = color.r;
        v.g = color.g;
        v.b = color.b;
        v.a = opacity;
        v.u = uv[i].x;
        v.v = uv[i].y;
    }
}

}  // namespace render
}  // namespace engine
