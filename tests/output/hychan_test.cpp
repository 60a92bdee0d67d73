// The channel hydrograph report "HYCHAN.OUT" from scratch files written by
// hand: the row bound, complete intervals only, the starting row, the time
// column of a new and of a continued run, elements numbered 0, unit labels.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "output/channel_interval.h"
#include "output/hychan.h"
#include "output_fixture.h"

namespace rivula::testing {
namespace {

using records::OpenMode;

// The second number is the element; thirteen values follow in the order of the report's columns
// after TIME, beginning with water level and depth. Level less depth is the bed: 995.44 - 0.59 =
// 994.85, and the later record of element 11 gives the same, 996.67 - 1.82.
const char* const HYCHAN_RECORD_A1 = " 0 11 995.44 0.59 1.0 36.5 0.23 36.52 61.18 0.6 60.0 101.85 0.001189 0.04428 9000.0\n";
// Element 62 in the same interval. A complete interval is one record for each of the two elements,
// 11 first.
const char* const HYCHAN_RECORD_B1 = " 0 62 995.15 0.6 1.08 40.56 0.25 37.48 61.2 0.61 60.0 99.82 0.001501 0.05736 9000.0\n";
const char* const HYCHAN_RECORD_A2 = " 0 11 996.67 1.82 2.5 272.02 0.33 108.99 63.64 1.71 60.0 32.93 0.001895 0.20247 9000.0\n";
const char* const HYCHAN_RECORD_B2 = " 0 62 996.18 1.63 2.58 263.69 0.36 102.33 63.27 1.62 60.0 36.71 0.001993 0.20118 9000.0\n";

// Holds the run folder and a model whose scratch files lie in it. Members are destroyed in reverse
// order, so the model goes before the folder it writes to.
struct HychanRun {
    ProjectDir dir;
    std::unique_ptr<Model> m = std::make_unique<Model>();

    // Two channel elements, SIMUL 10 h, output every hour (NT = 12).
    HychanRun(const std::string& maxima, const std::string& records) {
        m->files = records::UnitTable(dir.path());
        m->channel.CHAN_ELEMENT_COUNT = 2;
        m->clock.SIMUL = 10.0;
        m->clock.OUTPUT_INTERVAL = 1.0;
        m->clock.TIME = 10.0;
        // A constructor can't use gtest's ASSERT macros, so a failed opening is only recorded.
        EXPECT_TRUE(m->files.open(8, "CHMAX2.TMP", OpenMode::replace).ok());
        EXPECT_TRUE(m->files.open(output::HYCHAN_TMP_UNIT, "HYCHAN.TMP", OpenMode::replace).ok());
        if (!maxima.empty()) m->files.file(8)->write(maxima);
        if (!records.empty()) m->files.file(output::HYCHAN_TMP_UNIT)->write(records);
    }

