// Text files: open modes, buffered writing, step-back on output, rewind and
// read-back of written data, close with delete.
#include <string>

#include <gtest/gtest.h>

#include "platform/records/records.h"
#include "testing/project_dir.h"

namespace rivula::records {
namespace {

using testing::ProjectDir;

// A without a width writes text at its own length, so the tests can compare file contents without
// padding.
const Layout LINE("( A )");

class RecordFileTest : public ::testing::Test {
protected:
    ProjectDir dir_;
};

TEST_F(RecordFileTest, ExistingModeNeedsTheFile) {
    RecordFile f;
    // A failed open names the file in its message, leaves the object closed and must not create
    // the file as a side effect.
    const IoResult r = f.open(dir_.file("MISSING.DAT"), OpenMode::existing);
    EXPECT_TRUE(r.error());
    EXPECT_NE(r.message.find("MISSING.DAT"), std::string::npos);
    EXPECT_FALSE(f.is_open());
    EXPECT_FALSE(dir_.exists("MISSING.DAT"));
}

TEST_F(RecordFileTest, ReplaceModeTruncates) {
    dir_.write("OUT.OUT", "old 1\nold 2\n");
    RecordFile f;
    ASSERT_TRUE(f.open(dir_.file("OUT.OUT"), OpenMode::replace).ok());
    // The old content is already gone after the open, before anything is written.
    EXPECT_EQ(dir_.read("OUT.OUT"), "");
    ASSERT_TRUE(f.write(LINE, {"new"}).ok());
    // Output is buffered, so the file is closed before its bytes on disk are compared.
    ASSERT_TRUE(f.close().ok());
    EXPECT_EQ(dir_.read("OUT.OUT"), "new\n");
}

TEST_F(RecordFileTest, UnknownModeCreatesMissingFileEmpty) {
    RecordFile f;
    ASSERT_TRUE(f.open(dir_.file("NEW.OUT"), OpenMode::unknown).ok());
    EXPECT_TRUE(dir_.exists("NEW.OUT"));
    int a = 0;
    // The new file holds no lines, so the first read meets end of file, not an error.
    EXPECT_TRUE(f.read({a}).eof());
}

TEST_F(RecordFileTest, UnknownModeKeepsContentUntilFirstWrite) {
    dir_.write("KEEP.DAT", "old 1\nold 2\nold 3\n");
    {
        RecordFile f;
        ASSERT_TRUE(f.open(dir_.file("KEEP.DAT"), OpenMode::unknown).ok());
        std::string line;
        ASSERT_TRUE(f.read_line(line).ok());
        EXPECT_EQ(line, "old 1");
    }
    // The inner block has ended, so the destructor has closed the file; opening and reading alone
    // must leave the bytes as they were.
    EXPECT_EQ(dir_.read("KEEP.DAT"), "old 1\nold 2\nold 3\n");
    {
        // The first write replaces everything from the write position on.
        RecordFile f;
        ASSERT_TRUE(f.open(dir_.file("KEEP.DAT"), OpenMode::unknown).ok());
        std::string line;
        ASSERT_TRUE(f.read_line(line).ok());
        ASSERT_TRUE(f.write(LINE, {"new 2"}).ok());
    }
    EXPECT_EQ(dir_.read("KEEP.DAT"), "old 1\nnew 2\n");
    {
        RecordFile f;
        ASSERT_TRUE(f.open(dir_.file("KEEP.DAT"), OpenMode::unknown).ok());
        // With no read before it, the write position is the start of the file and the whole old
        // content goes.
        ASSERT_TRUE(f.write(LINE, {"all new"}).ok());
    }
    EXPECT_EQ(dir_.read("KEEP.DAT"), "all new\n");
}

TEST_F(RecordFileTest, AppendModeWritesAtTheEnd) {
    dir_.write("A.OUT", "one\n");
    dir_.write("B.OUT", "one");          // no line end on the last line
    dir_.write("C.OUT", "one\r\n\x1A");  // DOS end-of-file mark
    // In all three files the new text must start on a line of its own: B needs a line end added
    // first, and in C the mark must be removed, as text after it would follow an end-of-file sign.
    // The CR already in C stays.
    for (const char* name : {"A.OUT", "B.OUT", "C.OUT"}) {
        RecordFile f;
        ASSERT_TRUE(f.open(dir_.file(name), OpenMode::append).ok());
        ASSERT_TRUE(f.write(LINE, {"two"}).ok());
        ASSERT_TRUE(f.close().ok());
    }
    EXPECT_EQ(dir_.read("A.OUT"), "one\ntwo\n");
    EXPECT_EQ(dir_.read("B.OUT"), "one\ntwo\n");
    EXPECT_EQ(dir_.read("C.OUT"), "one\r\ntwo\n");

    RecordFile f;
    // Append mode also creates a missing file.
    ASSERT_TRUE(f.open(dir_.file("NEW.OUT"), OpenMode::append).ok());
    ASSERT_TRUE(f.write(LINE, {"first"}).ok());
    ASSERT_TRUE(f.close().ok());
    EXPECT_EQ(dir_.read("NEW.OUT"), "first\n");
}

TEST_F(RecordFileTest, StepBackThenWriteReplacesTheLastLine) {
    RecordFile f;
    ASSERT_TRUE(f.open(dir_.file("ERROR.CHK"), OpenMode::replace).ok());
    for (const char* s : {"a", "b", "c"}) ASSERT_TRUE(f.write(LINE, {s}).ok());
    // The position goes back to the start of "c", so "d" takes its place.
    f.backspace();
    ASSERT_TRUE(f.write(LINE, {"d"}).ok());
    // Brings the disk up to date while the file stays open, so the step-backs below act on lines
    // that have already left the buffer.
    ASSERT_TRUE(f.flush().ok());
    EXPECT_EQ(dir_.read("ERROR.CHK"), "a\nb\nd\n");
    // Two steps from behind "d" reach the start of "b"; writing "e" there drops both lines.
    f.backspace();
    f.backspace();
    ASSERT_TRUE(f.write(LINE, {"e"}).ok());
    ASSERT_TRUE(f.close().ok());
    EXPECT_EQ(dir_.read("ERROR.CHK"), "a\ne\n");
}

TEST_F(RecordFileTest, StepBackWithoutWriteKeepsTheLine) {
    RecordFile f;
    ASSERT_TRUE(f.open(dir_.file("ERROR.CHK"), OpenMode::replace).ok());
    ASSERT_TRUE(f.write("x\ny\n").ok());
    // Only the position moves. The line is cut when something is written there, so "y" can still
    // be read and is still in the file after the close.
    f.backspace();
    std::string line;
    ASSERT_TRUE(f.read_line(line).ok());  // the next read reads it again
    EXPECT_EQ(line, "y");
    ASSERT_TRUE(f.close().ok());
    EXPECT_EQ(dir_.read("ERROR.CHK"), "x\ny\n");
}

// Step-back across the block boundary of the write buffer.
TEST_F(RecordFileTest, StepBackAfterLargeOutput) {
    RecordFile f;
    ASSERT_TRUE(f.open(dir_.file("BIG.OUT"), OpenMode::replace).ok());
    const Layout row("( I9, F12.3 )");
    const int rows = 200000;
    for (int k = 1; k <= rows; ++k) ASSERT_TRUE(f.write(row, {static_cast<long long>(k), 0.5 * k}).ok());
    ASSERT_TRUE(f.flush().ok());
    f.backspace();
    f.backspace();
    ASSERT_TRUE(f.write(LINE, {"END"}).ok());
    ASSERT_TRUE(f.close().ok());
    const std::string text = dir_.read("BIG.OUT");
    // A row is 9 + 12 characters and a line end, 22 bytes. Two rows are replaced by "END" and its
    // line end, 4 bytes: 199998 * 22 + 4 = 4399960.
    EXPECT_EQ(text.size(), static_cast<std::size_t>(rows - 2) * 22 + 4);
    EXPECT_EQ(text.substr(0, 22), "        1       0.500\n");
    // The last 26 bytes are one whole row and the END line, which shows that the cut fell exactly
    // on a row boundary.
    EXPECT_EQ(text.substr(text.size() - 26), "   199998   99999.000\nEND\n");
}

// A long report written from the start (megabytes, more than the copy a
// written file keeps for reading) still reads back whole after a rewind, and a
// write after the read goes on at the read position.
TEST_F(RecordFileTest, LongWrittenFileReadsBackAfterRewind) {
    RecordFile f;
    ASSERT_TRUE(f.open(dir_.file("LONG.OUT"), OpenMode::replace).ok());
    const Layout row("( I9, F12.3 )");
    const int rows = 150000;  // 22 bytes a line: 3.3 MB
    for (int k = 1; k <= rows; ++k) ASSERT_TRUE(f.write(row, {static_cast<long long>(k), 0.25 * k}).ok());
    f.rewind();
    int n = 0;
    double q = 0;
    for (int k = 1; k <= rows; ++k) {
        ASSERT_TRUE(f.read({n, q}).ok());
        ASSERT_EQ(n, k);
        // Exact comparison works because multiples of 0.25 are exact in binary and need at most
        // two of the three decimals written.
        ASSERT_EQ(q, 0.25 * k);
    }
    EXPECT_TRUE(f.at_end());
    f.rewind();
    ASSERT_TRUE(f.read({n, q}).ok());
    ASSERT_TRUE(f.read({n, q}).ok());
    ASSERT_TRUE(f.write(LINE, {"CUT"}).ok());
    ASSERT_TRUE(f.close().ok());
    EXPECT_EQ(dir_.read("LONG.OUT"), "        1       0.250\n        2       0.500\nCUT\n");
}

// Scratch files: appended during a run, rewound and read at the end.
TEST_F(RecordFileTest, WrittenDataReadsBackAfterRewind) {
    dir_.write("HYD.TMP", " 1 0.5\n");
    RecordFile f;
    ASSERT_TRUE(f.open(dir_.file("HYD.TMP"), OpenMode::append).ok());
    const int rows = 100000;
    // Starts at 2 because the file already holds the line for 1; the read-back below then checks
    // old and appended lines as one sequence.
    for (int k = 2; k <= rows; ++k) ASSERT_TRUE(f.write_list({static_cast<long long>(k), 0.5 * k}).ok());
    int n = 0;
    EXPECT_TRUE(f.read({n}).eof());  // nothing after the written lines
    f.rewind();
    double q = 0;
    for (int k = 1; k <= rows; ++k) {
        ASSERT_TRUE(f.read({n, q}).ok());
        ASSERT_EQ(n, k);
        ASSERT_EQ(q, 0.5 * k);
    }
    EXPECT_TRUE(f.at_end());
    // Writing after a read goes on at the read position.
    f.rewind();
    ASSERT_TRUE(f.read({n, q}).ok());
    ASSERT_TRUE(f.write_list({7LL}).ok());
    ASSERT_TRUE(f.close().ok());
    EXPECT_EQ(dir_.read("HYD.TMP"), " 1 0.5\n 7\n");
}

TEST_F(RecordFileTest, TextWithoutLineEndIsEnded) {
    RecordFile f;
    ASSERT_TRUE(f.open(dir_.file("T.OUT"), OpenMode::replace).ok());
    ASSERT_TRUE(f.write("abc").ok());
    ASSERT_TRUE(f.write("").ok());
    ASSERT_TRUE(f.write("x\ny").ok());
    EXPECT_EQ(f.next_line(), 5);
    ASSERT_TRUE(f.close().ok());
    EXPECT_EQ(dir_.read("T.OUT"), "abc\n\nx\ny\n");
}

TEST_F(RecordFileTest, CloseWithDelete) {
    RecordFile f;
    ASSERT_TRUE(f.open(dir_.file("SCRATCH.TMP"), OpenMode::replace).ok());
    ASSERT_TRUE(f.write("data").ok());
    // The argument true removes the file from disk as part of the close.
    ASSERT_TRUE(f.close(true).ok());
    EXPECT_FALSE(dir_.exists("SCRATCH.TMP"));
    EXPECT_FALSE(f.is_open());
}

TEST_F(RecordFileTest, DestructorWritesBufferedData) {
    {
        RecordFile f;
        ASSERT_TRUE(f.open(dir_.file("D.OUT"), OpenMode::replace).ok());
        ASSERT_TRUE(f.write("kept").ok());
    }
    // No flush or close was called, so the line can only have been written out when f was
    // destroyed.
    EXPECT_EQ(dir_.read("D.OUT"), "kept\n");
}

TEST_F(RecordFileTest, MovedFileStaysOpen) {
    RecordFile a;
    ASSERT_TRUE(a.open(dir_.file("M.OUT"), OpenMode::replace).ok());
    // The open file passes to b, which alone is used from here on; the destructor of a must not
    // disturb it.
    RecordFile b = std::move(a);
    ASSERT_TRUE(b.write("moved").ok());
    ASSERT_TRUE(b.close().ok());
    EXPECT_EQ(dir_.read("M.OUT"), "moved\n");
}

TEST_F(RecordFileTest, OperationsOnClosedFileFail) {
    RecordFile f;
    int a = 0;
    EXPECT_TRUE(f.read({a}).error());
    EXPECT_TRUE(f.write("x").error());
    // Closing a file that was never opened succeeds, unlike reading or writing, so cleanup code
    // may call close without asking is_open first.
    EXPECT_TRUE(f.close().ok());
}

}  // namespace
}  // namespace rivula::records
