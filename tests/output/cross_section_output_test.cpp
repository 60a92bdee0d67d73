// The end-of-run reports of the floodplain cross sections ("CROSSQ.OUT",
// "HYCROSS.OUT") and the cross-section records of the restart snapshot.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "driver/restart_reader.h"
#include "input/alloc_tables.h"
#include "model/model.h"
#include "output/binaryout.h"
#include "output/cross_section_reports.h"
#include "output_fixture.h"
#include "testing/project_dir.h"

namespace rivula::output {
namespace {

using testing::ProjectDir;

// Sections of the cells given, their tables sized as the reader sizes them.
void set_sections(FpxsecState& x, const std::vector<std::vector<int>>& sections) {
    const auto s = sections.size();
    // Starts at 1 so that the cell tables keep a column even when no section has a cell. For {1,
    // 2, 3} and {7} it becomes 3, and the two spare places of section 2 stay 0.
    std::size_t longest = 1;
    for (const auto& cells : sections) longest = std::max(longest, cells.size());
    x.FPXSEC_COUNT = static_cast<int>(s);
    x.FPXSEC_DIR.assign(s, 1);
    x.FPXSEC_SINGLE_DIR.assign(s, 0);
    x.FPXSEC_NCELLS.assign(s, 0);
    x.FPXSEC_CELLS.assign(s, longest, 0);
    x.FPXSEC_HAS_CHANNEL.assign(s, 0);
    x.FPXSEC_NODE_QMAX.assign(s, longest, 0.0f);
    x.FPXSEC_NODE_QMAX_TIME.assign(s, longest, 0.0);
    x.FPXSEC_NODE_MAX_VOLUME.assign(s, longest, 0.0);
    x.FPXSEC_NODE_Q_SUM.assign(s, longest, 0.0);
    for (auto* t : {&x.FPXSEC_Q_SUM, &x.FPXSEC_VEL_SUM, &x.FPXSEC_WIDTH_SUM, &x.FPXSEC_DEPTH_SUM, &x.FPXSEC_WS_SUM,
                    &x.FPXSEC_CONC_SUM, &x.FPXSEC_QMAX, &x.FPXSEC_VOLUME}) {
        t->assign(s, 0.0);
    }
    x.FPXSEC_QMAX_TIME.assign(s, 0.0f);
    x.FPXSEC_Q_WINDOW.assign(s, FPXSEC_WINDOW, 0.0);
    for (std::size_t i = 0; i < s; ++i) {
        // Sections and their places count from 1, the vectors from 0: {{5, 7}, {7}} gives the
        // counts 2 and 1, FPXSEC_CELLS(1, 2) = 7 and FPXSEC_CELLS(2, 1) = 7.
        x.FPXSEC_NCELLS(static_cast<long>(i) + 1) = static_cast<int>(sections[i].size());
        for (std::size_t c = 0; c < sections[i].size(); ++c) {
            x.FPXSEC_CELLS(static_cast<long>(i) + 1, static_cast<long>(c) + 1) = sections[i][c];
        }
    }
}

// With `units` 0 the reports are in CFS and AF, with 1 in CMS and CM. SIMUL and OUTPUT_INTERVAL
// enter the bound on the records that CROSSQ lists.
std::unique_ptr<Model> report_model(const ProjectDir& dir, int units = 0) {
    auto m = std::make_unique<Model>();
    m->files = records::UnitTable(dir.path());
    m->units = make_unit_system(units);
    m->clock.SIMUL = 1.0;
    m->clock.OUTPUT_INTERVAL = 1.0;
    return m;
}

TEST(CrossSectionReports, CrossqListsEveryRecordOfACellUnderEachSectionWithinTheRunsBound) {
    ProjectDir dir;
    auto mp = report_model(dir);
    Model& m = *mp;
    // Sections (5, 7) and (7): the bound is (1 / 1 + 1) x 3 = 6 records.
    set_sections(m.fpxsec, {{5, 7}, {7}});
    // Together with ICHANNEL this brings the channel note into the report, ahead of the cells of
    // section 2; section 1 has no flag and gets no note.
    m.fpxsec.FPXSEC_HAS_CHANNEL(2) = 1;
    m.control.ICHANNEL = 1;
    ASSERT_TRUE(m.files.open(CROSSQ_TMP_UNIT, "CROSSQ.TMP", records::OpenMode::replace).ok());
    records::RecordFile& tmp = *m.files.file(CROSSQ_TMP_UNIT);
    using records::Value;
    // Cell and discharge. Cell 7 belongs to both sections and so has two records at a time, and
    // both are listed under each section. The last two rows lie beyond the bound of 6 and must not
    // show up in the report.
    const double rows[8][2] = {{5, 2.5}, {7, -1.25}, {7, 3.0}, {5, 4.0}, {7, 0.5}, {7, 6.0}, {5, 9.0}, {7, 9.0}};
    for (int k = 0; k < 8; ++k) {
        // Integer division groups the rows in threes: k = 0 to 2 gives 0.5, 3 to 5 gives 1.0, 6
        // and 7 give 1.5. The cell number is cast so that it is written as an integer.
        tmp.write_list({Value(static_cast<long long>(rows[k][0])), Value(0.5 * (k / 3 + 1)), Value(rows[k][1])});
    }
    CROSSQ(m);
    m.files.close_all();
    // The three cell blocks open with a row at time 0 that has no record behind it, and the
    // element number stands in this row only.
    EXPECT_EQ(dir.read("CROSSQ.OUT"),
              "\n"
              "     ELEMENT     TIME (HRS)     DISCHARGE (CFS)\n"
              "         5       0.00              0.00\n"
              "                 0.50              2.50\n"
              "                 1.00              4.00\n"
              "         7       0.00              0.00\n"
              "                 0.50             -1.25\n"
              "                 0.50              3.00\n"
              "                 1.00              0.50\n"
              "                 1.00              6.00\n"
              "\n"
              "     NOTE: THE DISCHARGE AT THIS CROSS SECTION INCLUDES THE CHANNEL DISCHARGE\n"
              "\n"
              "         7       0.00              0.00\n"
              "                 0.50             -1.25\n"
              "                 0.50              3.00\n"
              "                 1.00              0.50\n"
              "                 1.00              6.00\n");
}

TEST(CrossSectionReports, HycrossWritesMaximumVolumeAndTheIntervalTable) {
    ProjectDir dir;
    auto mp = report_model(dir);
    Model& m = *mp;
    set_sections(m.fpxsec, {{5}, {6}});
    m.fpxsec.FPXSEC_QMAX(1) = 12.25;
    m.fpxsec.FPXSEC_QMAX_TIME(1) = 1.5f;
    // 43560 cubic feet are one acre-foot, hence the 1.00 AF expected below.
    m.fpxsec.FPXSEC_VOLUME(1) = 43560.0;
    ASSERT_TRUE(m.files.open(HYCROSS_TMP_UNIT, "HYCROSS.TMP", records::OpenMode::replace).ok());
    records::RecordFile& tmp = *m.files.file(HYCROSS_TMP_UNIT);
    using records::Value;
    // Section, time, discharge, velocity, width, depth, water surface. The report puts them in
    // another order: 20.00, 0.75, 101.25, 1.50 and then the discharge 10.00.
    tmp.write_list({Value(1LL), Value(0.5), Value(10.0), Value(1.5), Value(20.0), Value(0.75), Value(101.25)});
    tmp.write_list({Value(2LL), Value(0.5), Value(3.0), Value(0.5), Value(5.0), Value(0.25), Value(100.5)});
    HYCROSS(m);
    m.files.close_all();
    const auto lines = testing::lines_of(dir.read("HYCROSS.OUT"));
    ASSERT_GE(lines.size(), 12u);
    EXPECT_EQ(lines[2], "  THE MAXIMUM DISCHARGE FROM CROSS SECTION    1 IS:      12.25 CFS AT TIME:        1.50 HOURS");
    EXPECT_EQ(lines[3], "  THE TOTAL VOLUME OF DISCHARGE IS:         1.00 AF");
    EXPECT_EQ(lines[5],
              "     HYDROGRAPH AND FLOODPLAIN HYDRAULICS (AVERAGED FOR THE OUTPUT INTERVAL) FOR CROSS SECTION NO:   1");
    EXPECT_EQ(lines[9], "       TIME    FLOW WIDTH   AVE. DEPTH       WS ELEV     VELOCITY          DISCHARGE");
    EXPECT_EQ(lines[10], "      (HRS)        (FT)         (FT)         (FT/FT)       (FPS)             (CFS)");
    EXPECT_EQ(lines[12], "       0.50       20.00         0.75          101.25        1.50              10.00");
    // Section 2 gets only its own row.
    const std::string text = dir.read("HYCROSS.OUT");
    EXPECT_NE(text.find("       0.50        5.00         0.25          100.50        0.50               3.00"),
              std::string::npos);
    // The search begins at the heading of section 2, because the width 20.00 rightly stands in the
    // table of section 1.
    EXPECT_EQ(text.find("20.00", text.find("CROSS SECTION NO:   2")), std::string::npos);
}

TEST(CrossSectionReports, MetricMudflowVolumesStayInCubicMetresUnderTheirOwnHeader) {
    ProjectDir dir;
    auto mp = report_model(dir, 1);
    Model& m = *mp;
    // Mudflow adds an eighth value to the record, 0.3 here, and the (BY VOL) column in which it
    // appears as 0.30.
    m.control.MUD = 1;
    set_sections(m.fpxsec, {{5}});
    // The same figure as in the previous test, where it became 1.00 AF; with metric units it is
    // printed undivided.
    m.fpxsec.FPXSEC_VOLUME(1) = 43560.0;
    ASSERT_TRUE(m.files.open(HYCROSS_TMP_UNIT, "HYCROSS.TMP", records::OpenMode::replace).ok());
    using records::Value;
    m.files.file(HYCROSS_TMP_UNIT)
        ->write_list({Value(1LL), Value(0.5), Value(10.0), Value(1.5), Value(20.0), Value(0.75), Value(101.25), Value(0.3)});
    HYCROSS(m);
    m.files.close_all();
    const auto lines = testing::lines_of(dir.read("HYCROSS.OUT"));
    ASSERT_GE(lines.size(), 13u);
    EXPECT_EQ(lines[3], "  THE TOTAL VOLUME OF DISCHARGE IS:          43560.00 CM");
    EXPECT_EQ(lines[10], "      (HRS)        (M)          (M)           (M\\M)        (MPS)             (CMS)      (BY VOL)");
    EXPECT_EQ(lines[12], "       0.50       20.00         0.75          101.25        1.50              10.00       0.30");
}

TEST(CrossSectionReports, SectionsWithStreetCellsGetTheStreetHydrograph) {
    ProjectDir dir;
    auto mp = report_model(dir);
    Model& m = *mp;
    m.control.STREET_SWITCH = 1;
    set_sections(m.fpxsec, {{5}, {6}});
    // set_sections does not size the street tables. The maximum of 4.5 is larger than the
    // discharges in the street records below, 1.0 and 2.0, so the 4.50 in the report must come
    // from this table.
    m.fpxsec.FPXSEC_STREET_QMAX.assign(2, 0.0f);
    m.fpxsec.FPXSEC_STREET_QMAX_TIME.assign(2, 0.0f);
    m.fpxsec.FPXSEC_STREET_QMAX(1) = 4.5f;
    m.fpxsec.FPXSEC_STREET_QMAX_TIME(1) = 0.5f;
    // Nine cells without a street, then cell 5 gets street element 1. Section 1 holds cell 5 and
    // counts as a street section; section 2, with cell 6, does not.
    m.street.STR_ELEMENT_OF_CELL.assign(9, 0);
    m.street.STR_ELEMENT_OF_CELL(5) = 1;
    ASSERT_TRUE(m.files.open(HYCROSS_TMP_UNIT, "HYCROSS.TMP", records::OpenMode::replace).ok());
    ASSERT_TRUE(m.files.open(HYSTREET_TMP_UNIT, "HYSTREET.TMP", records::OpenMode::replace).ok());
    using records::Value;
    const records::Layout street_record("( 3X I9 F10.2 F12.2 )");
    // Records of the two sections alternate, so HYCROSS has to pick out those of a section by its
    // number. The street discharge is 2t: 1.00 at 0.5 and 2.00 at 1.0.
    for (double t : {0.5, 1.0}) {
        m.files.file(HYCROSS_TMP_UNIT)
            ->write_list({Value(1LL), Value(t), Value(1.0), Value(1.0), Value(1.0), Value(1.0), Value(1.0)});
        m.files.file(HYCROSS_TMP_UNIT)
            ->write_list({Value(2LL), Value(t), Value(1.0), Value(1.0), Value(1.0), Value(1.0), Value(1.0)});
        m.files.file(HYSTREET_TMP_UNIT)->write(street_record, {Value(1LL), Value(t), Value(2.0 * t)});
    }
    HYCROSS(m);
    m.files.close_all();
    EXPECT_EQ(dir.read("HYSTREET.OUT"),
              "\n"
              "  THE MAXIMUM STREET DISCHARGE FOR CROSS SECTION    1 IS:       4.50 CFS AT TIME:        0.50 HOURS\n"
              "\n"
              "\n"
              "     STREET HYDROGRAPH FOR CROSS SECTION NO:   1\n"
              "\n"
              "       TIME    DISCHARGE\n"
              "      (HRS)        (CFS)\n"
              "\n"
              "       0.50        1.00\n"
              "       1.00        2.00\n");
    const std::string text = dir.read("HYCROSS.OUT");
    EXPECT_NE(text.find("NOTE:  THE DISCHARGE AT THIS CROSS SECTION INCLUDES THE STREET FLOW"), std::string::npos);
    EXPECT_EQ(text.find("STREET", text.find("CROSS SECTION NO:   2")), std::string::npos);
}

TEST(CrossSectionSnapshot, MaximaAreSavedAndReadBack) {
    ProjectDir dir;
    // Three models are built alike from this: one saved, one read back into, one changed so that
    // it is refused. The element count is set before ALLOC and the sections after it.
    auto write_model = [&dir]() {
        auto mp = std::make_unique<Model>();
        mp->files = records::UnitTable(dir.path());
        mp->input.check.set_echo(nullptr);
        mp->grid.GRID_ELEMENT_COUNT = 9;
        ALLOC(*mp);
        set_sections(mp->fpxsec, {{1, 2, 3}, {7}});
        return mp;
    };
    auto a = write_model();
    // These values are exact in single and double precision alike, so the comparisons after
    // reading need no tolerance.
    a->fpxsec.FPXSEC_QMAX(1) = 42.5;
    a->fpxsec.FPXSEC_QMAX_TIME(1) = 3.25f;
    a->fpxsec.FPXSEC_NODE_QMAX(1, 3) = 7.5f;
    a->fpxsec.FPXSEC_NODE_QMAX_TIME(1, 3) = 2.125;
    a->fpxsec.FPXSEC_NODE_QMAX(2, 1) = 1.5f;
    ASSERT_TRUE(BINARYOUT(*a, 1.0, 0.0));
    // One record per section and one per cell, 12 bytes each.
    records::BinaryFile file;
    ASSERT_TRUE(file.open(dir.file("CROSSBINARY.OUT"), records::OpenMode::existing).ok());
    std::vector<std::byte> data;
    int count = 0;
    while (file.read_record(data).ok()) {
        EXPECT_EQ(data.size(), 12u);
        ++count;
    }
    // Two sections plus 3 + 1 cells; the spare places (2, 2) and (2, 3) of the tables get no
    // record.
    EXPECT_EQ(count, 2 + 4);
    file.close();

    // A new model whose maxima set_sections has zeroed, so the values expected below must come
    // from the snapshot.
    auto b = write_model();
    ASSERT_TRUE(driver::restart_reader(*b));
    EXPECT_EQ(b->fpxsec.FPXSEC_QMAX(1), 42.5);
    EXPECT_EQ(b->fpxsec.FPXSEC_QMAX_TIME(1), 3.25f);
    EXPECT_EQ(b->fpxsec.FPXSEC_NODE_QMAX(1, 3), 7.5f);
    EXPECT_EQ(b->fpxsec.FPXSEC_NODE_QMAX_TIME(1, 3), 2.125);
    EXPECT_EQ(b->fpxsec.FPXSEC_NODE_QMAX(2, 1), 1.5f);

    // A project whose sections have other cells refuses the snapshot.
    auto c = write_model();
    // Section 1 loses cell 3, so this project would have 2 + 3 = 5 records against the 6 saved.
    set_sections(c->fpxsec, {{1, 2}, {7}});
    ASSERT_TRUE(c->input.check.open(dir.path()).ok());
    EXPECT_FALSE(driver::restart_reader(*c));
}

}  // namespace
}  // namespace rivula::output
