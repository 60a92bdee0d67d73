// Refused and bad input, and the array readers' fixed formats.
#include <gtest/gtest.h>

#include "model_files.h"
#include "platform/groundwater_model/groundwater_model.h"

namespace rivula::groundwater {
namespace {

using test::RowModel;

// One kind of broken model. A case starts from the valid files of write_model, lets change spoil
// them on disk, and passes when initialise or run ends in data_error with message somewhere in the
// error text. Messages that include a file name and line also pin where the reader noticed the
// problem.
struct BadInputCase {
    const char* name;
    // Runs after the files are written, so altering the RowModel here has no effect on them. The
    // cases edit the files through the ProjectDir instead.
    void (*change)(RowModel&, const testing::ProjectDir&);
    const char* message;  // part of the error text
};

// Test names show the case name (not the bytes of the case).
void PrintTo(const BadInputCase& c, std::ostream* os) { *os << c.name; }

void write_and_change(const testing::ProjectDir& dir, const BadInputCase& c) {
    RowModel m;
    m.chd = "1\n1\n1 1 1 0 0\n";
    test::write_model(dir, m);
    c.change(m, dir);
}

// Changes the first match only. When from is absent the text comes back unchanged, so a case whose
// pattern no longer fits the output of write_model tests the unspoiled model. Keep the patterns in
// step with that writer.
std::string replace(std::string text, const std::string& from, const std::string& to) {
    auto p = text.find(from);
    if (p != std::string::npos) text.replace(p, from.size(), to);
    return text;
}

const BadInputCase kBadInput[] = {
    {"Bcf6", [](RowModel&, const testing::ProjectDir& d) { d.write("model.nam", d.read("model.nam") + "BCF6 20 model.bcf\n"); },
     "model.nam, line 8: the file type BCF6 is not supported"},
    {"Huf2", [](RowModel&, const testing::ProjectDir& d) { d.write("model.nam", d.read("model.nam") + "HUF2 20 model.huf\n"); },
     "the file type HUF2 is not supported"},
    {"Mnw1WithMnw2", [](RowModel&, const testing::ProjectDir& d) {
         // Neither a.mnw nor b.mnw is written, so this message also requires the conflict to be
         // reported rather than a missing file.
         d.write("model.nam", d.read("model.nam") + "MNW1 20 a.mnw\nMNW2 21 b.mnw\n");
     }, "MNW1 and MNW2 cannot both be active in the same simulation"},
    {"Gmg", [](RowModel&, const testing::ProjectDir& d) { d.write("model.nam", d.read("model.nam") + "GMG 20 a.gmg\n"); },
     "The GMG solver is not included in this version of MODFLOW"},
    {"UnknownType", [](RowModel&, const testing::ProjectDir& d) { d.write("model.nam", d.read("model.nam") + "XYZ 20 a.xyz\n"); },
     "\"XYZ\" is not a supported file type"},
    {"Laycbd", [](RowModel&, const testing::ProjectDir& d) { d.write("model.dis", replace(d.read("model.dis"), "\n0 \n", "\n1 \n")); },
     "model.dis, line 3: LAYCBD 1 for layer 1: confining beds are not supported"},
    {"Laywet", [](RowModel&, const testing::ProjectDir& d) {
         // Anchoring the pattern on the first CONSTANT picks the last two item rows, LAYVKA and
         // LAYWET, out of several rows of zeros; only the second of them becomes 1.
         d.write("model.flw", replace(d.read("model.flw"), "0 \n0 \nCONSTANT", "0 \n1 \nCONSTANT"));
     }, "LAYWET 1 for layer 1: rewetting is not supported"},
    {"ItmuniZero", [](RowModel&, const testing::ProjectDir& d) { d.write("model.dis", replace(d.read("model.dis"), " 4 2\n", " 0 2\n")); },
     "model.dis, line 2: ITMUNI 0 (undefined time unit) is refused"},
    {"NumericOutputControl", [](RowModel&, const testing::ProjectDir& d) { d.write("model.oc", "0 0 0 0\n1 1 0 0\n"); },
     "model.oc, line 1: numeric output control is not supported"},
    {"MissingListedFile", [](RowModel&, const testing::ProjectDir&d) { std::filesystem::remove(d.file("model.chd")); },
     "model.nam, line 7: the file \"model.chd\" of type CHD on unit 16 does not exist"},
    {"UnreadableArray", [](RowModel&, const testing::ProjectDir& d) {
         d.write("model.bas", "FREE\nINTERNAL 1.0 (FREE) 0\n1 1 1 x 1 1 1 1 1 1\n-999\nCONSTANT 0\n");
     }, "model.bas, line 3: \"x\" is not a number in the array"},
    {"TruncatedArray", [](RowModel&, const testing::ProjectDir& d) { d.write("model.bas", "FREE\nINTERNAL 1.0 (FREE) 0\n1 1 1\n"); },
     "model.bas, line 4: the file ends where array values was expected"},
    {"ZeroCellSize", [](RowModel&, const testing::ProjectDir& d) {
         // The first of the two equal records is DELR and the second DELC. Both are in the pattern
         // so that only DELR becomes 0.
         d.write("model.dis", replace(d.read("model.dis"), "CONSTANT 1\nCONSTANT 1\n", "CONSTANT 0\nCONSTANT 1\n"));
     }, "DELR of column 1 is 0: a cell size must be greater than 0"},
    {"ZeroThickness", [](RowModel&, const testing::ProjectDir& d) {
         // Raises the bottom of layer 1 to the top, 10 - 10 = 0 thick.
         d.write("model.dis", replace(d.read("model.dis"), "CONSTANT 10\nCONSTANT 0\n", "CONSTANT 10\nCONSTANT 10\n"));
     }, "layer 1 has a thickness of 0 at row 1 column 1"},
    {"ListCellOutsideGrid", [](RowModel&, const testing::ProjectDir& d) { d.write("model.chd", "1\n1\n1 1 11 0 0\n"); },
     "model.chd, line 3: column 11 is outside 1 to 10"},
    {"UnboundedCount", [](RowModel&, const testing::ProjectDir& d) { d.write("model.chd", "2000000000\n1\n1 1 1 0 0\n"); },
     "model.chd, line 1: MXACT 2000000000 is outside 0 to 1000"},
    {"Xsection", [](RowModel&, const testing::ProjectDir& d) { d.write("model.bas", replace(d.read("model.bas"), "FREE", "FREE XSECTION")); },
     "the BAS6 option XSECTION is not supported"},
    {"AuxiliaryVariable", [](RowModel&, const testing::ProjectDir& d) { d.write("model.chd", "1 AUX IFACE\n1\n1 1 1 0 0\n"); },
     "auxiliary variables of the CHD package are not supported"},
    {"EmptyDis", [](RowModel&, const testing::ProjectDir& d) { d.write("model.dis", ""); },
     "model.dis, line 1: the file ends where NLAY NROW NCOL NPER ITMUNI LENUNI was expected"},
    {"NonNumericDis", [](RowModel&, const testing::ProjectDir& d) { d.write("model.dis", "1 1 ten 1 4 2\n"); },
     "\"ten\" is not an integer (NCOL)"},
};

class GroundwaterBadInput : public ::testing::TestWithParam<BadInputCase> {};

// Accepts the failure from either stage: run is called only if initialise succeeded, and a case
// does not state which of the two must refuse it.
TEST_P(GroundwaterBadInput, GivesStatusAndMessage) {
    testing::ProjectDir dir;
    write_and_change(dir, GetParam());
    Model model;
    Status s = model.initialise(dir.file("model.nam"));
    if (s == Status::ok) s = model.run();
    EXPECT_EQ(s, Status::data_error);
    EXPECT_NE(model.error().find(GetParam().message), std::string::npos) << model.error();
    model.finish();
    std::string listing = dir.read("model.lst");
    // An empty listing is accepted, leaving the status and message as the only checks. Once the
    // listing holds text, it must also carry the error line.
    if (!listing.empty()) {
        EXPECT_NE(listing.find(" ERROR: "), std::string::npos);
    }
}

// GoogleTest needs these names to be unique and made of letters, digits or underscores, which
// limits what a new case may use as its name.
INSTANTIATE_TEST_SUITE_P(Cases, GroundwaterBadInput, ::testing::ValuesIn(kBadInput),
                         [](const auto& info) { return std::string(info.param.name); });

// A plain TEST can share the suite name because the parameterised tests are registered under the
// prefix Cases/. The directory is left empty, so the name file itself is what is missing.
TEST(GroundwaterBadInput, MissingNameFile) {
    testing::ProjectDir dir;
    Model model;
    EXPECT_EQ(model.initialise(dir.file("absent.nam")), Status::data_error);
    EXPECT_NE(model.error().find("the name file does not exist"), std::string::npos);
}

// Starting heads through a fixed edit descriptor: "(10F8.2)" reads ten fields
// of eight columns per line with no blank between them; a field without a
// decimal point has its last two digits as decimals.
struct FixedCase {
    const char* name;
    // Array control record placed before the same two data lines in each case, so both forms must
    // give the same heads.
    const char* control;
};

void PrintTo(const FixedCase& c, std::ostream* os) { *os << c.name; }

class GroundwaterFixedFormat : public ::testing::TestWithParam<FixedCase> {};

TEST_P(GroundwaterFixedFormat, ReadsFieldsByColumns) {
    testing::ProjectDir dir;
    RowModel m;
    // Two more columns than the ten fields of one record, which forces the reader on to a second
    // line.
    m.ncol = 12;
    // Splitting at blanks would fail here: 12345.6711111.11 is two fields of eight columns, and so
    // is 9.0099999.99 on the second line. The field holding 125 has no decimal point and reads as
    // 1.25.
    m.strt = std::string(GetParam().control) +
             "\n12345.6711111.11    1.25   -2.50     125  100.00     0.5    1.00    7.00    8.00\n    9.0099999.99";
    m.chd = "1\n1\n1 1 1 0 0\n";
    test::write_model(dir, m);
    Model model;
    ASSERT_EQ(model.initialise(dir.file("model.nam")), Status::ok) << model.error();
    const double expected[12] = {12345.67, 11111.11, 1.25, -2.5, 1.25, 100.0, 0.5, 1.0, 7.0, 8.0, 9.0, 99999.99};
    // Checked straight after initialise, before a period begins, so cell 1 still holds its
    // starting head 12345.67 and not the constant head 0 from the CHD list.
    for (int j = 1; j <= 12; ++j) EXPECT_DOUBLE_EQ(model.head()[model.cell(j, 1, 1)], expected[j - 1]) << j;
    model.finish();
}

// The 12 that opens the fixed record is the unit write_model gives to model.bas, so the values
// follow in the same file.
INSTANTIATE_TEST_SUITE_P(Control, GroundwaterFixedFormat,
                         ::testing::Values(FixedCase{"Free", "INTERNAL 1.0 (10F8.2) -1"},
                                           FixedCase{"FixedRecord", "        12       1.0(10F8.2)                 -1"}),
                         [](const auto& info) { return std::string(info.param.name); });

// EXTERNAL and OPEN/CLOSE arrays with a multiplier.
TEST(GroundwaterArrays, ExternalAndOpenCloseWithMultiplier) {
    testing::ProjectDir dir;
    RowModel m;
    m.ncol = 3;
    // Unit 40 is tied to heads.txt by the DATA record in extra_nam, whereas OPEN/CLOSE names its
    // file directly and needs no such record.
    m.strt = "EXTERNAL 40 2.0 (FREE) -1";
    m.ibound = "OPEN/CLOSE ibound.txt 1 (FREE) -1";
    m.extra_nam = "DATA 40 heads.txt\n";
    m.chd = "1\n1\n1 1 1 0 0\n";
    test::write_model(dir, m);
    // 2*3.0 repeats a value, giving 1.5, 3.0, 3.0; the multiplier 2.0 turns them into 3, 6, 6. The
    // middle 6 is then replaced because ibound is 0 there.
    dir.write("heads.txt", "1.5 2*3.0\n");
    dir.write("ibound.txt", "1 0 1\n");
    Model model;
    ASSERT_EQ(model.initialise(dir.file("model.nam")), Status::ok) << model.error();
    EXPECT_EQ(model.head()[0], 3.0);
    EXPECT_EQ(model.head()[2], 6.0);
    EXPECT_EQ(model.ibound()[1], 0);
    EXPECT_EQ(model.head()[1], -999.0);  // HNOFLO in the inactive cell
    model.finish();
}

}  // namespace
}  // namespace rivula::groundwater
