// Golden reports of a channel sediment run: the reduced valley with a
// surveyed section at grid element 385 set above its neighbours and sand of
// four size fractions (channel_sediment_valley.h), run for 1.5 h. The files
// were produced by the code; what was checked in them by hand, and is
// checked again here apart from the byte comparison:
// - "XSEC.OUT": the heading of section 1 ("HUMP") and its six points; the
//   two top-of-bank points (0, 1000.68) and (60, 1000.68) are where
//   "XSEC.DAT" put them (the flow never reaches them), the four wet points
//   went down (the section is scoured), and the stations are those of the file.
// - "CHANSEDSIZE.OUT": the heading; for every channel element that carried
//   water four rows with the fraction diameters sqrt(0.0625 x 0.25),
//   sqrt(0.25 x 0.5), sqrt(0.5 x 1), sqrt(1 x 2) mm = 0.125, 0.354, 0.707,
//   1.414 and the initial shares 0.2, 0.4, 0.3, 0.1 of the P rows; the final
//   shares of each element add up to 1 within their rounding.
// - "SEDTRAN.OUT": the report element is channel element 9 (grid element
//   345), so the file holds its heading and one line at each output interval
//   (0.5, 1.0 and 1.5 h). Its capacities are those of the link from element
//   9 to the section downstream; at 0.5 and 1.0 h the section's bed lies
//   3.4 ft above element 9's (995.68 against 992.28 ft), far more than the
//   segment's slope of about 0.0024 lets over the 300 ft between the two
//   element centres, so no transport is computed and the line holds zeros;
//   by 1.5 h the section has scoured down (992.91 ft) and the link carries.
// - "SEDCHAN.OUT", the lines of the 40 channel elements: on every line the
//   largest deposit is at least the final bed change, and that at least the
//   deepest scour; the section's line (grid element 385) has the change of
//   its thalweg, 992.91 - 995.68 = -2.77 ft, as "XSEC.OUT" shows it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "channel_sediment_valley.h"
#include "driver/default_hooks.h"
#include "driver/driver.h"
#include "driver_fixtures.h"
#include "model/model.h"

namespace rivula::driver {
namespace {

using testing::ProjectDir;

std::string chansed_golden(const std::string& name) {
    return testing::fixture_text("channel_sediment_golden", "golden_" + name);
}

std::vector<std::string> chansed_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(ChannelSedimentGolden, ReportsOfASurveyedSectionWithSizeFractions) {
    ProjectDir dir;
    testing::write_channel_sediment_valley(dir, true, true);
    const testing::RunResult run = testing::run_project<DefaultHooks>(dir);
    ASSERT_EQ(run.status, EXIT_COMPLETED) << dir.read("ERROR.CHK");
    for (const std::string name : {"XSEC.OUT", "CHANSEDSIZE.OUT", "SEDTRAN.OUT"}) {
        ASSERT_TRUE(dir.exists(name)) << name;
        EXPECT_EQ(dir.read(name), chansed_golden(name)) << name;
    }

    // "SEDCHAN.OUT": the channel elements' lines.
    std::string channel_lines;
    for (const std::string& line : chansed_lines(dir.read("SEDCHAN.OUT"))) {
        std::istringstream row(line);
        int cell = 0;
        double x = 0.0, y = 0.0, deposit = 0.0, scour = 0.0, change = 0.0, wse = 0.0;
        ASSERT_TRUE(row >> cell >> x >> y >> deposit >> scour >> change >> wse) << line;
        if (run.model->channel.CHAN_ELEMENT_OF_CELL(cell) < 1) continue;
        channel_lines += line + "\n";
        EXPECT_GE(deposit, change) << line;
        EXPECT_GE(change, scour) << line;
        if (cell == 385) {
            EXPECT_NEAR(change, -2.77, 0.006) << line;
        }
    }
    EXPECT_EQ(std::count(channel_lines.begin(), channel_lines.end(), '\n'), 40);  // the 40 element records of "CHAN.DAT"
    EXPECT_EQ(channel_lines, chansed_golden("SEDCHAN_CHANNEL_LINES.txt"));

    // "XSEC.OUT": the stations as read, the banks in place, the wet points lower.
    const std::vector<std::string> xsec = chansed_lines(dir.read("XSEC.OUT"));
    ASSERT_EQ(xsec.size(), 7u);
    const double station[6] = {0, 10, 20, 40, 50, 60};
    const double elevation[6] = {1000.68, 996.0, 995.68, 995.68, 996.0, 1000.68};
    for (int p = 0; p < 6; ++p) {
        std::istringstream point(xsec[static_cast<std::size_t>(p) + 1]);
        double x = 0.0, z = 0.0;
        point >> x >> z;
        EXPECT_DOUBLE_EQ(x, station[p]);
        if (p == 0 || p == 5) {
            EXPECT_DOUBLE_EQ(z, elevation[p]);
        } else {
            EXPECT_LT(z, elevation[p]) << p;
        }
    }

    // "CHANSEDSIZE.OUT": diameters and initial shares of the P rows, final shares adding up to 1.
    const std::vector<std::string> size = chansed_lines(dir.read("CHANSEDSIZE.OUT"));
    const double diameter[4] = {0.125, 0.354, 0.707, 1.414};
    const double initial[4] = {0.2, 0.4, 0.3, 0.1};
    int elements = 0;
    for (std::size_t i = 0; i < size.size(); ++i) {
        // An element's first row: its grid element, then the first fraction.
        std::istringstream first(size[i]);
        std::vector<double> row;
        for (double v = 0.0; first >> v;) row.push_back(v);
        if (row.size() != 4 || !first.eof()) continue;
        ++elements;
        ASSERT_LE(i + 3, size.size() - 1);
        double final_sum = row[3];
        EXPECT_DOUBLE_EQ(row[1], diameter[0]) << size[i];
        EXPECT_DOUBLE_EQ(row[2], initial[0]) << size[i];
        for (std::size_t c = 1; c < 4; ++c) {
            std::istringstream next(size[i + c]);
            double d = 0.0, s0 = 0.0, s1 = 0.0;
            ASSERT_TRUE(next >> d >> s0 >> s1) << size[i + c];
            EXPECT_DOUBLE_EQ(d, diameter[c]) << size[i];
            EXPECT_DOUBLE_EQ(s0, initial[c]) << size[i];
            final_sum += s1;
        }
        EXPECT_NEAR(final_sum, 1.0, 0.0025) << size[i];
    }
    EXPECT_GT(elements, 0);

    // "SEDTRAN.OUT": one line of the channel report element per output interval.
    int intervals = 0;
    for (const std::string& line : chansed_lines(dir.read("SEDTRAN.OUT"))) {
        std::istringstream row(line);
        double time = 0.0;
        if (row >> time) {
            EXPECT_DOUBLE_EQ(time, 0.5 * ++intervals) << line;
        }
    }
    EXPECT_EQ(intervals, 3);
}

}  // namespace
}  // namespace rivula::driver
