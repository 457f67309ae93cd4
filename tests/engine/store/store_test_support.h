// What the store's tests share: whole-file reads and writes for damaging a store by hand, and a
// fixture giving each test a fresh directory with the store pointed at UserDefault.sqlite in it.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/base/log.h"
#include "engine/store/user_default.h"

namespace store_test {

// The page size the tests' stores are built with.
constexpr size_t kPage = 4096;

inline std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Logs stay off stderr and the "STORE:" lines are kept in logs_; the directory goes in TearDown.
class StoreDirTest : public ::testing::Test {
protected:
    explicit StoreDirTest(const char* dirPrefix) : dirPrefix_(dirPrefix) {}

    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / (dirPrefix_ + "-XXXXXX")).string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        path_ = dir_ / "UserDefault.sqlite";
        engine::UserDefault::reset();
        engine::UserDefault::setStorePath(path_.string());
        engine::setLogToStderr(false);
        sink_ = engine::addLogSink([this](const std::string& line) {
            if (line.rfind("STORE:", 0) == 0) logs_.push_back(line);
        });
    }
    void TearDown() override {
        engine::UserDefault::reset();
        engine::removeLogSink(sink_);
        engine::setLogToStderr(true);
        std::filesystem::remove_all(dir_);
    }

    std::filesystem::path dir_;
    std::filesystem::path path_;
    std::vector<std::string> logs_;
    int sink_ = 0;

private:
    std::string dirPrefix_;
};

}  // namespace store_test
