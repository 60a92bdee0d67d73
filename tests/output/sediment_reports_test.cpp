// The floodplain sediment reports, by hand: the "SEDCONSERV.OUT" line, the
// floodplain line of "SEDTRAN.OUT" and "FPSEDSIZE.OUT".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "output/sediment_reports.h"
#include "output_fixture.h"

namespace rivula::testing {
namespace {

using records::OpenMode;

// `text` right-aligned in a field of w columns.
std::string sedrep_field(int w, const std::string& text) {
    // The padding is the width less the text length, so "0.0000" in 10 columns gets 4 blanks in
    // front. The text must not be longer than w, or the count goes negative.
    return blanks(w - static_cast<int>(text.size())) + text;
}

// A "SEDCONSERV.OUT" line from its fields as printed: time (F8.2), the five
// volumes and the total (F15.2), the ratio (F12.6).
std::string sedconserv_expected(const std::string& time, const std::string& inflow, const std::string& floodplain,
                                const std::string& channel, const std::string& street, const std::string& outflow,
                                const std::string& total, const std::string& ratio) {
    // The blanks between the fields belong to the checked layout. Gaps and fields add up to 149
    // columns, and a change of any gap in the report breaks the comparison.
    return blanks(5) + sedrep_field(8, time) + blanks(9) + sedrep_field(15, inflow) + blanks(3) +
           sedrep_field(15, floodplain) + blanks(5) + sedrep_field(15, channel) + blanks(2) + sedrep_field(15, street) +
           blanks(1) + sedrep_field(15, outflow) + blanks(4) + sedrep_field(15, total) + blanks(10) +
           sedrep_field(12, ratio);
}

// A 3 x 3 sediment model (porosity 0.4) with its sediment report files open.
struct SedReportRun {
    // Members are destroyed in reverse order, so the model and its open units go before the
    // directory they write to. Keep this order of declaration.
    ProjectDir dir;
    std::unique_ptr<Model> m = output_model(3, 3);

    SedReportRun() {
        m->files = records::UnitTable(dir.path());
        for (const auto& [unit, name] : {std::pair{output::SEDCONSERV_UNIT, "SEDCONSERV.OUT"},
                                         std::pair{output::SEDTRAN_UNIT, "SEDTRAN.OUT"},
                                         std::pair{output::FPSEDSIZE_UNIT, "FPSEDSIZE.OUT"}}) {
            // EXPECT is needed here because the ASSERT macros return from the function, which a
            // constructor does not allow.
            EXPECT_TRUE(m->files.open(unit, name, OpenMode::replace).ok());
        }
        m->control.ISED = 1;
        m->sediment.SED_POROSITY = 0.4;
        // One entry for each of the nine cells. With all outflow flags at 0, every cell counts as
        // storage until a test flags one.
        m->sediment.OVR_SED_VOLUME.assign(9, 0.0);
        m->floodplain.OVR_OUTFLOW_NODE.assign(9, 0);
    }