    // Can be called once for each HychanRun, since it closes all units, the scratch files among
    // them. Closing comes before the reading so that the report is complete on disk.
    std::vector<std::string> report() {
        output::HYCHAN(*m);
        m->files.close_all();
        return lines_of(dir.read("HYCHAN.OUT"));
    }
};

// Each element takes two lines: its number, highest discharge and the time of it, then its highest
// stage and the time of that.
const std::string TWO_MAXIMA =
    "        11     736.40      1.50\n     998.39      1.50\n"
    "        62     729.90      1.25\n     997.71      1.50\n";

// Stops at the first text that isn't a number, and an empty line gives an empty list.
std::vector<double> hychan_numbers(const std::string& line) {
    std::istringstream in(line);
    std::vector<double> v;
    for (double x = 0.0; in >> x;) v.push_back(x);
    return v;
}

// The rows of the block of `element`: the lines after its unit line and the
// empty line below it, up to the next empty line.
std::vector<std::vector<double>> hychan_rows(const std::vector<std::string>& lines, int element) {
    // The number is set to the right in seven places, so 11 gets five spaces before it. The
    // padding also keeps element 1 from matching the line of element 11. Numbers of more than
    // seven digits would make the subtraction wrap round.
    const std::string key = "CHANNEL HYDROGRAPH FOR ELEMENT NO: " + std::string(7 - std::to_string(element).size(), ' ') +
                            std::to_string(element);
    std::vector<std::vector<double>> rows;
    std::size_t i = 0;
    while (i < lines.size() && lines[i].find(key) == std::string::npos) ++i;
    while (i < lines.size() && lines[i].find("(HRS)") == std::string::npos) ++i;
    // Two steps on from the unit line is the first row. If the element has no block, the index is
    // already at the end and the result is empty.
    for (i += 2; i < lines.size() && !lines[i].empty(); ++i) rows.push_back(hychan_numbers(lines[i]));
    return rows;
}

TEST(ChannelHydrographReport, HeaderOfAnEnglishBlock) {
    HychanRun r(TWO_MAXIMA, std::string(HYCHAN_RECORD_A1) + HYCHAN_RECORD_B1);
    const std::vector<std::string> lines = r.report();
    // Thirteen heading lines and the first row; the check comes before the iterators and the index
    // below rely on them.
    ASSERT_GE(lines.size(), 14u);
    const std::vector<std::string> head(lines.begin(), lines.begin() + 13);
    EXPECT_EQ(head, (std::vector<std::string>{
                        "", "", "          OUTFLOW HYDROGRAPHS FOR SELECTED CHANNEL ELEMENTS", "", "",
                        "     CHANNEL HYDROGRAPH FOR ELEMENT NO:      11", "",
                        "     MAXIMUM DISCHARGE (CFS) =     736.40  AT TIME =     1.50",
                        "     MAXIMUM STAGE =               998.39  AT TIME =     1.50", "",
                        "       TIME      ELEV.     THALWEG DEPTH  VELOCITY    DISCHARGE   FROUDE NO.   FLOW AREA    "
                        "WETTED PERIMETER  HYDRAULIC RADIUS  TOP WIDTH   WIDTH/DEPTH  ENERGY SLOPE  BED SHEAR STRESS  "
                        "SURFACE AREA",
                        "      (HRS)      (FT)           (FT)        (FPS)        (CFS)                  (FT^2)         "
                        "     (FT)             (FT)          (FT)                                    (LB/FT^2)        "
                        "(FT^2)",
                        ""}));
    // The first row: time 0, the bed of the first interval (995.44 - 0.59), zeros.
    EXPECT_EQ(lines[13],
              "       0.00      994.85         0.00         0.00         0.00      0.00         0.00              0.00"
              "             0.00          0.00         0.00       0.000000          0.00000          0.00");
}

TEST(ChannelHydrographReport, OnlyCompleteIntervalsAreReported) {
    // Interval 3 holds element 11's record only: it is cut short and left out.
    HychanRun r(TWO_MAXIMA, std::string(HYCHAN_RECORD_A1) + HYCHAN_RECORD_B1 + HYCHAN_RECORD_A2 + HYCHAN_RECORD_B2 +
                                HYCHAN_RECORD_A1);
    const std::vector<std::string> lines = r.report();
    for (const int element : {11, 62}) {
        SCOPED_TRACE(element);
        const auto rows = hychan_rows(lines, element);
        // The starting row and the two complete intervals. The lone fifth record adds no row even
        // to the block of element 11, which it belongs to.
        ASSERT_EQ(rows.size(), 3u);  // 0, 1 and 2 hours
        EXPECT_EQ(rows[0][0], 0.0);
        EXPECT_EQ(rows[1][0], 1.0);
        EXPECT_EQ(rows[2][0], 2.0);
    }
    const auto rows = hychan_rows(lines, 62);
    // Exact comparison works because the printed text and the literal are the same decimal number
    // and so become the same double.
    EXPECT_EQ(rows[0][1], 994.55);  // 995.15 - 0.60
    EXPECT_EQ(rows[2], (std::vector<double>{2.0, 996.18, 1.63, 2.58, 263.69, 0.36, 102.33, 63.27, 1.62, 60.0, 36.71,
                                             0.001993, 0.20118, 9000.0}));
    EXPECT_NE(std::string::npos, lines[7].find("736.40"));
}

TEST(ChannelHydrographReport, ElementNumberedZeroHasNoBlock) {
    const std::string maxima = "        11     736.40      1.50\n     998.39      1.50\n"
                               "         0       0.00      0.00\n       0.00      0.00\n";
    HychanRun r(maxima, std::string(HYCHAN_RECORD_A1) + HYCHAN_RECORD_B1);
    const std::vector<std::string> lines = r.report();
    int blocks = 0;
    for (const std::string& l : lines) blocks += l.find("CHANNEL HYDROGRAPH FOR ELEMENT") != std::string::npos ? 1 : 0;
    EXPECT_EQ(blocks, 1);
    // The starting row and one interval; the unused second place in the channel doesn't keep the
    // interval from being complete.
    EXPECT_EQ(hychan_rows(lines, 11).size(), 2u);
}

TEST(ChannelHydrographReport, RunWithoutACompleteIntervalHasAZeroStartingRow) {
    // The maxima are still there, so the blocks are written although no interval was recorded.
    HychanRun r(TWO_MAXIMA, "");
    const auto rows = hychan_rows(r.report(), 11);
    ASSERT_EQ(rows.size(), 1u);
    // All fourteen columns are zero, the level too, as no record exists to take a bed from.
    EXPECT_EQ(rows[0], std::vector<double>(14, 0.0));
}

TEST(ChannelHydrographReport, ContinuedRunCountsFromItsStart) {
    HychanRun r(TWO_MAXIMA, std::string(HYCHAN_RECORD_A1) + HYCHAN_RECORD_B1 + HYCHAN_RECORD_A2 + HYCHAN_RECORD_B2);
    // The start time shifts the time column only: the rows stand at 4, 5 and 6 hours, and the row
    // at 5 still holds the first interval's level.
    r.m->channel.HYCHAN_START_TIME = 4.0f;
    const auto rows = hychan_rows(r.report(), 11);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0][0], 4.0);
    EXPECT_EQ(rows[1][0], 5.0);
    EXPECT_EQ(rows[2][0], 6.0);
    EXPECT_EQ(rows[1][1], 995.44);
}

