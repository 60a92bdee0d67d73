// Golden files of two whole runs: the structure reports of the two-basin
// structure project (fixture structure_basins) and of the river with a
// prescribed levee failure (fixture levee_breach_river), and that run's
// failure reports. The golden files were written by the code; what was
// checked in them by hand is asserted here from the files themselves, besides
// the byte-for-byte comparison:
// - "HYDROSTRUCT.OUT": each structure's maximum line equals the largest of
//   its interval rows' smaller magnitude (inflow or outflow); outflow is the negative inflow for every structure but
//   the long culvert (whose outflow lags its inflow); rows are 0.00 once the
//   left basin has drained (structure_basins, 1.50 h).
// - the structure warnings file: every inflow warning line has a discharge
//   above 1.5 times the node's inflow, and no structure has more than ten.
// - "LEVEE.OUT" and the element failure file: while the breach bottom falls
//   (0.3 h to 0.5 h) it falls 6 ft/h x 0.1 h = 0.60 ft and the breach widens
//   60 ft/h x 0.1 h = 6.00 ft between rows (the "W" record of "LEVEE.DAT"); the
//   failure is reported at 103 ft, the failure elevation.
// - the breach discharge file repeats the total discharge column of the rows.
// - "DAMBREACH_VOLUME.OUT": the last volume equals the breach discharge file
//   integrated by the trapezoid rule over its 0.1 h rows within 3 % (the rows
//   carry the 50-step mean, the volume every step's discharge).
// - with a vertical rate of 0 the side collapses at once: "LEVEE.OUT" holds
//   the collapse heading and one row (crest 108.00 ft from the "D" record, the
//   water surface just above the failure elevation of 103 ft), the element file
//   the same, and no breach discharge or breach volume file is written (the
//   water passes as overland flow).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/units.h"
#include "driver/default_hooks.h"
#include "driver_fixtures.h"
#include "model/model.h"
#include "report_text.h"

