// Files by unit number, with the case-insensitive lookup of input files.
#include <string>

#include <gtest/gtest.h>

#include "platform/records/records.h"
#include "testing/project_dir.h"

namespace rivula::records {
namespace {

using testing::ProjectDir;

// Opens real files in a scratch project folder through a UnitTable and checks which file each unit
// number ends up holding. Input files, opened as existing, are matched to a name on the disk
// without regard to letter case, while output files, opened as replace, are created under the
// exact name given. Writes are read back from the folder only after the unit is closed or reused,
// since lines may still be buffered before that.
TEST(UnitTable, ExistingFileFoundWithoutRegardToCase) {
    ProjectDir dir;
    dir.write("cont.dat", "10.0 0.1\n");
    UnitTable units(dir.path());
    ASSERT_TRUE(units.open(30, "CONT.DAT", OpenMode::existing).ok());
    RecordFile* f = units.file(30);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->path().filename(), "cont.dat");
    double simul = 0;
    ASSERT_TRUE(f->read({simul}).ok());
    EXPECT_EQ(simul, 10.0);
}

// Two candidates give an error listing both names, and the unit stays closed, so no file is picked
// by chance. The folder must be on a case-sensitive file system to hold both.
TEST(UnitTable, NamesDifferingOnlyInCaseAreAmbiguous) {
    ProjectDir dir;
    dir.write("Cont.dat", "1\n");
    dir.write("cont.DAT", "2\n");
    UnitTable units(dir.path());
    const IoResult r = units.open(30, "CONT.DAT", OpenMode::existing);
    EXPECT_TRUE(r.error());
    EXPECT_NE(r.message.find("Cont.dat"), std::string::npos);
    EXPECT_NE(r.message.find("cont.DAT"), std::string::npos);
    EXPECT_FALSE(units.is_open(30));
}

TEST(UnitTable, MissingExistingFileIsAnErrorNamingIt) {
    ProjectDir dir;
    UnitTable units(dir.path());
    const IoResult r = units.open(9, "TOLER.DAT", OpenMode::existing);
    EXPECT_TRUE(r.error());
    EXPECT_NE(r.message.find("TOLER.DAT"), std::string::npos);
    EXPECT_EQ(units.file(9), nullptr);
    // A failed open for input must not create the file.
    EXPECT_FALSE(dir.exists("TOLER.DAT"));
}

TEST(UnitTable, OutputFilesCarryTheExactName) {
    ProjectDir dir;
    dir.write("error.chk", "old\n");
    UnitTable units(dir.path());
    ASSERT_TRUE(units.open(7, "ERROR.CHK", OpenMode::replace).ok());
    ASSERT_TRUE(units.file(7)->write("new").ok());
    ASSERT_TRUE(units.close(7).ok());
    // The text "new" had no line end, so the file holds one added by the write.
    EXPECT_EQ(dir.read("ERROR.CHK"), "new\n");
    EXPECT_EQ(dir.read("error.chk"), "old\n");
}

TEST(UnitTable, OneFilePerUnit) {
    ProjectDir dir;
    UnitTable units(dir.path());
    ASSERT_TRUE(units.open(20, "A.OUT", OpenMode::replace).ok());
    ASSERT_TRUE(units.file(20)->write("a").ok());
    // Opening another file on the unit closes the first one, with its data written.
    ASSERT_TRUE(units.open_binary(20, "B.DAT", OpenMode::replace).ok());
    EXPECT_EQ(dir.read("A.OUT"), "a\n");
    // The unit is open but holds a binary file, so the text lookup gives null.
    EXPECT_EQ(units.file(20), nullptr);
    ASSERT_NE(units.binary(20), nullptr);
    // The true argument deletes the file on closing.
    ASSERT_TRUE(units.close(20, true).ok());
    EXPECT_FALSE(dir.exists("B.DAT"));
    EXPECT_FALSE(units.is_open(20));
}

TEST(UnitTable, CloseAllWritesEveryFile) {
    ProjectDir dir;
    UnitTable units(dir.path());
    ASSERT_TRUE(units.open(1, "ONE.OUT", OpenMode::replace).ok());
    ASSERT_TRUE(units.open(2, "TWO.OUT", OpenMode::replace).ok());
    ASSERT_TRUE(units.file(1)->write("1").ok());
    ASSERT_TRUE(units.file(2)->write("2").ok());
    units.close_all();
    EXPECT_FALSE(units.is_open(1));
    EXPECT_EQ(dir.read("ONE.OUT"), "1\n");
    EXPECT_EQ(dir.read("TWO.OUT"), "2\n");
}

}  // namespace
}  // namespace rivula::records
