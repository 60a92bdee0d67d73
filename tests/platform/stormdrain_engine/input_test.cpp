// Reading "swmm.INP": refused and malformed inputs, each with one code and
// one line in "swmm.RPT"; letter case, CRLF and metric units.
#include <cmath>
#include <cstdio>

#include <gtest/gtest.h>

#include "harness.h"
#include "platform/stormdrain_engine/input_reader.h"

namespace rivula::stormdrain::test {
namespace {

const std::string kBase = R"([OPTIONS]
FLOW_UNITS CFS
[JUNCTIONS]
J1 10 5 0 0 0
J2 9 5
[OUTFALLS]
O1 8 FREE NO
[CONDUITS]
C1 J1 J2 100 0.013 0 0 0
C2 J2 O1 100 0.013 0 0 0
[XSECTIONS]
C1 CIRCULAR 1 0 0 0 1
C2 CIRCULAR 1 0 0 0 1
)";

// The base input with one line replaced (or, when `from` is empty, lines added).
std::string with(const std::string& from, const std::string& to) {
    // The added text becomes whole lines of its own because the base already ends with a line end.
    if (from.empty()) return kBase + to + "\n";
    std::string s = kBase;
    const std::size_t at = s.find(from);
    return at == std::string::npos ? s : s.replace(at, from.size(), to);
}

// The 1-based number of the line holding the first match, found by counting the line ends before
// it. "J1 1O 5" has three before it and gives 4. A text that is absent gives the number of line
// ends in the whole text plus one, so the caller must pass one that occurs.
int line_of(const std::string& text, const std::string& line) {
    const std::size_t at = text.find(line);
    int n = 1;
    for (std::size_t k = 0; k < at && k < text.size(); ++k) n += text[k] == '\n';
    return n;
}

struct BadInput {
    // Becomes the last part of the test name, so it must be unique and made of letters and digits
    // only.
    const char* name;
    std::string text;
    // The beginning of the line is enough, but its first occurrence in the text must be on the
    // offending line.
    std::string bad_line;  // the line named in the message
    // Written without quotes here; the test adds them before searching.
    const char* value;     // the value named in the message
    // Both the return value of start() and the number after "ERROR" in the report.
    int code;
};

std::vector<BadInput> bad_inputs() {
    // The three area coefficients after FUNCTIONAL are all zero, so the storage has no area at any
    // depth.
    const std::string storage = "[STORAGE]\nS1 5 4 0 FUNCTIONAL 0 0 0 0";
    // The depths run 0, 2, 1 over three lines, so the error belongs to the last line, 19, and not
    // to the line where the curve starts.
    const std::string curves = "[STORAGE]\nS1 5 4 0 TABULAR SC 0\n[CURVES]\nSC STORAGE 0 10\nSC 2 20\nSC 1 30";
    return {
        {"UnreadableNumber", with("J1 10 5", "J1 1O 5"), "J1 1O 5", "1O", code::bad_number},
        {"RecordCutShort", with("C1 J1 J2 100 0.013 0 0 0", "C1 J1 J2 100"), "C1 J1 J2 100", "C1", code::cut_short},
        {"DuplicateName", with("J2 9 5", "J1 9 5"), "J1 9 5", "J1", code::duplicate_name},
        {"UnknownNode", with("C1 J1 J2", "C1 J1 JX"), "C1 J1 JX", "JX", code::unknown_node},
        {"NodeToItself", with("C1 J1 J2", "C1 J1 J1"), "C1 J1 J1", "J1", code::self_link},
        {"ZeroLength", with("C1 J1 J2 100 0.013", "C1 J1 J2 0 0.013"), "C1 J1 J2 0", "0", code::not_positive},
        {"NegativeRoughness", with("C1 J1 J2 100 0.013", "C1 J1 J2 100 -0.01"), "C1 J1 J2 100 -0.01", "-0.01", code::not_positive},
        {"ZeroSize", with("C1 CIRCULAR 1", "C1 CIRCULAR 0"), "C1 CIRCULAR 0", "0", code::not_positive},
        {"ZeroStorageArea", with("", storage), "S1 5 4 0 FUNCTIONAL", "0", code::not_positive},
        {"MissingCurve", with("", "[STORAGE]\nS1 5 4 0 TABULAR NOCURVE"), "S1 5 4 0 TABULAR", "NOCURVE", code::missing_table},
        {"CurveNotAscending", with("", curves), "SC 1 30", "1", code::not_ascending},
        {"MissingSeries", with("", "[INFLOWS]\nJ1 FLOW TS1 FLOW 1 1 0"), "J1 FLOW TS1", "TS1", code::missing_table},
        {"SeriesNotAscending", with("", "[INFLOWS]\nJ1 FLOW TS1\n[TIMESERIES]\nTS1 0 1 2:00 3 1:30 2"), "TS1 0 1 2:00", "1:30", code::not_ascending},
        {"RefusedSection", with("", "[PUMPS]\nP1 J1 J2 PC ON"), "P1 J1 J2", "P1", code::refused_section},
        {"WaterQuality", with("", "[POLLUTANTS]\nTSS MG/L 0 0 0 0 0"), "TSS MG/L", "TSS", code::refused_section},
        {"UnknownSection", with("", "[GADGETS]"), "[GADGETS]", "[GADGETS]", code::unknown_section},
        {"TidalOutfall", with("O1 8 FREE NO", "O1 8 TIDAL T1 NO"), "O1 8 TIDAL", "TIDAL", code::refused_keyword},
        {"OtherShape", with("C2 CIRCULAR 1", "C2 EGG 1"), "C2 EGG 1", "EGG", code::refused_keyword},
        {"CulvertCode", with("C2 CIRCULAR 1 0 0 0 1", "C2 CIRCULAR 1 0 0 0 1 5"), "C2 CIRCULAR 1 0 0 0 1 5", "5", code::refused_keyword},
        {"MaximumFlow", with("C2 J2 O1 100 0.013 0 0 0", "C2 J2 O1 100 0.013 0 0 0 3"), "C2 J2 O1 100 0.013 0 0 0 3", "3", code::refused_keyword},
        {"Seepage", with("", "[LOSSES]\nC1 0 0 0 NO 0.5"), "C1 0 0 0 NO 0.5", "0.5", code::refused_keyword},
        {"SeriesFile", with("", "[TIMESERIES]\nTS1 FILE \"rain.dat\""), "TS1 FILE", "FILE", code::refused_keyword},
        {"InflowPattern", with("", "[INFLOWS]\nJ1 FLOW \"\" FLOW 1 1 2 PAT1"), "J1 FLOW \"\" FLOW 1 1 2 PAT1", "PAT1", code::refused_keyword},
        {"PollutantInflow", with("", "[INFLOWS]\nJ1 TSS \"\" CONCEN 1 1 2"), "J1 TSS", "TSS", code::refused_keyword},
        {"NoCrossSection", with("C2 CIRCULAR 1 0 0 0 1", ""), "C2 J2 O1", "C2", code::no_xsection},
    };
}

class BadInputTest : public ::testing::TestWithParam<BadInput> {};

TEST_P(BadInputTest, OneCodeAndOneReportLine) {
    const BadInput c = GetParam();
    Driver d(c.text, {"J1"}, {"O1"});
    EXPECT_EQ(d.start(), c.code);
    const std::string r = d.report();
    const std::string expected_line = "line " + std::to_string(line_of(c.text, c.bad_line)) + ":";
    const std::size_t at = r.find("ERROR " + std::to_string(c.code));
    ASSERT_NE(at, std::string::npos) << r;
    // Cuts the report down to the one line with the error, so the line number and the value must
    // both stand in that same message.
    const std::string message = r.substr(at, r.find('\n', at) - at);
    EXPECT_NE(message.find(expected_line), std::string::npos) << message;
    // With the quotes, a value such as "0" cannot be matched by a digit inside another number.
    EXPECT_NE(message.find(std::string("\"") + c.value + "\""), std::string::npos) << message;
    // the failed start leaves nothing to step
    EXPECT_NE(d.step(30.0, 1), 0);
}

// The generator names each case after its entry, as in
// Table/BadInputTest.OneCodeAndOneReportLine/ZeroLength.
INSTANTIATE_TEST_SUITE_P(Table, BadInputTest, ::testing::ValuesIn(bad_inputs()),
                         [](const auto& info) { return std::string(info.param.name); });

// The text is valid but stored as "other.inp", so the engine finds no input under its own name.
// The report is still written and carries the error.
TEST(Input, MissingFileIsAnError) {
    Driver d(kBase, {}, {}, "other.inp");
    EXPECT_EQ(d.start(), code::cannot_open);
    EXPECT_NE(d.report().find("ERROR 201"), std::string::npos);
}

TEST(Input, PathFillingTheFieldWasCut) {
    Driver d(kBase);
    // Done after the constructor has set the folder, which would otherwise overwrite it. With no
    // blank left at the end, a complete path cannot be told from a cut one, so the start refuses
    // it.
    std::fill(d.b.input_path.begin(), d.b.input_path.end(), 'x');
    EXPECT_EQ(d.start(), kCutPath);
}

// [PUMPS] is refused only when it holds a record, as in the RefusedSection case. The subcatchment
// refers to RG1, which is defined nowhere, and the start still succeeds because the section is not
// used.
TEST(Input, EmptyRefusedSectionAndIgnoredSectionsAreAccepted) {
    Driver d(with("", "[PUMPS]\n[TITLE]\nA title line\n[SUBCATCHMENTS]\nS1 RG1 J1 10 50 500 0.5 0\n[COORDINATES]\nJ1 0 0"));
    EXPECT_EQ(d.start(), 0);
    EXPECT_NE(d.report().find("[SUBCATCHMENTS] accepted and not used"), std::string::npos);
    EXPECT_EQ(d.b.version[1], 0.0);
}

TEST(Input, LetterCaseAndCrlf) {
    std::string text;
    for (char ch : with("[JUNCTIONS]", "[junctions]")) {
        if (ch == '\n') text += '\r';
        text += ch;
    }
    // The file name, the section header and both coupling names differ in case from the usual
    // ones, and "o1 " also has a trailing blank.
    Driver d(text, {"j1"}, {"o1 "}, "SWMM.inp");
    EXPECT_EQ(d.start(), 0);
    // J1 has invert 10 and depth 5, so a rim of 15 shows that "j1" was matched to it.
    EXPECT_EQ(d.b.rim_elev[0], 15.0);
}

// In order: an outfall given as inlet, a junction given as outfall, the same inlet twice, and a
// name not in the network.
TEST(Input, CouplingNamesMustBeJunctionsAndOutfalls) {
    EXPECT_EQ(Driver(kBase, {"O1"}, {}).start(), code::bad_coupling);
    EXPECT_EQ(Driver(kBase, {"J1"}, {"J2"}).start(), code::bad_coupling);
    EXPECT_EQ(Driver(kBase, {"J1", "J1"}, {}).start(), code::bad_coupling);
    EXPECT_EQ(Driver(kBase, {"NOPE"}, {}).start(), code::bad_coupling);
}

// The sloped pipe of the normal-depth case with a storage node and a fixed
// outfall, written in feet and cfs, or in metres and cubic metres per second.
std::string network(bool metric) {
    // Lengths scale by l, the storage area by l twice and the flow by q, so 400 ft becomes 121.92
    // m and 8 cfs about 0.2265 m3/s. Roughness and the side slopes 1 and 2 are the same in both
    // systems and stay unscaled.
    const double l = metric ? 0.3048 : 1.0;
    const double q = metric ? 0.3048 * 0.3048 * 0.3048 : 1.0;
    char buf[2048];
    // Seventeen significant digits carry a double through text unchanged, so the two inputs differ
    // only by the rounding of the scaling. The arguments must follow the order of the
    // placeholders.
    std::snprintf(buf, sizeof buf,
                  "[OPTIONS]\nFLOW_UNITS %s\n[JUNCTIONS]\nJ1 %.17g %.17g 0 0 0\nJ2 %.17g %.17g 0 0 0\n"
                  "[STORAGE]\nS %.17g %.17g %.17g FUNCTIONAL 0 0 %.17g\n[OUTFALLS]\nO %.17g FIXED %.17g\n"
                  "[CONDUITS]\nC1 J1 J2 %.17g 0.013 0 0\nC2 J2 S %.17g 0.015 0 0\nC3 S O %.17g 0.013 0 0\n"
                  "[XSECTIONS]\nC1 CIRCULAR %.17g\nC2 TRAPEZOIDAL %.17g %.17g 1 2\nC3 RECT_CLOSED %.17g %.17g\n"
                  "[INFLOWS]\nJ1 FLOW \"\" FLOW 1 1 %.17g\n",
                  metric ? "CMS" : "CFS", 20 * l, 6 * l, 18 * l, 6 * l, 10 * l, 8 * l, 1 * l, 500 * l * l, 5 * l,
                  6 * l, 400 * l, 400 * l, 300 * l, 2 * l, 1.5 * l, 3 * l, 1 * l, 1.5 * l, 8 * q);
    return buf;
}

// The heads are compared without conversion, so the engine must hand back the same unit whatever
// the input uses.
TEST(Input, MetricInputGivesTheSameHeads) {
    Driver english(network(false), {"J1", "J2"}, {"O"});
    Driver metric(network(true), {"J1", "J2"}, {"O"});
    ASSERT_EQ(english.start(), 0);
    ASSERT_EQ(metric.start(), 0);
    english.run_to(3600.0, 30.0, 1);
    metric.run_to(3600.0, 30.0, 1);
    for (int k = 0; k < 2; ++k) {
        // Keeps the comparison from passing on two networks that are both dry.
        EXPECT_GT(english.b.node_head[k] - english.b.invert_elev[k], 0.1);
        EXPECT_NEAR(metric.b.node_head[k], english.b.node_head[k], 1e-6 * english.b.node_head[k]);
    }
    EXPECT_NEAR(metric.b.outfall_q[0], english.b.outfall_q[0], 1e-6 * english.b.outfall_q[0]);
}

}  // namespace
}  // namespace rivula::stormdrain::test
