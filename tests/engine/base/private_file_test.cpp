// Private files and directories: 0600 and 0700 whatever the umask, an existing file loses its group
// and other permissions and keeps its content and its owner's own bits, and nothing but a regular
// file or directory is changed. The writable directory's files written through FileUtils are private,
// a file written elsewhere is not.
#include "engine/base/private_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/base/log.h"
#include "engine/res/file_utils.h"
#include "engine/store/user_default.h"

namespace {

namespace fs = std::filesystem;
namespace pf = engine::private_file;

unsigned modeOf(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 01000000;
}

std::string contentOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class PrivateFile : public ::testing::Test {
protected:
    void SetUp() override {
        // No umask: whatever mode a call asks for shows in full.
        umask_ = umask(0);
        std::string pattern = (fs::temp_directory_path() / "wh-private-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern + "/";
    }
    void TearDown() override {
        umask(umask_);
        engine::FileUtils::reset();
        fs::remove_all(dir_);
    }
    std::string plant(const std::string& name, mode_t mode, const std::string& text = "old") {
        std::string path = dir_ + name;
        std::ofstream(path, std::ios::binary) << text;
        chmod(path.c_str(), mode);
        return path;
    }

    std::string dir_;
    mode_t umask_ = 0;
};

TEST_F(PrivateFile, OpeningCreatesPrivateAndTightensWhatOthersCouldRead) {
    struct Case {
        const char* what;
        bool exists;
        mode_t before;
        const char* mode;  // fopen's, or null for open(2) with O_WRONLY | O_APPEND
        const char* content;
    } cases[] = {
        {"a new file by open", false, 0, nullptr, "new"},  {"a new file by fopen w", false, 0, "w", "new"},
        {"a new file by fopen ab", false, 0, "ab", "new"}, {"a 0644 file appended to", true, 0644, "a", "oldnew"},
        {"a 0666 file rewritten", true, 0666, "w", "new"}, {"a 0640 file by open", true, 0640, nullptr, "oldnew"},
        {"a 0600 file stays", true, 0600, "a", "oldnew"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = dir_ + "file" + std::to_string(n++);
        if (c.exists) plant(path.substr(dir_.size()), c.before);
        if (c.mode) {
            std::FILE* file = pf::fopen(path, c.mode);
            ASSERT_NE(file, nullptr);
            std::fputs("new", file);
            std::fclose(file);
        } else {
            int fd = pf::open(path, O_WRONLY | O_APPEND);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(write(fd, "new", 3), 3);
            close(fd);
        }
        EXPECT_EQ(modeOf(path), 0600u);
        EXPECT_EQ(contentOf(path), c.content);
    }
    errno = 0;
    EXPECT_EQ(pf::fopen(dir_ + "never", "r"), nullptr) << "only writing modes";
    EXPECT_EQ(errno, EINVAL);
    EXPECT_FALSE(fs::exists(dir_ + "never"));
    EXPECT_EQ(pf::open(dir_ + "no/such/dir/file", O_WRONLY), -1);
}

TEST_F(PrivateFile, TighteningDropsOnlyGroupAndOtherBitsOfRegularFilesAndDirectories) {
    struct Case {
        const char* name;
        mode_t before, after;
    } files[] = {{"shared", 0644, 0600}, {"all", 0777, 0700}, {"readOnly", 0444, 0400}, {"private", 0600, 0600}};
    for (const Case& c : files) {
        std::string path = plant(c.name, c.before);
        EXPECT_TRUE(pf::tighten(path)) << c.name;
        EXPECT_EQ(modeOf(path), unsigned(c.after)) << c.name;
    }
    EXPECT_TRUE(pf::tighten(dir_ + "missing")) << "nothing to tighten";
    EXPECT_FALSE(fs::exists(dir_ + "missing")) << "and nothing created";

    // A fifo under a data file's name neither blocks nor changes; a directory is not a file.
    ASSERT_EQ(mkfifo((dir_ + "fifo").c_str(), 0644), 0);
    EXPECT_TRUE(pf::tighten(dir_ + "fifo"));
    EXPECT_EQ(modeOf(dir_ + "fifo"), 0644u);
    int fd = pf::open(dir_ + "fifo", O_RDWR);  // O_RDWR: opening a fifo does not wait for a peer
    ASSERT_GE(fd, 0);
    close(fd);
    EXPECT_EQ(modeOf(dir_ + "fifo"), 0644u);
    ASSERT_EQ(mkdir((dir_ + "sub").c_str(), 0755), 0);
    EXPECT_TRUE(pf::tighten(dir_ + "sub"));
    EXPECT_EQ(modeOf(dir_ + "sub"), 0755u);

    EXPECT_TRUE(pf::tightenDirectory(dir_ + "sub"));
    EXPECT_EQ(modeOf(dir_ + "sub"), 0700u);
    std::string file = plant("notADirectory", 0644);
    EXPECT_TRUE(pf::tightenDirectory(file));
    EXPECT_EQ(modeOf(file), 0644u);
}

TEST_F(PrivateFile, NewDirectoriesArePrivateAndExistingOnesKeepTheirMode) {
    EXPECT_TRUE(pf::makeDirectory(dir_ + "made"));
    EXPECT_EQ(modeOf(dir_ + "made"), 0700u);
    ASSERT_EQ(mkdir((dir_ + "shared").c_str(), 0755), 0);
    EXPECT_TRUE(pf::makeDirectory(dir_ + "shared"));
    EXPECT_EQ(modeOf(dir_ + "shared"), 0755u);
    plant("file", 0644);
    EXPECT_FALSE(pf::makeDirectory(dir_ + "file"));

    // The writable directory, with every level the engine has to make.
    engine::FileUtils::getInstance()->setWritablePath(dir_ + "a/b/data");
    for (const char* level : {"a", "a/b", "a/b/data"}) EXPECT_EQ(modeOf(dir_ + level), 0700u) << level;
}

TEST_F(PrivateFile, FilesWrittenIntoTheWritableDirectoryArePrivateAndOthersAreNot) {
    engine::FileUtils* files = engine::FileUtils::getInstance();
    files->setWritablePath(dir_ + "data");
    std::string data = files->getWritablePath();
    plant("data/replaced", 0644);
    ASSERT_EQ(mkdir((dir_ + "elsewhere").c_str(), 0755), 0);
    struct Case {
        std::string path;
        unsigned mode;
    } cases[] = {
        {data + "fresh", 0600},
        {data + "replaced", 0600},
        {dir_ + "elsewhere/shot.png", 0644},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(files->writeStringToFile("text", c.path)) << c.path;
        EXPECT_EQ(modeOf(c.path), c.mode) << c.path;
        EXPECT_EQ(contentOf(c.path), "text") << c.path;
    }
    // A relative name inside it counts as inside.
    std::string cwd = fs::current_path().string();
    fs::current_path(dir_);
    EXPECT_TRUE(files->writeStringToFile("text", "data/relative"));
    EXPECT_TRUE(files->writeStringToFile("text", "elsewhere/relative"));
    fs::current_path(cwd);
    EXPECT_EQ(modeOf(data + "relative"), 0600u);
    EXPECT_EQ(modeOf(dir_ + "elsewhere/relative"), 0644u);
}

TEST_F(PrivateFile, TheStoreAndTheCopiesItsRepairMakesArePrivate) {
    // Not a database: it is moved aside and a new store is written from what could be read.
    std::string store = plant("UserDefault.sqlite", 0644, std::string(200, 'x'));
    engine::setLogToStderr(false);
    engine::UserDefault::reset();
    engine::UserDefault::setStorePath(store);
    engine::UserDefault* values = engine::UserDefault::getInstance();
    ASSERT_TRUE(values->isPersistent());
    values->setStringForKey("key", "value");
    values->flush();
    int files = 0;
    for (const auto& entry : fs::directory_iterator(dir_)) {
        ++files;
        EXPECT_EQ(modeOf(entry.path()), 0600u) << entry.path();
    }
    EXPECT_TRUE(fs::exists(store + ".corrupt"));
    EXPECT_GE(files, 2);
    engine::UserDefault::reset();
    engine::UserDefault::setStorePath("");
    engine::setLogToStderr(true);
}

}  // namespace
