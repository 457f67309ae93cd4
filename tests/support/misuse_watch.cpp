// Collects the misuse lines the engine logs during a test and turns them into test failures.
#include "support/misuse_watch.h"

#include <gtest/gtest.h>

#include "engine/base/log.h"

namespace support {

bool isEngineMisuse(const std::string& line) {
    static const char* const kPrefixes[] = {
        "NODE:", "ACTIONS:", "SCHEDULER:", "DIRECTOR:", "INPUT:", "REF:", "TRANSITION:", "SPRITE:"};
    // Dropping work posted for the old scenes is what a reset is for, not a misuse.
    if (line.rfind("DIRECTOR: reset dropped", 0) == 0) return false;
    for (const char* prefix : kPrefixes) {
        if (line.rfind(prefix, 0) == 0) return true;
    }
    return false;
}

MisuseWatch::MisuseWatch() {
    sink_ = engine::addLogSink([this](const std::string& line) {
        if (!isEngineMisuse(line)) return;
        std::lock_guard<std::mutex> lock(mutex_);
        lines_.push_back(line);
    });
}

MisuseWatch::~MisuseWatch() { engine::removeLogSink(sink_); }

void MisuseWatch::expect(const std::string& fragment) {
    std::lock_guard<std::mutex> lock(mutex_);
    expected_.push_back(fragment);
}

void MisuseWatch::check() {
    std::vector<std::string> lines;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        lines.swap(lines_);
    }
    for (const std::string& line : lines) {
        bool wanted = false;
        for (const std::string& fragment : expected_) wanted = wanted || line.find(fragment) != std::string::npos;
        if (!wanted) ADD_FAILURE() << "engine misuse logged: " << line;
    }
}

}  // namespace support
