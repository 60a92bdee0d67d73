// Unformatted sequential records with 4-byte little-endian length markers.
#include <cstring>
#include <ostream>
#include <string>
#include <sys/mman.h>
#include <vector>

#include <gtest/gtest.h>

#include "platform/records/records.h"
#include "testing/project_dir.h"

namespace rivula::records {
namespace {

using testing::ProjectDir;

// Builds a string byte by byte from numbers 0 to 255. Zeros stay in it as ordinary bytes, whereas
// a string made from a character literal would end at the first one. Values above 127 become the
// char with the same bit pattern, so 255 is the byte FF.
std::string bytes_of(std::initializer_list<int> values) {
    std::string s;
    for (int v : values) s += static_cast<char>(v);
    return s;
}

class BinaryFileTest : public ::testing::Test {
protected:
    // GoogleTest constructs a new fixture object for every test, so each test has its own
    // ProjectDir.
    ProjectDir dir_;
};

// Eight 4-byte integers make a 40-byte record on the disk: marker 32, the
// data in little-endian order, marker 32.
TEST_F(BinaryFileTest, RecordOfEightIntegersOnDisk) {
    // 258 is 1 * 256 + 2, so its bytes 2, 1, 0, 0 reveal the byte order, and -1 shows that the
    // sign survives.
    const std::vector<std::int32_t> neighbours{1, 2, 3, 0, 258, -1, 7, 65536};
    RecordWriter w;
    w.put(std::span<const std::int32_t>(neighbours));
    BinaryFile f;
    ASSERT_TRUE(f.open(dir_.file("NEIGHBORS.DAT"), OpenMode::replace).ok());
    ASSERT_TRUE(f.write_record(w.bytes()).ok());
    // Closed before the bytes are looked at, so nothing can still be waiting in a buffer.
    ASSERT_TRUE(f.close().ok());

    const std::string disk = dir_.read("NEIGHBORS.DAT");
    ASSERT_EQ(disk.size(), 40u);
    EXPECT_EQ(disk.substr(0, 4), bytes_of({32, 0, 0, 0}));
    // The trailing marker follows the leading one and the data: 4 + 32 = 36.
    EXPECT_EQ(disk.substr(36, 4), bytes_of({32, 0, 0, 0}));
    EXPECT_EQ(disk.substr(4, 4), bytes_of({1, 0, 0, 0}));
    // The fifth integer starts at 4 + 4 * 4 = 20.
    EXPECT_EQ(disk.substr(20, 4), bytes_of({2, 1, 0, 0}));           // 258
    EXPECT_EQ(disk.substr(24, 4), bytes_of({255, 255, 255, 255}));   // -1

    ASSERT_TRUE(f.open(dir_.file("NEIGHBORS.DAT"), OpenMode::existing).ok());
    std::vector<std::byte> data;
    ASSERT_TRUE(f.read_record(data).ok());
    // The markers are checked and removed by the reader; only the data is handed out.
    ASSERT_EQ(data.size(), 32u);
    RecordReader r(data);
    for (std::int32_t v : neighbours) EXPECT_EQ(r.get_int32(), v);
    EXPECT_FALSE(r.failed());
    // Reading past the end of a record returns 0 and sets the failed state. The 0 alone proves
    // nothing, since a stored 0 looks the same, so failed() has to be asked.
    EXPECT_EQ(r.get_int32(), 0);
    EXPECT_TRUE(r.failed());
    EXPECT_TRUE(f.read_record(data).eof());
}

TEST_F(BinaryFileTest, MixedRecordsRoundTripByteExactly) {
    // Negative zero and a denormal number are the values that a conversion or a flush to zero
    // would change.
    const std::vector<float> depths{0.0f, -0.0f, 1.0e-40f, 3.25f};
    const std::vector<double> volumes{1.0 / 3.0, -1.0e300};
    BinaryFile f;
    ASSERT_TRUE(f.open(dir_.file("RESTART.OUT"), OpenMode::replace).ok());
    RecordWriter w;
    w.put(std::int32_t{42}).put(2.5f).put(0.1);
    ASSERT_TRUE(f.write_record(w.bytes()).ok());
    // An empty record still takes 8 bytes, two markers holding 0.
    ASSERT_TRUE(f.write_record({}).ok());  // an empty record
    // The writer keeps collecting until cleared; without this the third record would begin with
    // the contents of the first.
    w.clear();
    w.put(std::span<const float>(depths)).put(std::span<const double>(volumes));
    ASSERT_TRUE(f.write_record(w.bytes()).ok());
    const std::vector<std::byte> third(w.bytes().begin(), w.bytes().end());

    // Goes back to the first record on the same open file, so writing and reading are mixed
    // without a reopen.
    f.rewind();
    std::vector<std::byte> data;
    ASSERT_TRUE(f.read_record(data).ok());
    RecordReader r(data);
    EXPECT_EQ(r.get_int32(), 42);
    EXPECT_EQ(r.get_float(), 2.5f);
    EXPECT_EQ(r.get_double(), 0.1);
    EXPECT_EQ(r.remaining(), 0u);
    ASSERT_TRUE(f.read_record(data).ok());
    // An empty record is a successful read with no data, which must not be confused with the end
    // of the file.
    EXPECT_TRUE(data.empty());
    ASSERT_TRUE(f.read_record(data).ok());
    EXPECT_EQ(data, third);
    RecordReader r3(data);
    // Compares bit patterns because -0.0 == 0.0 is true and would hide a lost sign.
    for (float d : depths) EXPECT_EQ(std::bit_cast<std::uint32_t>(r3.get_float()), std::bit_cast<std::uint32_t>(d));
    for (double v : volumes) EXPECT_EQ(r3.get_double(), v);
    EXPECT_TRUE(f.read_record(data).eof());
    ASSERT_TRUE(f.close().ok());
    // The data sizes are 4 + 4 + 8 = 16, 0 and 4 * 4 + 2 * 8 = 32, each with 8 bytes of markers.
    EXPECT_EQ(dir_.read("RESTART.OUT").size(), 24u + 8u + 40u);
}

struct BadFileCase {
    const char* name;
    std::string bytes;
};

// GoogleTest finds this overload through the namespace of the type and shows the case name instead
// of a dump of the struct.
void PrintTo(const BadFileCase& c, std::ostream* os) { *os << c.name; }

class BinaryFileDamage : public ::testing::TestWithParam<BadFileCase> {};

// A record cut short or with markers that do not match is an error, never
// a record and never an end of file.
TEST_P(BinaryFileDamage, IsAnError) {
    ProjectDir dir;
    // A good first record, then the damaged one.
    dir.write("R.DAT", bytes_of({4, 0, 0, 0, 9, 0, 0, 0, 4, 0, 0, 0}) + GetParam().bytes);
    BinaryFile f;
    ASSERT_TRUE(f.open(dir.file("R.DAT"), OpenMode::existing).ok());
    std::vector<std::byte> data;
    ASSERT_TRUE(f.read_record(data).ok());
    const IoResult r = f.read_record(data);
    EXPECT_TRUE(r.error());
    EXPECT_FALSE(r.message.empty());
}

// Each entry is one way to break a record. The two extreme lengths are 2147483647, far more than
// the two bytes that follow, and -4 when the marker is taken as a signed number. In
// "markers_differ" the data is complete and only the closing 5 contradicts the opening 4.
const BadFileCase damage_cases[] = {
    {"marker_cut", bytes_of({8, 0})},
    {"data_cut", bytes_of({8, 0, 0, 0, 1, 2, 3})},
    {"trailing_marker_cut", bytes_of({4, 0, 0, 0, 1, 2, 3, 4, 4, 0})},
    {"markers_differ", bytes_of({4, 0, 0, 0, 1, 2, 3, 4, 5, 0, 0, 0})},
    {"length_beyond_file", bytes_of({255, 255, 255, 127, 1, 2})},
    {"negative_length", bytes_of({252, 255, 255, 255, 1, 2, 3, 4})},
};

// The names become part of the test names, so they must be unique and may use only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, BinaryFileDamage, ::testing::ValuesIn(damage_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BinaryFileTest, UnknownModeKeepsRecordsUntilAWrite) {
    BinaryFile f;
    ASSERT_TRUE(f.open(dir_.file("S.DAT"), OpenMode::unknown).ok());
    RecordWriter w;
    for (std::int32_t k = 1; k <= 3; ++k) {
        w.clear();
        w.put(k);
        ASSERT_TRUE(f.write_record(w.bytes()).ok());
    }
    ASSERT_TRUE(f.close().ok());