TEST(ChannelHydrographReport, RunEndedByTheUserBoundsTheRowsByItsTime) {
    // TIME 1.2 h: NT = int(1.2 + 0.1) + 2 = 3 rows at most, whatever the file holds.
    HychanRun r(TWO_MAXIMA, std::string(HYCHAN_RECORD_A1) + HYCHAN_RECORD_B1 + HYCHAN_RECORD_A2 + HYCHAN_RECORD_B2 +
                                HYCHAN_RECORD_A1 + HYCHAN_RECORD_B1);
    r.m->clock.TIME = 1.2;
    r.m->driver.MIN_TIMESTEP_COUNT = MIN_TIMESTEP_EARLY_END;
    // Three complete intervals and the starting row would make four rows; the bound drops the last
    // interval.
    EXPECT_EQ(hychan_rows(r.report(), 62).size(), 3u);
}

TEST(ChannelHydrographReport, MetricLabels) {
    HychanRun r(TWO_MAXIMA, std::string(HYCHAN_RECORD_A1) + HYCHAN_RECORD_B1);
    // Only the unit system changes, after the records are written. The discharge below is still
    // 736.40, so the report changes labels and converts no numbers.
    r.m->units = make_unit_system(UNITS_METRIC);
    const std::vector<std::string> lines = r.report();
    EXPECT_EQ(lines[7], "     MAXIMUM DISCHARGE (CMS) =     736.40  AT TIME =     1.50");
    EXPECT_EQ(lines[11],
              "      (HRS)      (M)            (M)         (MPS)        (CMS)                   (M^2)               (M)"
              "              (M)           (M)                                         (Pa)          (M^2)");
}

}  // namespace
}  // namespace rivula::testing