    // Closes all units first, so that everything written is in the file before it is read. No
    // report line can follow on these units, so the tests call this last.
    std::string read(const char* name) {
        m->files.close_all();
        return dir.read(name);
    }
};

// 1 / (1 - 0.4) in single precision is 1.6666666269...; every volume below is
// multiplied by it.
TEST(SedimentConservationLine, PorosityAdjustedVolumesTotalAndRatio) {
    SedReportRun r;
    SedimentState& s = r.m->sediment;
    r.m->outflow.OUTFLOW_NODE_COUNT = 1;
    r.m->floodplain.OVR_OUTFLOW_NODE(3) = 1;
    s.OVR_SED_VOLUME(1) = 30.0;
    s.OVR_SED_VOLUME(2) = 24.0;
    s.OVR_SED_VOLUME(3) = 6.0;  // an outflow node: not storage
    s.SED_INFLOW_VOLUME = 120.0;
    s.SED_OUTFLOW_VOLUME = 6.0;
    // Both outflow volumes go into the one outflow column: 6 + 42 = 48, and 48 x 1.6667 prints as
    // 80.00. The storage is 30 + 24 = 54, printed as 90.00.
    s.SED_OUTFLOW_FP_VOLUME = 42.0;
    r.m->clock.TIME = 1.5;
    output::sediment_conservation_line(*r.m);
    // (120 - 54 - 48) x 1.6667 = 30.00; ratio 18 / 120 = 0.15.
    const std::string first =
        sedconserv_expected("1.50", "200.00", "90.00", "0.00", "0.00", "80.00", "30.00", "0.150000");

    // No outflow nodes: every cell's sediment is storage (60 ft3); an inflow of
    // 0.01 or less repeats the last ratio.
    r.m->outflow.OUTFLOW_NODE_COUNT = 0;
    r.m->floodplain.OVR_OUTFLOW_NODE(3) = 0;
    // Times 1.6667 this is 0.0100, which prints as 0.01, while the ratio stays at the 0.150000 of
    // the first line.
    s.SED_INFLOW_VOLUME = 0.006;
    s.SED_OUTFLOW_VOLUME = 0.0;
    s.SED_OUTFLOW_FP_VOLUME = 0.0;
    r.m->clock.TIME = 2.0;
    output::sediment_conservation_line(*r.m);
    // total (0.006 - 60) x 1.6667 = -99.99
    const std::string second =
        sedconserv_expected("2.00", "0.01", "100.00", "0.00", "0.00", "0.00", "-99.99", "0.150000");
    // The unit stays open between the two calls, so the second line is appended to the first.
    EXPECT_EQ(r.read("SEDCONSERV.OUT"), first + "\n" + second + "\n");
}

TEST(SedimentConservationLine, StreetOutflowCountsAsOutflow) {
    SedReportRun r;
    SedimentState& s = r.m->sediment;
    s.SED_INFLOW_VOLUME = 60.0;
    // Equal to the inflow, so 60 x 1.6667 = 100.00 stands on both sides and the total is zero. The
    // inflow is well above 0.01, so the zero ratio is a computed one and not a repeated one.
    s.SED_OUTFLOW_STREET_VOLUME = 60.0;
    output::sediment_conservation_line(*r.m);
    // outflow 100.00, total 0.00, ratio 0
    EXPECT_EQ(r.read("SEDCONSERV.OUT"),
              sedconserv_expected("0.00", "100.00", "0.00", "0.00", "0.00", "100.00", "0.00", "0.000000") + "\n");
}

TEST(FloodplainSedimentLine, ReportCellWritesItsCapacitiesAndClearsThem) {
    SedReportRun r;
    SedimentState& s = r.m->sediment;
    s.SED_REPORT_ELEMENT = 5;
    // Three different values show which column each capacity goes to. All three are exact in
    // binary and print with four decimals without rounding.
    s.SED_CAP_ZELLER_FULLERTON = 0.5f;
    s.SED_CAP_YANG = 1.25f;
    s.SED_CAP_VAN_RIJN = 0.0625f;
    r.m->clock.TIME = 2.0;
    // This call must also leave the capacities alone, because the next call still has to print
    // them.
    output::floodplain_sediment_line(*r.m, 4);  // another cell: nothing
    output::floodplain_sediment_line(*r.m, 5);
    EXPECT_EQ(s.SED_CAP_YANG, 0.0f);
    EXPECT_EQ(s.SED_CAP_ZELLER_FULLERTON, 0.0f);
    EXPECT_EQ(s.SED_CAP_VAN_RIJN, 0.0f);
    // A fresh nonzero value: if it is still there after a call, that call returned before the step
    // that clears the capacities.
    s.SED_CAP_YANG = 3.0f;
    r.m->floodplain.OVR_MANNING_N(5) = 0.0;  // no roughness: no line, capacities kept
    output::floodplain_sediment_line(*r.m, 5);
    EXPECT_EQ(s.SED_CAP_YANG, 3.0f);
    // The roughness is put back so that the channel switch alone can stop the next call.
    r.m->floodplain.OVR_MANNING_N(5) = 0.04;
    s.SED_REPORT_IN_CHANNEL = 1;  // the channel pass writes it
    output::floodplain_sediment_line(*r.m, 5);
    EXPECT_EQ(s.SED_CAP_YANG, 3.0f);

    const std::string zero11 = "     0.0000";  // F11.4
    // The columns start with the time, Zeller-Fullerton and Yang; eight capacities left at zero
    // follow, and Van Rijn comes last.
    const std::string line = " " + std::string("   2.000") + blanks(8) + sedrep_field(12, "0.5000") + " " +
                             sedrep_field(9, "1.2500") + blanks(4) + zero11 + blanks(3) + zero11 + blanks(1) +
                             sedrep_field(9, "0.0000") + blanks(2) + sedrep_field(10, "0.0000") + blanks(2) +
                             sedrep_field(10, "0.0000") + blanks(3) + sedrep_field(10, "0.0000") + blanks(6) +
                             sedrep_field(10, "0.0000") + blanks(10) + zero11 + blanks(8) + sedrep_field(11, "0.0625");
    // Four calls give exactly one line; the other cell, the zero roughness and the channel switch
    // each suppress theirs.
    EXPECT_EQ(r.read("SEDTRAN.OUT"), line + "\n");
}

TEST(FloodplainSedimentSizeReport, WetCellsWithInitialAndFinalShares) {
    SedReportRun r;
    SedimentState& s = r.m->sediment;
    s.SED_SIZE_FRACTION_SWITCH = 1;
    s.SED_FRACTION_COUNT = 2;
    // Diameters are indexed from 0 but the shares below from 1, so diameter [0] belongs to share
    // (c, 1).
    s.SED_FRACTION_DIAMETER[0] = 0.25f;
    s.SED_FRACTION_DIAMETER[1] = 1.0f;
    s.OVR_SED_PERCENT_FINER.assign(9, SED_FRACTION_SLOTS, 0.0f);
    s.OVR_SED_PERCENT_FINER_INIT.assign(9, SED_FRACTION_SLOTS, 0.0f);
    // Both cells get the same shares, so only their maximum depths can decide which one is
    // reported.
    for (int c : {1, 2}) {
        s.OVR_SED_PERCENT_FINER_INIT(c, 1) = 0.3f;
        s.OVR_SED_PERCENT_FINER_INIT(c, 2) = 0.7f;
        s.OVR_SED_PERCENT_FINER(c, 1) = 0.25f;
        s.OVR_SED_PERCENT_FINER(c, 2) = 0.75f;
    }
    r.m->output.MAX_DEPTH.assign(9, 0.0);
    r.m->output.MAX_DEPTH(1) = 0.5;
    r.m->output.MAX_DEPTH(2) = 0.004;  // at its tolerance: never wet
    output::floodplain_sediment_size_report(*r.m);
    // Only cell 1 appears. Its first size shares the row with the element number; the second size
    // starts after 23 blanks, which is the 6 + 7 + 10 columns that the element part takes up.
    const std::string expected = " FLOODPLAIN ELEMENT BED MATERIAL SIZE FRACTION DISTRIBUTION\n"
                                 "\n"
                                 "     GRID ELEMENT  SEDIMENT DIAMETER (MM)   PERCENT FINER\n" +
                                 blanks(43) + "INITIAL" + blanks(4) + "FINAL\n" + "\n" + blanks(6) + "      1" +
                                 blanks(10) + "   0.250" + blanks(10) + "   0.300" + blanks(2) + "   0.250\n" +
                                 blanks(23) + "   1.000" + blanks(10) + "   0.700" + blanks(2) + "   0.750\n";
    EXPECT_EQ(r.read("FPSEDSIZE.OUT"), expected);
}

}  // namespace
}  // namespace rivula::testing
