/*
 * Checks that only a regular file counts as existing, not a folder or a missing name, and that the
 * folder part of a path is cut from its text without its final slash.
 */
#include "core/paths.h"

#include <gtest/gtest.h>

#include "test_dir.h"

namespace {

TEST(Paths, FileExistsAndFolderOfPath) {
    TestDir dir;
    const std::string file = dir.File("x.pit");
    WriteBytes(file, {1, 2, 3});
    EXPECT_TRUE(FileExists(file));
    EXPECT_FALSE(FileExists(dir.Path().string()));
    EXPECT_FALSE(FileExists(dir.File("nope.pit")));

    EXPECT_EQ(FolderOfPath("/home/u/work/target.pit"), "/home/u/work");
    EXPECT_EQ(FolderOfPath("work/target.pit"), "work");
    EXPECT_EQ(FolderOfPath("target.pit"), "");
    EXPECT_EQ(FolderOfPath("a\\b.pit"), "");  // a backslash is an ordinary character here
}

}  // namespace
