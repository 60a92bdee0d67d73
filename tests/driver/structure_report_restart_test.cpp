// The structure reports of a continued run. The interval averages of a
// structure's discharge carry the previous interval's average as one sample,
// a bridge that passes no water keeps the report values of its last flowing
// step, the discharge factor of a submerged structure moves by steps, a rating
// line taken over by its replacement line stays replaced, and the warnings
// written once are not written again, so the snapshot holds all of them. A run
// stopped at an output interval and continued with the whole run's step
// control then gives the whole run's depths, structure maxima and their times,
// the same rows after the stop in "HYDROSTRUCT.OUT" and the two bridge
// reports, the whole run's warnings file split in two and its revised rating
// tables (the pairs recorded before the stop too). A snapshot whose
// "HYSTRUCBINARY.OUT" lacks these records (as one written before they were
// added) or is cut short is refused with status 2 and a message naming the
// file; nothing runs.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "driver/default_hooks.h"
#include "driver/driver.h"
#include "driver_fixtures.h"
#include "report_text.h"
#include "same_steps.h"

namespace rivula::driver {
namespace {

using testing::ProjectDir;
using testing::RunResult;

// A fixture run to `hours` with its own output interval, the backup switch on
// and display mode 1 (a continued run picks up the snapshot).
struct ReportProject {
    const char* fixture;
    const char* interval;  // hours, as written in the control file
    double whole;          // hours
    double stop;           // hours: the interval end where the first part stops
    int bridges;           // bridges among the structures
    const char* first_structure = nullptr;  // a first line of "HYSTRUC.DAT" in place of the fixture's
    const char* kept_row = nullptr;         // a row of the whole run's "BRIDGE_DISCHARGE.OUT" after the stop
    bool lowered_at_stop = false;           // structure 1's discharge factor is below 1 at the stop
    const char* after_line = nullptr;       // a line of "HYSTRUC.DAT" followed by `added_line`
    const char* added_line = nullptr;
    int replaced_structure = 0;             // its first rating line is replaced at the stop ...
    float replaced_coef = 0.0f;             // ... by this discharge coefficient
    const char* hystruc = nullptr;          // "HYSTRUC.DAT" in place of the fixture's
    int revised_structure = 0;              // its rating table is revised before the stop
};

void set_length(const ProjectDir& dir, const char* interval, double hours) {
    std::string control = dir.read("CONT.DAT");
    char first[64];
    std::snprintf(first, sizeof first, "%8.3f   %s    1    0    1", hours, interval);
    control.replace(0, control.find('\n'), first);
    dir.write("CONT.DAT", control);
}

void prepare(const ReportProject& p, ProjectDir& dir, double hours) {
    if (!dir.exists("HYSTRUC.DAT")) {
        dir.copy_fixture(p.fixture);
        if (p.hystruc != nullptr) dir.write("HYSTRUC.DAT", p.hystruc);
        if (p.first_structure != nullptr) {
            std::string structures = dir.read("HYSTRUC.DAT");
            structures.replace(0, structures.find('\n'), p.first_structure);
            dir.write("HYSTRUC.DAT", structures);
        }
        if (p.after_line != nullptr) {
            std::string structures = dir.read("HYSTRUC.DAT");
            const std::size_t at = structures.find(p.after_line);
            ASSERT_NE(at, std::string::npos) << p.after_line;
            structures.insert(structures.find('\n', at) + 1, std::string(p.added_line) + "\n");
            dir.write("HYSTRUC.DAT", structures);
        }
    }
    set_length(dir, p.interval, hours);
}

// Basins joined by culverts, a long culvert and rating tables; basins joined by
// a road bridge (its reports: "BRIDGE_DISCHARGE.OUT", "BRIDGE_COEFFICIENTS.OUT").
const ReportProject STRUCTURE_BASINS{"structure_basins", "0.250", 1.5, 0.5, 0};
const ReportProject BRIDGE_BASINS{"bridge_basins", "0.100", 1.0, 0.3, 1};
// The road bridge with a headwater reference elevation of 104.76 ft: it passes
// water only while its inflow node stands above it. The left pool rises above
// it and sinks back below it before 0.45 h; the bridge is not worked out again
// until after 0.6 h, so its report rows up to 0.60 h repeat its last
// evaluation (25.61 cfs of free-surface flow, coefficient 0.8), and a run
// continued from 0.5 h must report them too (not the zeros of a bridge that
// has not been worked out yet).
const ReportProject BRIDGE_ABOVE_REFERENCE{"bridge_basins", "0.050", 0.7, 0.5, 1,
                                           "S ROAD_BRIDGE 0 3 16 19 0 104.76 0 0",
                                           "      0.60          16          25.61"};
// The road bridge with its discharge lowered by the submergence factor
// (INOUTCONT 1): the pools meet about 0.35 h and the factor falls to its floor
// of 0.01; a run continued from 0.5 h must go on from there (not from a
// factor of 1) when the bridge flows again.
const ReportProject BRIDGE_SUBMERGED{"bridge_basins", "0.100", 1.0, 0.5, 1, "S ROAD_BRIDGE 0 3 16 19 1 0 0 0",
                                     nullptr, true};
// Stopped at the first interval: the structures go on writing
// discharge-above-inflow warnings after it, under the header the first part
// wrote.
const ReportProject STRUCTURE_BASINS_EARLY{"structure_basins", "0.250", 1.5, 0.25, 0};
// The long culvert with a replacement rating line taken above a head of 0.9 ft
// (a lower discharge coefficient). Its head passes 0.9 ft about 0.3 h and is
// below it again at 0.75 h, where the first part stops; the whole run keeps
// the replacement line to its end, a continued run must too.
const ReportProject LONG_CULVERT_REPLACED{"structure_basins", "0.250", 1.5, 0.75, 0, nullptr, nullptr, false,
                                          "C 0 3.0 1.5 2.0 1.0", "R 0.9 2.0 1.5 2.0 1.0", 2, 2.0f};

// The road bridge replaced by a rating table in steps of 0.2 ft (a revised
// pair is not recorded within 0.1 ft of another). The pools meet about 0.35 h
// and the table's discharge is lowered by the submergence factor: it records
// revised pairs before the stop at 0.5 h and the whole run writes them in
// "REVISED_RATING_TABLES.OUT" at its end; a continued run must write them too.
const ReportProject TABLE_REVISED{.fixture = "bridge_basins",
                                  .interval = "0.100",
                                  .whole = 1.0,
                                  .stop = 0.5,
                                  .bridges = 0,
                                  .hystruc = "S POOL_TABLE 0 1 16 19 0 0 0 0\n" "T 0.0 0.0\n" "T 0.2 0.9\n"
                                             "T 0.4 2.5\n" "T 0.6 4.6\n" "T 0.8 7.2\n" "T 1.0 10.0\n"
                                             "T 1.2 13.1\n" "T 1.4 16.6\n" "T 1.6 20.2\n" "T 1.8 24.1\n"
                                             "T 2.0 28.3\n" "T 2.2 32.6\n" "T 2.4 37.2\n" "T 2.6 41.9\n"
                                             "T 2.8 46.9\n" "T 3.0 52.0\n" "T 3.2 57.2\n" "T 3.4 62.7\n"
                                             "T 3.6 68.3\n" "T 3.8 74.1\n" "T 4.0 80.0\n",
                                  .revised_structure = 1};

// Rows of a report of numbers (a line of numbers only) after the stop.
int rows_after(const std::string& report, double stop) {
    int n = 0;
    for (const std::string& line : testing::report_lines_after(report, stop)) n += !testing::report_numbers(line).empty();
    return n;
}

TEST(StructureReportRestart, WithTheSameStepsTheReportsAfterTheStopAreTheWholeRuns) {
    constexpr const char* WARNINGS = "HYDRAULIC STRUCTURE_RUNTIME WARNINGS.OUT";
    for (const ReportProject& p : {STRUCTURE_BASINS, BRIDGE_BASINS, BRIDGE_ABOVE_REFERENCE, BRIDGE_SUBMERGED,
                                   STRUCTURE_BASINS_EARLY, LONG_CULVERT_REPLACED, TABLE_REVISED}) {
        SCOPED_TRACE(p.first_structure != nullptr ? p.first_structure
                     : p.added_line != nullptr    ? p.added_line
                                                  : p.fixture);
        SCOPED_TRACE(p.stop);
        // The first part's warnings, read before the continued run writes its own.
        std::string first_warnings;
        const testing::WholeAndContinued r = testing::run_whole_and_continued(
            [&](ProjectDir& dir, double hours) {
                if (dir.exists(WARNINGS)) first_warnings = dir.read(WARNINGS);
                prepare(p, dir, hours);
            },
            p.whole, p.stop, p.stop);
        ASSERT_NE(r.whole.model, nullptr);
        ASSERT_NE(r.continued.model, nullptr);
        const auto& ha = r.whole.model->structures;
        const auto& hc = r.continued.model->structures;
        ASSERT_GT(ha.HYDSTR_COUNT, 0);
        if (p.lowered_at_stop) {
            EXPECT_LT(r.first.model->structures.HYDSTR_Q_FACTOR(1), 1.0f);
        }
        if (p.replaced_structure > 0) {
            const int s = p.replaced_structure;
            EXPECT_EQ(r.first.model->structures.HYDSTR_QCOEF(s, 1), p.replaced_coef);
            EXPECT_EQ(ha.HYDSTR_QCOEF(s, 1), p.replaced_coef);
            EXPECT_EQ(hc.HYDSTR_QCOEF(s, 1), p.replaced_coef);
        }
        // A run that ends with a revised rating table says so in its warnings;
        // the first part's own note is not one of the whole run's lines.
        if (p.revised_structure > 0) {
            const std::size_t note = first_warnings.rfind("\n  THE HYDRAULIC STRUCTURE: ");
            ASSERT_NE(note, std::string::npos) << first_warnings;
            first_warnings.erase(note);
        }
        // The warnings written once are not written again after the stop.
        const std::string whole_warnings = r.whole_dir->read(WARNINGS);
        EXPECT_EQ(first_warnings + r.parts_dir->read(WARNINGS), whole_warnings);
        if (p.revised_structure > 0) {
            const int s = p.revised_structure;
            EXPECT_EQ(r.first.model->structures.HYDSTR_REVTABLE_FLAG(s), 1);
            EXPECT_GT(r.first.model->structures.HYDSTR_REVTABLE_COUNT(s), 1);
            EXPECT_EQ(hc.HYDSTR_REVTABLE_COUNT(s), ha.HYDSTR_REVTABLE_COUNT(s));
            const std::string whole = r.whole_dir->read("REVISED_RATING_TABLES.OUT");
            EXPECT_NE(whole.find(" T "), std::string::npos) << whole;
            EXPECT_EQ(r.parts_dir->read("REVISED_RATING_TABLES.OUT"), whole);
        }
        if (p.kept_row != nullptr) {
            EXPECT_NE(r.whole_dir->read("BRIDGE_DISCHARGE.OUT").find(p.kept_row), std::string::npos);
        }
        EXPECT_EQ(r.continued.model->clock.TIME, r.whole.model->clock.TIME);
        const auto& depth_a = r.whole.model->floodplain.OVR_DEPTH;
        const auto& depth_c = r.continued.model->floodplain.OVR_DEPTH;
        for (int cell = 1; cell <= r.whole.model->grid.GRID_ELEMENT_COUNT; ++cell)
            EXPECT_EQ(depth_c(cell), depth_a(cell)) << cell;
        for (int s = 1; s <= ha.HYDSTR_COUNT; ++s) {
            EXPECT_EQ(hc.MAX_HYDSTR_Q(s), ha.MAX_HYDSTR_Q(s)) << s;
            EXPECT_EQ(hc.MAX_HYDSTR_Q_TIME(s), ha.MAX_HYDSTR_Q_TIME(s)) << s;
            EXPECT_EQ(hc.HYDSTR_QIN_REPORT(s), ha.HYDSTR_QIN_REPORT(s)) << s;
            EXPECT_EQ(hc.HYDSTR_QOUT_REPORT(s), ha.HYDSTR_QOUT_REPORT(s)) << s;
            EXPECT_EQ(hc.HYDSTR_Q_FACTOR(s), ha.HYDSTR_Q_FACTOR(s)) << s;
        }
        std::vector<std::string> reports = {"HYDROSTRUCT.OUT"};
        if (p.bridges > 0) reports.insert(reports.end(), {"BRIDGE_DISCHARGE.OUT", "BRIDGE_COEFFICIENTS.OUT"});
        for (const std::string& name : reports) {
            const std::string whole = r.whole_dir->read(name);
            EXPECT_GT(rows_after(whole, p.stop), 0) << name;
            EXPECT_EQ(testing::report_lines_after(r.parts_dir->read(name), p.stop),
                      testing::report_lines_after(whole, p.stop))
                << name;
        }
    }
}

// The snapshot of the first interval, then a continued run: refused with
// status 2 before its first step, with the file and the reason in the message.
TEST(StructureReportRestart, ASnapshotWithoutTheReportRecordsIsRefused) {
    struct Case {
        const ReportProject* project;
        std::uintmax_t dropped;  // bytes taken from the end of the file
        const char* reason;
    };
    // Each record is its bytes between two 4-byte length marks. The last
    // records are the revised rating tables of the rating-table structures:
    // for each a count and a mark of 4 bytes each, then 500 pairs of a head and
    // a discharge of 4 bytes each. Before them the warning marks: four of 4
    // bytes for each structure, then two for the run. Before those the rating
    // lines with a replacement line (four coefficients of 4 bytes each), before
    // those the interval averages (two of 8 bytes and a factor of 4 for each
    // structure) and, for a bridge, its report record of 11 values of 8 bytes.
    // structure_basins has four structures, two of them with a rating table;
    // bridge_basins one, a bridge. A cut inside a record tears it.
    constexpr std::uintmax_t REVISED_PAIR = 8 + 8;
    constexpr std::uintmax_t REVISED_TABLE = 8 + 8 + 500 * REVISED_PAIR;
    constexpr std::uintmax_t BASINS_REVISED = 2 * REVISED_TABLE;
    constexpr std::uintmax_t MARKS = 16 + 8;
    constexpr std::uintmax_t RUN_MARKS = 8 + 8;
    constexpr std::uintmax_t BASINS_MARKS = BASINS_REVISED + 4 * MARKS + RUN_MARKS;
    constexpr std::uintmax_t BRIDGE_MARKS = MARKS + RUN_MARKS;
    constexpr std::uintmax_t REPLACED_LINE = 16 + 8;
    constexpr std::uintmax_t AVERAGE = 20 + 8;
    constexpr std::uintmax_t BRIDGE_REPORT = 88 + 8;
    const Case cases[] = {
        {&STRUCTURE_BASINS, BASINS_MARKS + 4 * AVERAGE,
         "it ends before structure interval averages and discharge factor"},
        {&STRUCTURE_BASINS, BASINS_MARKS + AVERAGE, "it ends before structure interval averages and discharge factor"},
        {&BRIDGE_BASINS, BRIDGE_MARKS + BRIDGE_REPORT, "it ends before bridge report discharges and coefficients"},
        {&BRIDGE_BASINS, BRIDGE_MARKS + BRIDGE_REPORT + AVERAGE,
         "it ends before structure interval averages and discharge factor"},
        {&LONG_CULVERT_REPLACED, BASINS_MARKS + REPLACED_LINE,
         "it ends before structure rating line with a replacement"},
        {&STRUCTURE_BASINS, BASINS_MARKS, "it ends before structure warning marks"},
        {&BRIDGE_BASINS, RUN_MARKS + 1, "the record is cut short (at structure warning marks)"},
        {&BRIDGE_BASINS, RUN_MARKS, "it ends before structure run warning marks"},
        {&STRUCTURE_BASINS, BASINS_REVISED + RUN_MARKS, "it ends before structure run warning marks"},
        {&STRUCTURE_BASINS, BASINS_REVISED, "it ends before structure revised rating table count"},
        {&STRUCTURE_BASINS, REVISED_TABLE, "it ends before structure revised rating table count"},
        {&STRUCTURE_BASINS, 500 * REVISED_PAIR, "it ends before structure revised rating table pair"},
        {&STRUCTURE_BASINS, REVISED_PAIR, "it ends before structure revised rating table pair"},
        {&STRUCTURE_BASINS, REVISED_PAIR + 1, "the record is cut short (at structure revised rating table pair)"},
        {&STRUCTURE_BASINS, 6, "HYSTRUCBINARY.OUT"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.project->fixture) + ": " + k.reason);
        ProjectDir dir;
        prepare(*k.project, dir, k.project->stop);
        ASSERT_EQ(testing::run_project<DefaultHooks>(dir).status, EXIT_COMPLETED) << dir.read("ERROR.CHK");
        ASSERT_TRUE(dir.exists("HYSTRUCBINARY.OUT"));
        // Without the set description the records themselves are checked.
        std::filesystem::remove(dir.file("SNAPSHOTSET.OUT"));
        const auto size = std::filesystem::file_size(dir.file("HYSTRUCBINARY.OUT"));
        std::filesystem::resize_file(dir.file("HYSTRUCBINARY.OUT"), size - k.dropped);
        set_length(dir, k.project->interval, k.project->whole);
        const RunResult again = testing::run_project<DefaultHooks>(dir);
        EXPECT_EQ(again.status, EXIT_RUN_ERROR);
        ASSERT_NE(again.model, nullptr);
        EXPECT_EQ(again.model->driver.TOTAL_STEP_COUNT, 0);
        EXPECT_EQ(again.model->input.CONTINUE_SIMULATION, 1);
        const std::string chk = dir.read("ERROR.CHK");
        EXPECT_NE(chk.find("THE RESTART SNAPSHOT OF THE PREVIOUS RUN CANNOT BE READ"), std::string::npos) << chk;
        EXPECT_NE(chk.find("HYSTRUCBINARY.OUT"), std::string::npos) << chk;
        EXPECT_NE(chk.find(k.reason), std::string::npos) << chk;
    }
}

}  // namespace
}  // namespace rivula::driver