    ASSERT_TRUE(f.open(dir_.file("S.DAT"), OpenMode::unknown).ok());
    ASSERT_TRUE(f.close().ok());
    // Three records of 4 + 8 bytes: opening and closing without a write changed nothing.
    EXPECT_EQ(dir_.read("S.DAT").size(), 36u);

    // A write after the first record replaces the rest of the file.
    ASSERT_TRUE(f.open(dir_.file("S.DAT"), OpenMode::unknown).ok());
    std::vector<std::byte> data;
    // Moves the position to byte 12, behind the first record, which is where the next write
    // begins.
    ASSERT_TRUE(f.read_record(data).ok());
    w.clear();
    w.put(std::int32_t{9}).put(std::int32_t{9});
    ASSERT_TRUE(f.write_record(w.bytes()).ok());
    // The old second and third records are gone, although the new one is shorter than the 24 bytes
    // they took.
    EXPECT_TRUE(f.read_record(data).eof());
    f.rewind();
    ASSERT_TRUE(f.read_record(data).ok());
    EXPECT_EQ(RecordReader(data).get_int32(), 1);
    ASSERT_TRUE(f.read_record(data).ok());
    EXPECT_EQ(data.size(), 8u);
    ASSERT_TRUE(f.close().ok());
    EXPECT_EQ(dir_.read("S.DAT").size(), 12u + 16u);
}

TEST_F(BinaryFileTest, AppendAndCloseWithDelete) {
    BinaryFile f;
    RecordWriter w;
    w.put(1.5);
    // The file does not exist yet, so append mode has to create it.
    ASSERT_TRUE(f.open(dir_.file("A.DAT"), OpenMode::append).ok());
    ASSERT_TRUE(f.write_record(w.bytes()).ok());
    ASSERT_TRUE(f.close().ok());
    ASSERT_TRUE(f.open(dir_.file("A.DAT"), OpenMode::append).ok());
    ASSERT_TRUE(f.write_record(w.bytes()).ok());
    ASSERT_TRUE(f.close().ok());
    // Two records of 8 + 8 bytes; the second open kept the first record.
    EXPECT_EQ(dir_.read("A.DAT").size(), 32u);
    ASSERT_TRUE(f.open(dir_.file("A.DAT"), OpenMode::existing).ok());
    ASSERT_TRUE(f.close(true).ok());
    EXPECT_FALSE(dir_.exists("A.DAT"));
    // Mode "existing" must report an error for a missing file and not create it.
    EXPECT_TRUE(f.open(dir_.file("A.DAT"), OpenMode::existing).error());
}

// A record of 2 GiB cannot carry its length in the marker: it is refused
// and nothing is written.
TEST_F(BinaryFileTest, RecordOfTwoGibibytesIsRefused) {
    // 2^31 is one more than 2147483647, the largest length a signed 4-byte marker can hold.
    const std::size_t size = std::size_t{1} << 31;
    // A read-only anonymous mapping without reserved swap only takes address space, so the test
    // needs no 2 GiB of memory.
    void* block = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (block == MAP_FAILED) GTEST_SKIP() << "no address space for a 2 GiB block";
    BinaryFile f;
    ASSERT_TRUE(f.open(dir_.file("BIG.DAT"), OpenMode::replace).ok());
    const IoResult r = f.write_record(std::span<const std::byte>(static_cast<const std::byte*>(block), size));
    EXPECT_TRUE(r.error());
    ASSERT_TRUE(f.close().ok());
    // Not even a leading marker may be left behind, so the length has to be checked before the
    // first byte goes out.
    EXPECT_EQ(dir_.read("BIG.DAT").size(), 0u);
    ::munmap(block, size);
}

}  // namespace
}  // namespace rivula::records
