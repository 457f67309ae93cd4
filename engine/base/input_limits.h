// The limits on what the game reads from outside: server answers, their headers, JSON documents and
// the files a server or another program could have written. Real inputs stay far below each one; an
// input past a limit is refused as damaged, with one log line, on the reader's usual failure path.
#pragma once

#include <cstddef>

namespace engine::limits {

// A server answer's body (leaderboard actions, graph answers, the device report): real ones are a few KB.
constexpr std::size_t kMaxAnswerBytes = std::size_t{1} << 20;

// All header lines of one answer together, redirects included.
constexpr std::size_t kMaxHeaderBytes = std::size_t{64} << 10;

// Redirects a GET or DELETE may follow.
constexpr long kMaxRedirects = 5;

// Nesting of arrays and objects in any JSON document we parse; the deepest real one is 4.
constexpr unsigned kMaxJsonDepth = 64;

// The leaderboard cache file: a few hundred player records at most.
constexpr std::size_t kMaxCacheFileBytes = std::size_t{4} << 20;

// A replay file (--replay): 24 hours of play tapping five times a second take about half of it.
constexpr std::size_t kMaxReplayBytes = std::size_t{64} << 20;

}  // namespace engine::limits
