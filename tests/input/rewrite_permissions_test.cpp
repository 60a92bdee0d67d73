// The rewrite of "CONT.DAT" and "TOLER.DAT" keeps the file's permission bits;
// a file without write permission is kept as it is, with one warning.
#include <sys/stat.h>

#include <filesystem>

#include "reader_fixture.h"

namespace rivula::input::test {
namespace {

using testing::ProjectDir;

// Valid input in a layout other than the program's own, so a rewrite shows up as changed text.
const char* const CONT_TEXT = "1.0 0.5 0 0 0\n0 0 0 0 0\n0 0 0 0 0 0 0\n0 0 0\n0 0 0 0 0 0\n0 0\n0 0\n";

struct PermissionCase {
    const char* file;
    mode_t mode;
    // Whether the program is expected to replace the file, which here goes with the owner's write
    // bit in mode.
    bool rewritten;
};

class RewritePermissions : public ::testing::TestWithParam<PermissionCase> {};

std::size_t count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST_P(RewritePermissions, KeepTheModeOrTheFile) {
    const PermissionCase& k = GetParam();
    ProjectDir dir;
    dir.write("CONT.DAT", CONT_TEXT);
    dir.write("TOLER.DAT", CLEAN_TOLER);
    const std::string before = dir.read(k.file);
    // The mode is set after the files are written and read, because a read-only mode could stop
    // the test's own writing.
    ASSERT_EQ(::chmod(dir.file(k.file).c_str(), k.mode), 0);

    auto r = read_project(dir);

    struct stat st {};
    ASSERT_EQ(::stat(dir.file(k.file).c_str(), &st), 0);
    // st_mode also holds the file type; the mask leaves the permission bits and the set-user,
    // set-group and sticky bits.
    EXPECT_EQ(st.st_mode & 07777, k.mode);
    const std::string check = dir.read("ERROR.CHK");
    if (k.rewritten) {
        EXPECT_NE(dir.read(k.file), before);  // the program's own layout
        EXPECT_EQ(count(check, "IS NOT REWRITTEN"), 0u) << check;
    } else {
        EXPECT_EQ(dir.read(k.file), before);
        // The file name is part of the searched text, so a warning about the other file would not
        // be counted.
        EXPECT_EQ(count(check, std::string(k.file) + " IS NOT REWRITTEN"), 1u) << check;
        EXPECT_TRUE(contains(check, "read-only")) << check;
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, RewritePermissions,
                         ::testing::Values(PermissionCase{"CONT.DAT", 0640, true},
                                           PermissionCase{"CONT.DAT", 0444, false},
                                           PermissionCase{"TOLER.DAT", 0600, true},
                                           PermissionCase{"TOLER.DAT", 0440, false}));

}  // namespace
}  // namespace rivula::input::test
