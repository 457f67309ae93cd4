// Engine misuse that the engine only logs ("NODE: ...", "ACTIONS: ...") fails the test in which it is
// logged: a fixture holds a MisuseWatch for the test's length and calls check() in its TearDown.
#pragma once

#include <mutex>
#include <string>
#include <vector>

namespace support {

// Whether a log line reports a misuse of the engine's own interfaces (a null child, an action run
// twice, a scheduler call from inside an update, ...), as opposed to bad input such as a damaged file.
bool isEngineMisuse(const std::string& line);

class MisuseWatch {
public:
    MisuseWatch();
    ~MisuseWatch();
    MisuseWatch(const MisuseWatch&) = delete;
    MisuseWatch& operator=(const MisuseWatch&) = delete;

    // A test that provokes a misuse on purpose names a fragment of the line it expects.
    void expect(const std::string& fragment);
    // Adds a test failure for every misuse line logged since the last check that no expect() covers.
    void check();

private:
    int sink_ = 0;
    std::mutex mutex_;  // lines may come from any thread
    std::vector<std::string> lines_;
    std::vector<std::string> expected_;
};

}  // namespace support
