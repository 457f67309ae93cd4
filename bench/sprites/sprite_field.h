// What the three sprite benchmarks share: the 26 x 37 picture, the bouncing motion, the search for
// the largest sprite count whose frames stay within 1/60 s, and the fixed run measured under
// callgrind. Plain C++, no graphics library.
#pragma once

#include <valgrind/callgrind.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace sprite_bench {

constexpr int kWindowWidth = 800, kWindowHeight = 450;
constexpr int kSpriteWidth = 26, kSpriteHeight = 37;
constexpr double kBudgetMs = 1000.0 / 60.0;

// A round body with an outline and a beak on a transparent ground, RGBA8, row 0 at the top.
inline std::vector<unsigned char> spritePixels() {
    std::vector<unsigned char> pixels(kSpriteWidth * kSpriteHeight * 4, 0);
    for (int y = 0; y < kSpriteHeight; ++y) {
        for (int x = 0; x < kSpriteWidth; ++x) {
            float dx = (x + 0.5f - 13) / 12.5f, dy = (y + 0.5f - 20) / 16.5f;
            float r2 = dx * dx + dy * dy;
            unsigned char* p = &pixels[(y * kSpriteWidth + x) * 4];
            if (r2 < 0.8f) {
                p[0] = 250, p[1] = 200, p[2] = 40, p[3] = 255;
            } else if (r2 < 1.0f) {
                p[0] = 70, p[1] = 40, p[2] = 20, p[3] = 255;
            } else if (y < 6 && x > 10 && x < 16) {
                p[0] = 230, p[1] = 90, p[2] = 40, p[3] = 200;
            }
        }
    }
    return pixels;
}

// Positions are of the sprites' centres, y up, in window pixels.
struct SpriteField {
    std::vector<float> x, y, vx, vy;

    void resize(size_t count) {
        uint32_t seed = 12345u + static_cast<uint32_t>(x.size());
        auto next = [&seed] {
            seed = seed * 1664525u + 1013904223u;
            return (seed >> 8) / float(1 << 24);
        };
        while (x.size() < count) {
            x.push_back(kSpriteWidth / 2.0f + next() * (kWindowWidth - kSpriteWidth));
            y.push_back(kSpriteHeight / 2.0f + next() * (kWindowHeight - kSpriteHeight));
            vx.push_back((next() < 0.5f ? -1 : 1) * (60 + next() * 180));
            vy.push_back((next() < 0.5f ? -1 : 1) * (60 + next() * 180));
        }
        x.resize(count);
        y.resize(count);
        vx.resize(count);
        vy.resize(count);
    }

    void step(float dt) {
        const float minX = kSpriteWidth / 2.0f, maxX = kWindowWidth - minX;
        const float minY = kSpriteHeight / 2.0f, maxY = kWindowHeight - minY;
        for (size_t i = 0; i < x.size(); ++i) {
            x[i] += vx[i] * dt;
            y[i] += vy[i] * dt;
            if (x[i] < minX || x[i] > maxX) {
                vx[i] = -vx[i];
                x[i] = x[i] < minX ? minX : maxX;
            }
            if (y[i] < minY || y[i] > maxY) {
                vy[i] = -vy[i];
                y[i] = y[i] < minY ? minY : maxY;
            }
        }
    }
};

// Milliseconds a frame: the mean of `frames` frames after a few warm-up ones, the lowest of
// `batches` such means (the batch least disturbed by the rest of the machine); `frame` moves and
// draws once, returning false if the window closed.
inline double meanFrameMs(const std::function<bool()>& frame, int frames = 40, int warmUp = 8, int batches = 3) {
    for (int i = 0; i < warmUp; ++i) {
        if (!frame()) return 1e9;
    }
    double best = 1e9;
    for (int batch = 0; batch < batches; ++batch) {
        auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < frames; ++i) {
            if (!frame()) return 1e9;
        }
        double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / frames;
        if (ms < best) best = ms;
    }
    return best;
}

// Raises the count (doubling, then bisecting to about 1 %) while a frame stays within 1/60 s;
// returns the largest count that did. `measure(n)` gives the mean frame time with n sprites.
inline size_t largestCountAt60(const std::function<double(size_t)>& measure, bool verbose) {
    size_t good = 0, bad = 0;
    for (size_t n = 250; n <= 4000000; n *= 2) {
        double ms = measure(n);
        if (verbose) std::fprintf(stderr, "  %8zu sprites: %6.2f ms\n", n, ms);
        if (ms > kBudgetMs) {
            bad = n;
            break;
        }
        good = n;
    }
    if (bad == 0) return good;
    while (bad - good > good / 100 + 1) {
        size_t mid = good + (bad - good) / 2;
        double ms = measure(mid);
        if (verbose) std::fprintf(stderr, "  %8zu sprites: %6.2f ms\n", mid, ms);
        (ms > kBudgetMs ? bad : good) = mid;
    }
    return good;
}

// The command line every benchmark takes: [-v] for the search's steps, or --count N [--frames F]
// for one fixed run of F frames with N sprites, counted by callgrind (started with
// --instr-atstart=no) from the first measured frame to the last.
struct BenchArgs {
    bool verbose = false;
    size_t fixedCount = 0;
    int fixedFrames = 30;

    bool parse(int argc, char** argv, int first) {
        for (int i = first; i < argc; ++i) {
            std::string arg = argv[i];
            if (arg == "-v") {
                verbose = true;
            } else if (arg == "--count" && i + 1 < argc) {
                fixedCount = std::strtoul(argv[++i], nullptr, 10);
            } else if (arg == "--frames" && i + 1 < argc) {
                fixedFrames = std::atoi(argv[++i]);
            } else {
                return false;
            }
        }
        return fixedFrames > 0;
    }
};

// Warms up, then runs `frames` frames with callgrind counting only those.
inline void runCounted(const std::function<bool()>& frame, int frames, int warmUp = 10) {
    for (int i = 0; i < warmUp; ++i) frame();
    CALLGRIND_ZERO_STATS;
    CALLGRIND_START_INSTRUMENTATION;
    for (int i = 0; i < frames; ++i) frame();
    CALLGRIND_STOP_INSTRUMENTATION;
    CALLGRIND_DUMP_STATS_AT("measured frames");
}

}  // namespace sprite_bench
