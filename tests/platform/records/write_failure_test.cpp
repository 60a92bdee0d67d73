// Output files that must not lose data silently: a failing write sticks to the
// file and its unit table, an existing file opened as unknown is not loaded
// before it is read, and tokens echoed in messages are made printable.
#include <string>

#include <gtest/gtest.h>

#include "platform/records/records.h"
#include "testing/project_dir.h"

namespace rivula::records {
namespace {

using testing::ProjectDir;

const Layout ONE_FIELD("( A )");

TEST(WriteFailure, AFullDiskFailsTheFlushAndEveryLaterWriteWithTheFirstCause) {
    ProjectDir dir;
    RecordFile f;
    ASSERT_TRUE(f.open(dir.file("REPORT.OUT"), OpenMode::replace).ok());
    f.limit_space_for_testing(8);  // the disk takes 8 bytes: "line 1\n" (7) fits, "line 2\n" does not
    ASSERT_TRUE(f.write(ONE_FIELD, {"line 1"}).ok());  // buffered
    ASSERT_TRUE(f.write(ONE_FIELD, {"line 2"}).ok());
    const IoResult flushed = f.flush();
    ASSERT_TRUE(flushed.error());
    EXPECT_NE(flushed.message.find("REPORT.OUT"), std::string::npos);
    EXPECT_NE(flushed.message.find("No space left on device"), std::string::npos);
    EXPECT_EQ(f.write_failure(), flushed.message);
    const IoResult later = f.write(ONE_FIELD, {"line 3"});
    EXPECT_TRUE(later.error());
    EXPECT_EQ(later.message, flushed.message);
    EXPECT_TRUE(f.close().error());  // the close reports it as well
}

TEST(WriteFailure, ALargeTextGoesAfterTheBufferedLinesAndStopsWhereTheDiskIsFull) {
    // 11 bytes buffered, then 1.5 MiB of lines of 64 bytes (written past the
    // buffer), then 6 more: in order on the disk; a disk of 1 MiB holds the
    // first 1,048,576 bytes and refuses the rest with one sticky message.
    const std::string first = "first line\n";
    std::string big;
    for (int k = 0; big.size() < 1536u * 1024u; ++k) {
        std::string line = "line " + std::to_string(k);
        line.resize(63, '.');
        big += line + "\n";
    }
    const std::string last = "last.\n";
    for (const bool full : {false, true}) {
        ProjectDir dir;
        RecordFile f;
        ASSERT_TRUE(f.open(dir.file("REPORT.OUT"), OpenMode::replace).ok());
        if (full) f.limit_space_for_testing(1u << 20);
        ASSERT_TRUE(f.write(first).ok());
        const IoResult r = f.write(big);
        const IoResult after = f.write(last);
        const IoResult closed = f.close();
        const std::string all = first + big + last;
        if (!full) {
            EXPECT_TRUE(r.ok() && after.ok() && closed.ok());
            EXPECT_TRUE(dir.read("REPORT.OUT") == all);
        } else {
            ASSERT_TRUE(r.error());
            EXPECT_NE(r.message.find("No space left on device"), std::string::npos);
            EXPECT_EQ(after.message, r.message);
            EXPECT_TRUE(closed.error());
            EXPECT_TRUE(dir.read("REPORT.OUT") == all.substr(0, 1u << 20));
        }
    }
}

TEST(WriteFailure, TheUnitTableKeepsTheFirstFailureOfItsFilesAfterTheyClose) {
    ProjectDir dir;
    UnitTable units(dir.path());
    units.limit_space_for_testing("B.OUT", 0);
    ASSERT_TRUE(units.open(1, "A.OUT", OpenMode::unknown).ok());
    ASSERT_TRUE(units.open(2, "B.OUT", OpenMode::unknown).ok());
    units.file(1)->write(ONE_FIELD, {"fine"});
    units.file(2)->write(ONE_FIELD, {"lost"});
    EXPECT_TRUE(units.write_failure().ok());  // still buffered
    const IoResult flushed = units.flush_all();
    ASSERT_TRUE(flushed.error());
    EXPECT_NE(flushed.message.find("B.OUT"), std::string::npos);
    units.close(2);
    const IoResult closed = units.close_all();
    ASSERT_TRUE(closed.error());
    EXPECT_NE(closed.message.find("B.OUT"), std::string::npos);
    EXPECT_EQ(dir.read("A.OUT"), "fine\n");
}

TEST(WriteFailure, AFolderWhereAnOutputFileBelongsIsAFailureNamingIt) {
    ProjectDir dir;
    std::filesystem::create_directory(dir.file("DEPTH.OUT"));
    UnitTable units(dir.path());
    const IoResult r = units.open(20, "DEPTH.OUT", OpenMode::unknown);
    ASSERT_TRUE(r.error());
    EXPECT_NE(r.message.find("DEPTH.OUT"), std::string::npos);
    EXPECT_NE(r.message.find("folder"), std::string::npos);
    EXPECT_TRUE(units.write_failure().error());  // remembered for the run end
}

TEST(HeldReplacements, KeepTheOldContentUntilReleasedOrWritten) {
    ProjectDir dir;
    for (const char* name : {"A.OUT", "B.OUT", "C.OUT", "D.OUT"}) dir.write(name, std::string("old ") + name + "\n");
    UnitTable units(dir.path());
    units.hold_replacements();
    ASSERT_TRUE(units.open(1, "A.OUT", OpenMode::replace).ok());
    ASSERT_TRUE(units.open(2, "B.OUT", OpenMode::replace).ok());
    ASSERT_TRUE(units.open(3, "C.OUT", OpenMode::replace).ok());
    ASSERT_TRUE(units.file(2)->write(ONE_FIELD, {"new B"}).ok());
    units.close(3);  // closed under the hold without a write
    ASSERT_TRUE(units.flush_all().ok());
    EXPECT_EQ(dir.read("A.OUT"), "old A.OUT\n");  // held: still the previous content
    EXPECT_EQ(dir.read("B.OUT"), "new B\n");      // a write replaces it as a replace would

    ASSERT_TRUE(units.release_replacements().ok());
    EXPECT_EQ(dir.read("A.OUT"), "");  // emptied at the release, as the replace would have
    ASSERT_TRUE(units.open(4, "D.OUT", OpenMode::replace).ok());
    EXPECT_EQ(dir.read("D.OUT"), "");  // no hold any more: replaced at the open
    ASSERT_TRUE(units.close_all().ok());
    EXPECT_EQ(dir.read("B.OUT"), "new B\n");
    EXPECT_EQ(dir.read("C.OUT"), "old C.OUT\n");
}

TEST(UnknownMode, AnExistingFileIsNotLoadedAtOpen) {
    ProjectDir dir;
    dir.write("OLD.OUT", "old report\n");
    RecordFile f;
    ASSERT_TRUE(f.open(dir.file("OLD.OUT"), OpenMode::unknown).ok());
    EXPECT_FALSE(f.at_end());  // the old content is there until the first write
    // The file changes on the disk after the open: a read sees the disk, so
    // nothing was held in memory from the open.
    dir.write("OLD.OUT", "changed\n");
    std::string line;
    ASSERT_TRUE(f.read_line(line).ok());
    EXPECT_EQ(line, "changed");
    ASSERT_TRUE(f.close().ok());

    RecordFile g;
    ASSERT_TRUE(g.open(dir.file("OLD.OUT"), OpenMode::unknown).ok());
    ASSERT_TRUE(g.write(ONE_FIELD, {"new"}).ok());  // the first write replaces everything from line 1
    ASSERT_TRUE(g.close().ok());
    EXPECT_EQ(dir.read("OLD.OUT"), "new\n");
}

TEST(AppendMode, AStepBackReplacesTheLastOldLineWithoutLoadingTheFile) {
    ProjectDir dir;
    dir.write("TIMDEP.OUT", "\xEF\xBB\xBFline 1\r\nline 2\nline 3");  // mark, CRLF, no final line end
    RecordFile f;
    ASSERT_TRUE(f.open(dir.file("TIMDEP.OUT"), OpenMode::append).ok());
    EXPECT_EQ(f.next_line(), 4);  // three lines indexed from the disk
    f.backspace();
    ASSERT_TRUE(f.write(ONE_FIELD, {"line 3 again"}).ok());
    ASSERT_TRUE(f.write(ONE_FIELD, {"line 4"}).ok());
    ASSERT_TRUE(f.close().ok());
    EXPECT_EQ(dir.read("TIMDEP.OUT"), "\xEF\xBB\xBFline 1\r\nline 2\nline 3 again\nline 4\n");
}

struct PrintableCase {
    std::string token;
    std::string shown;
};

class Printable : public ::testing::TestWithParam<PrintableCase> {};

TEST_P(Printable, EscapesAndCuts) { EXPECT_EQ(printable(GetParam().token), GetParam().shown); }

INSTANTIATE_TEST_SUITE_P(
    Cases, Printable,
    ::testing::Values(PrintableCase{"12.5x", "12.5x"},
                      PrintableCase{"\x1b[2J", "\\x1B[2J"},         // an escape sequence reaches no terminal
                      PrintableCase{std::string("a\0b", 3), "a\\x00b"},
                      PrintableCase{"\xC3\xA9", "\\xC3\\xA9"},
                      PrintableCase{std::string(200000, '9'), std::string(40, '9') + "..."}));

}  // namespace
}  // namespace rivula::records
