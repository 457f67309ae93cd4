// Outside text in a log line (answer bodies, names, paths) cannot forge or break lines: every sink
// (the console, the log file, the events file, the Android log's stand-in) gets each logged event as
// one line, its control characters escaped and the game's own texts as they were.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "desktop/event_recorder.h"
#include "desktop/log_output.h"
#include "engine/base/log.h"
#include "platform/jni/AndroidLog.h"

namespace {

namespace fs = std::filesystem;

struct Case {
    const char* what;
    std::string text;    // as a server or a file gave it
    std::string logged;  // as every sink shows it
};

const Case kCases[] = {
    {"a forged line", "ok\n2024-01-01 00:00:00.000 STORE: forged", "ok\\n2024-01-01 00:00:00.000 STORE: forged"},
    {"carriage return and tab", "a\r\nb\tc", "a\\r\\nb\\tc"},
    {"terminal escapes", "\x1b[31mred\x1b[0m\x07", "\\u001B[31mred\\u001B[0m\\u0007"},
    {"DEL and the C1 controls", "\x7f \xc2\x85 \xc2\x9b", "\\u007F \\u0085 \\u009B"},
    {"line and paragraph separators", "a\xe2\x80\xa8z\xe2\x80\xa9", "a\\u2028z\\u2029"},
    {"bytes that are not UTF-8", "\x9b[2J \xff \xc0\xaf \xed\xa0\x80 \xe2\x82",
     "\\x9B[2J \\xFF \\xC0\\xAF \\xED\\xA0\\x80 \\xE2\\x82"},
    {"UTF-8 and backslashes as they are", "caf\xc3\xa9 \xe5\x88\x9d \xf0\x9f\x90\xa6 \\n \\u001B",
     "caf\xc3\xa9 \xe5\x88\x9d \xf0\x9f\x90\xa6 \\n \\u001B"},
    {"a body ending in a newline", "{\"errcode\":0}\n", "{\"errcode\":0}\\n"},
};

// Every case as the game logs outside text: with and without a format's own final newline, which
// ends the line and is not escaped. Then one of the game's fixed lines.
std::vector<std::string> logCases() {
    std::vector<std::string> expected;
    for (const Case& c : kCases) {
        engine::log("NET: answer %s", c.text.c_str());
        engine::log("NET: answer %s\n", c.text.c_str());
        expected.insert(expected.end(), 2, "NET: answer " + c.logged);
    }
    engine::log("CSNSRequest::efficacyData() /GetParseError :%s\n", "Invalid value.");
    expected.push_back("CSNSRequest::efficacyData() /GetParseError :Invalid value.");
    return expected;
}

std::vector<std::string> linesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Standard error into a file for as long as it lives.
class StderrCapture {
public:
    explicit StderrCapture(std::string path) : path_(std::move(path)) {
        std::fflush(stderr);
        saved_ = dup(STDERR_FILENO);
        int fd = open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, STDERR_FILENO);
        close(fd);
    }
    ~StderrCapture() { restore(); }
    std::vector<std::string> lines() {
        restore();
        return linesOf(path_);
    }

private:
    void restore() {
        if (saved_ < 0) return;
        std::fflush(stderr);
        dup2(saved_, STDERR_FILENO);
        close(saved_);
        saved_ = -1;
    }
    std::string path_;
    int saved_ = -1;
};

class LogLines : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "wh-loglines-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern + "/";
    }
    void TearDown() override { fs::remove_all(dir_); }

    // The texts of the events file's lines of one kind.
    std::vector<std::string> eventTexts(const std::string& kind) const {
        std::vector<std::string> texts;
        for (const std::string& line : linesOf(dir_ + "events.jsonl")) {
            rapidjson::Document event;
            event.Parse(line.c_str());
            EXPECT_FALSE(event.HasParseError()) << line;
            if (!event.HasParseError() && event["kind"].GetString() == kind) texts.push_back(event["text"].GetString());
        }
        return texts;
    }

    std::string dir_;
};

TEST_F(LogLines, TheConsoleGetsOneEscapedLinePerEvent) {
    engine::setLogToStderr(true);
    StderrCapture console(dir_ + "stderr.txt");
    std::vector<std::string> expected = logCases();
    EXPECT_EQ(console.lines(), expected);
}

TEST_F(LogLines, TheLogFileTheVerboseConsoleAndTheEventsFileGetOneEscapedLinePerEvent) {
    std::vector<std::string> expected;
    std::vector<std::string> console;
    {
        StderrCapture capture(dir_ + "stderr.txt");
        runner::EventRecorder events;
        ASSERT_TRUE(events.open(dir_ + "events.jsonl"));
        runner::LogOutput output;
        ASSERT_TRUE(output.start(dir_, true));
        expected = logCases();
        console = capture.lines();
    }
    EXPECT_EQ(console, expected);
    std::vector<std::string> file;
    for (const std::string& line : linesOf(dir_ + runner::LogOutput::kFileName)) {
        // After the time stamp "2024-01-01 00:00:00.000 ".
        ASSERT_GT(line.size(), 24u) << line;
        file.push_back(line.substr(24));
    }
    EXPECT_EQ(file, expected);
    EXPECT_EQ(eventTexts("log"), expected);
}

TEST_F(LogLines, TheAndroidLogGetsTheSameEscapes) {
    std::vector<std::string> expected;
    {
        runner::EventRecorder events;
        ASSERT_TRUE(events.open(dir_ + "events.jsonl"));
        engine::setLogToStderr(false);
        for (const Case& c : kCases) {
            platform::debugLogMain(c.text.c_str());
            expected.push_back(c.logged);
        }
        platform::debugLogMain("pushHandle");
        expected.push_back("pushHandle");
        engine::setLogToStderr(true);
    }
    EXPECT_EQ(eventTexts("androidlog"), expected) << "what the phone's log gets";
    std::vector<std::string> logLines;
    for (const std::string& text : expected) logLines.push_back("D/main: " + text);
    EXPECT_EQ(eventTexts("log"), logLines);
}

}  // namespace