namespace rivula::driver {
namespace {

using testing::ProjectDir;

std::string golden_file(const std::string& fixture, const std::string& name) {
    std::ifstream in(testing::fixture_path(fixture) / ("golden_" + name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// "HYDROSTRUCT.OUT": per structure name, the maximum of its heading and its
// interval rows (time, inflow, outflow).
struct GoldenStructure {
    double maximum = 0.0;
    std::vector<std::vector<double>> rows;
};
std::map<std::string, GoldenStructure> golden_structures(const std::string& text) {
    std::map<std::string, GoldenStructure> out;
    std::string name;
    for (const std::string& line : testing::report_lines(text)) {
        const auto at = line.find("THE MAXIMUM DISCHARGE FOR: ");
        if (at != std::string::npos) {
            std::istringstream in(line.substr(at + 27));
            in >> name;
            out[name].maximum = std::stod(line.substr(line.find("IS:") + 3));
            continue;
        }
        const auto v = testing::report_numbers(line);
        if (!name.empty() && v.size() == 3) out[name].rows.push_back(v);
    }
    return out;
}

void check_structure_report(const std::string& text, const std::vector<std::string>& not_mirrored) {
    const auto structures = golden_structures(text);
    ASSERT_FALSE(structures.empty());
    for (const auto& [name, s] : structures) {
        SCOPED_TRACE(name);
        ASSERT_FALSE(s.rows.empty());
        double largest = 0.0;
        for (const auto& r : s.rows) largest = std::max(largest, std::min(std::fabs(r[1]), std::fabs(r[2])));
        EXPECT_DOUBLE_EQ(s.maximum, largest);
        if (std::find(not_mirrored.begin(), not_mirrored.end(), name) != not_mirrored.end()) continue;
        for (const auto& r : s.rows) EXPECT_EQ(r[2], -r[1] + 0.0) << r[0];
    }
}

void check_inflow_warnings(const std::string& text) {
    std::map<std::string, int> lines;
    for (const std::string& line : testing::report_lines(text)) {
        std::istringstream in(line);
        double time = 0.0, q = 0.0, inflow = 0.0;
        int cell = 0;
        std::string name;
        if (!(in >> time >> cell >> name >> q >> inflow) || line.find("WARNING") != std::string::npos) continue;
        EXPECT_GT(q, 1.5 * inflow) << line;
        ++lines[name];
    }
    EXPECT_FALSE(lines.empty());
    for (const auto& [name, n] : lines) EXPECT_LE(n, 10) << name;
}

void expect_golden(const ProjectDir& dir, const std::string& fixture, const std::string& output,
                   const std::string& golden) {
    ASSERT_TRUE(dir.exists(output)) << output;
    EXPECT_EQ(dir.read(output), golden_file(fixture, golden)) << output;
}

TEST(StructureGolden, TwoBasinStructureReports) {
    ProjectDir dir;
    dir.copy_fixture("structure_basins");
    const auto run = testing::run_project<DefaultHooks>(dir);
    ASSERT_EQ(run.status, EXIT_COMPLETED) << dir.read("ERROR.CHK");
    const std::string report = golden_file("structure_basins", "HYDROSTRUCT.OUT");
    check_structure_report(report, {"LONG_CULVERT"});
    for (const auto& [name, s] : golden_structures(report)) {
        for (const auto& r : s.rows) {
            if (r[0] >= 1.5) {
                EXPECT_EQ(r[1], 0.0) << name;  // the left basin has drained
            }
        }
    }
    check_inflow_warnings(golden_file("structure_basins", "STRUCTURE_RUNTIME_WARNINGS.OUT"));
    expect_golden(dir, "structure_basins", "HYDROSTRUCT.OUT", "HYDROSTRUCT.OUT");
    expect_golden(dir, "structure_basins", "HYDRAULIC STRUCTURE_RUNTIME WARNINGS.OUT",
                  "STRUCTURE_RUNTIME_WARNINGS.OUT");
}

TEST(LeveeFailureGolden, RiverBreachReports) {
    ProjectDir dir;
    dir.copy_fixture("levee_breach_river");
    const auto run = testing::run_project<DefaultHooks>(dir);
    ASSERT_EQ(run.status, EXIT_COMPLETED) << dir.read("ERROR.CHK");
    const std::string fixture = "levee_breach_river";

    check_structure_report(golden_file(fixture, "HYDROSTRUCT.OUT"), {});
    check_inflow_warnings(golden_file(fixture, "STRUCTURE_RUNTIME_WARNINGS.OUT"));

    // Failure rows: grid element, direction, water surface, breach bottom, width, Q, total Q, time.
    const std::string levee = golden_file(fixture, "LEVEE.OUT");
    EXPECT_NE(levee.find("FAILED AT TIME:"), std::string::npos);
    std::vector<std::vector<double>> rows;
    for (const std::string& line : testing::report_lines(levee)) {
        const auto v = testing::report_numbers(line);
        if (v.size() == 8) rows.push_back(v);
    }
    ASSERT_GE(rows.size(), 5u);
    std::map<int, std::vector<double>> at;  // rows by tenth of an hour
    for (const auto& r : rows) at[static_cast<int>(std::lround(r[7] * 10.0))] = r;
    for (int t : {3, 4, 5}) {
        ASSERT_TRUE(at.count(t - 1) && at.count(t)) << t;
        EXPECT_NEAR(at[t - 1][3] - at[t][3], 0.60, 0.0101) << t;  // bottom falls 6 ft/h
        EXPECT_NEAR(at[t][4] - at[t - 1][4], 6.00, 0.0101) << t;  // width grows 60 ft/h
    }

    // The breach discharge file: time and total discharge of every row after its zero line.
    const auto q_lines = testing::report_lines(golden_file(fixture, "13_PRESCRIBED_BREACH_Q.OUT"));
    ASSERT_EQ(q_lines.size(), rows.size() + 1);
    double integral = 0.0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto v = testing::report_numbers(q_lines[i + 1]);
        ASSERT_EQ(v.size(), 2u);
        EXPECT_EQ(v[1], rows[i][6]) << i;
        if (i > 0) integral += 0.5 * (v[1] + testing::report_numbers(q_lines[i])[1]) * (v[0] - testing::report_numbers(q_lines[i])[0]) * 3600.0;
    }
    const auto volume_lines = testing::report_lines(golden_file(fixture, "DAMBREACH_VOLUME.OUT"));
    const auto last = testing::report_numbers(volume_lines.back());
    ASSERT_EQ(last.size(), 2u);
    EXPECT_NEAR(last[1] * CUBIC_FEET_PER_ACRE_FOOT, integral, 0.03 * integral);

    for (const char* name : {"HYDROSTRUCT.OUT", "REVISED_RATING_TABLES.OUT", "LEVEE.OUT", "DAMBREACH_VOLUME.OUT"})
        expect_golden(dir, fixture, name, name);
    expect_golden(dir, fixture, "HYDRAULIC STRUCTURE_RUNTIME WARNINGS.OUT", "STRUCTURE_RUNTIME_WARNINGS.OUT");
    // the element files under their exact names: the grid element as I10, the inner blank kept
    expect_golden(dir, fixture, "        13_LEVFAIL.OUT", "13_LEVFAIL.OUT");
    expect_golden(dir, fixture, "        13_PRESCRIBED_BREACH Q.OUT", "13_PRESCRIBED_BREACH_Q.OUT");
}

TEST(LeveeFailureGolden, RiverCollapseReports) {
    ProjectDir dir;
    dir.copy_fixture("levee_breach_river");
    std::string levee = dir.read("LEVEE.DAT");
    ASSERT_TRUE(testing::replace_first(levee, "W 3 103.0 0 0 150 6 60", "W 3 103.0 0 0 150 0 60"));
    dir.write("LEVEE.DAT", levee);
    const auto run = testing::run_project<DefaultHooks>(dir);
    ASSERT_EQ(run.status, EXIT_COMPLETED) << dir.read("ERROR.CHK");
    const std::string fixture = "levee_breach_river";
    const auto lines = testing::report_lines(golden_file(fixture, "collapse_LEVEE.OUT"));
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_NE(lines[0].find("COMPLETE LEVEE OR WALL COLLAPSE"), std::string::npos);
    const auto row = testing::report_numbers(lines[4]);  // element, direction, time, water surface, crest
    ASSERT_EQ(row.size(), 5u);
    EXPECT_EQ(row[0], 13.0);
    EXPECT_EQ(row[1], 3.0);
    EXPECT_GT(row[3], 103.0);
    EXPECT_LT(row[3], 103.1);
    EXPECT_EQ(row[4], 108.0);
    expect_golden(dir, fixture, "LEVEE.OUT", "collapse_LEVEE.OUT");
    expect_golden(dir, fixture, "        13_LEVFAIL.OUT", "collapse_LEVEE.OUT");
    EXPECT_FALSE(dir.exists("        13_PRESCRIBED_BREACH Q.OUT"));
    EXPECT_FALSE(dir.exists("DAMBREACH_VOLUME.OUT"));
}

}  // namespace
}  // namespace rivula::driver
