// FileUtils: search-path order, the writable directory, misses and whole-file reads and writes.
#include "engine/res/file_utils.h"

#include <gtest/gtest.h>

#include "res_test_env.h"

using engine::FileUtils;

namespace {

// Gives each test its own scratch directory as the resource root. The directory is a member, so it
// exists before SetUp and is deleted after TearDown has reset FileUtils.
class FileUtilsTest : public ::testing::Test {
protected:
    void SetUp() override {
        FileUtils::reset();
        // Fetched after the reset, so the root set below is not wiped again before the test runs.
        files = FileUtils::getInstance();
        files->setResourceRoot(dir.path());
    }
    void TearDown() override { FileUtils::reset(); }

    res_test::TempDir dir;
    FileUtils* files = nullptr;
};

// Relative paths are joined to the root, while an absolute one stays as it is. Each stored path
// ends in exactly one slash, whether or not the caller wrote it.
TEST_F(FileUtilsTest, SearchPathsResolveAgainstTheRootAndKeepTheirOrder) {
    files->addSearchPath("res");
    files->addSearchPath("fonts/");
    files->addSearchPath("/abs/dir");
    files->addSearchPath("res");  // already there: not added again
    std::vector<std::string> expected = {dir.path() + "res/", dir.path() + "fonts/", "/abs/dir/"};
    EXPECT_EQ(files->getSearchPaths(), expected);

    // Setting the list replaces the earlier paths rather than adding to them, and keeps the given
    // order even though it is not alphabetical.
    files->setSearchPaths({"b", "a"});
    expected = {dir.path() + "b/", dir.path() + "a/"};
    EXPECT_EQ(files->getSearchPaths(), expected);
}

TEST_F(FileUtilsTest, TheFirstSearchPathHoldingTheNameWins) {
    dir.write("a/both.txt", "from a");
    dir.write("b/both.txt", "from b");
    dir.write("b/only_b.txt", "b");
    dir.write("b/sub/deep.txt", "deep");
    files->addSearchPath("a");
    files->addSearchPath("b");

    EXPECT_EQ(files->fullPathForFilename("both.txt"), dir.path() + "a/both.txt");
    EXPECT_EQ(files->getStringFromFile("both.txt"), "from a");
    // A name missing from the first path falls through to the next one. The name may itself
    // contain folders, as in the check below.
    EXPECT_EQ(files->fullPathForFilename("only_b.txt"), dir.path() + "b/only_b.txt");
    EXPECT_EQ(files->fullPathForFilename("sub/deep.txt"), dir.path() + "b/sub/deep.txt");

    // Reordering the paths must not serve a stale cached answer.
    files->setSearchPaths({"b", "a"});
    EXPECT_EQ(files->getStringFromFile("both.txt"), "from b");
}

TEST_F(FileUtilsTest, TheWritableDirectoryAddedFirstShadowsTheAssets) {
    dir.write("res/save.txt", "shipped");
    dir.write("res/other.txt", "shipped");
    files->setWritablePath(dir.path() + "data/nested");  // created on the way
    EXPECT_EQ(files->getWritablePath(), dir.path() + "data/nested/");
    EXPECT_TRUE(files->isDirectoryExist(files->getWritablePath()));

    // The precedence comes from the order of these two calls. save.txt exists in both places and
    // the writable copy is found first; other.txt exists only in res and is still reached.
    files->addSearchPath(files->getWritablePath());
    files->addSearchPath("res");
    ASSERT_TRUE(files->writeStringToFile("saved", files->getWritablePath() + "save.txt"));
    EXPECT_EQ(files->getStringFromFile("save.txt"), "saved");
    EXPECT_EQ(files->getStringFromFile("other.txt"), "shipped");
}

TEST_F(FileUtilsTest, AFileThatAppearsAfterAMissIsFound) {
    files->addSearchPath("res");
    // This first lookup has to come before the write. It gives a cache the chance to remember the
    // miss, which would make the second lookup fail.
    EXPECT_FALSE(files->isFileExist("late.txt"));
    dir.write("res/late.txt", "here");
    EXPECT_TRUE(files->isFileExist("late.txt"));
}

TEST_F(FileUtilsTest, MissingFilesGiveEmptyResultsAndOneLogLineOnRead) {
    // Writing a file inside it is what creates "folder", the directory that must not pass for a
    // file below.
    dir.write("res/folder/inside.txt", "x");
    files->addSearchPath("res");
    res_test::LogCapture log;

    EXPECT_EQ(files->fullPathForFilename("nope.png"), "");
    EXPECT_EQ(files->fullPathForFilename(""), "");
    EXPECT_EQ(files->fullPathForFilename("folder"), "") << "a directory is not a file";
    EXPECT_EQ(files->fullPathForFilename(dir.path() + "res/nope.png"), "");
    EXPECT_FALSE(files->isFileExist("nope.png"));
    EXPECT_TRUE(log.lines().empty()) << "lookups do not log: " << log.joined();

    EXPECT_TRUE(files->getDataFromFile("nope.png").empty());
    // The capture has been running since before the lookups, so this count also shows that the
    // read adds one line and not a second one for its own failed lookup.
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0], "FILE: cannot read nope.png");
}

TEST_F(FileUtilsTest, AbsoluteNamesBypassTheSearchPaths) {
    // The explicit length of 3 is needed because the content starts with a zero byte, where a
    // plain C string would end. The read must return that byte too.
    std::string full = dir.write("elsewhere/file.bin", std::string("\0\1\2", 3));
    EXPECT_EQ(files->fullPathForFilename(full), full);
    EXPECT_EQ(files->getDataFromFile(full), (std::vector<unsigned char>{0, 1, 2}));
}

TEST_F(FileUtilsTest, WritesReplaceTheFileAndLeaveNoTemporary) {
    std::string target = dir.path() + "out.txt";
    ASSERT_TRUE(files->writeStringToFile("first", target));
    ASSERT_TRUE(files->writeStringToFile("second", target));
    EXPECT_EQ(files->getStringFromFile(target), "second");
    // A writer that goes through a ".tmp" file next to the target must have moved or removed it by
    // the time it returns.
    EXPECT_FALSE(files->isFileExist(target + ".tmp"));

    res_test::LogCapture log;
    // A write does not create missing parent folders, unlike setWritablePath; it returns false and
    // logs once.
    EXPECT_FALSE(files->writeStringToFile("x", dir.path() + "no/such/dir/out.txt"));
    EXPECT_EQ(log.lines().size(), 1u) << log.joined();
}

TEST_F(FileUtilsTest, WithoutSearchPathsNamesResolveInTheRoot) {
    dir.write("top.txt", "t");
    // With an empty list the root itself is searched, so the name resolves without any
    // addSearchPath call.
    EXPECT_EQ(files->fullPathForFilename("top.txt"), dir.path() + "top.txt");
}

}  // namespace
