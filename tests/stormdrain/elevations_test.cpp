// Elevations of the storm-drain nodes against the surface: buried outfalls,
// rim sums and the revised cells, swale inverts, the revised grid files and
// the outfall invert note.
#include "stormdrain_fixture.h"

namespace rivula::input::test {
namespace {

using testing::ProjectDir;

// One inlet as a test row. The rows are filled by position in braces, so changing the order of the
// fields would silently change the meaning of every test below.
struct Inlet {
    int cell;
    int type;
    // The feature decides how a rim is used: in the rim sums 0 adds its difference to FP, 1 raises
    // the count F1 and 2 adds nothing.
    int feature;
    double rim;
    // This is the level that a type 4 inlet with feature 1 gives to its cell, in place of the rim.
    double invert;
};

// The 3 x 3 grid (cell k at 100 + k / 100) with inlets and outfalls set as
// the link files and the start call would leave them.
std::unique_ptr<Model> model_with(ProjectDir& dir, const std::vector<Inlet>& inlets,
                                  const std::vector<std::pair<int, double>>& outfalls = {},
                                  const FloodplainSetup& s = {}) {
    auto mp = floodplain_model(dir, s);
    Model& m = *mp;
    m.control.SWMM_SWITCH = 1;
    EXPECT_TRUE(m.files.open(stormdrain::STORMDRAIN_CHK_UNIT, "STORMDRAIN_ERROR.CHK", records::OpenMode::replace).ok());
    auto& sd = m.stormdrain;
    const auto n = inlets.size();
    sd.SWMM_NINLETS = static_cast<int>(n);
    sd.SWMM_INLET_CELL.assign(n, 0);
    sd.SWMM_INLET_TYPE.assign(n, 0);
    sd.SWMM_INLET_FEATURE.assign(n, 0);
    // Zero means the cell is not revised; the elevation checks set 1 or 2 here when an inlet
    // changes its cell.
    sd.SWMM_RIM_REVISION.assign(n, 0);
    sd.SWMM_INLET_NAME.assign(n, "");
    for (std::size_t i = 0; i < n; ++i) {
        const long k = static_cast<long>(i) + 1;
        sd.SWMM_INLET_CELL(k) = inlets[i].cell;
        sd.SWMM_INLET_TYPE(k) = inlets[i].type;
        sd.SWMM_INLET_FEATURE(k) = inlets[i].feature;
        sd.SWMM_INLET_NAME(k) = "IN" + std::to_string(k);
        // The engine's node arrays count from 0 while the inlet lists count from 1, so inlet k has
        // its rim and invert in slot k - 1.
        sd.SWMM_NODE_RIM_ELEV[i] = inlets[i].rim;
        sd.SWMM_NODE_INVERT_ELEV[i] = inlets[i].invert;
    }
    sd.SWMM_NOUTFALLS = static_cast<int>(outfalls.size());
    sd.SWMM_OUTFALL_CELL.assign(outfalls.size(), 0);
    // Outfalls start with switch 1 because the invert note passes over those with 0.
    sd.SWMM_OUTFALL_SWITCH.assign(outfalls.size(), 1);
    sd.SWMM_OUTFALL_NAME.assign(outfalls.size(), "");
    for (std::size_t o = 0; o < outfalls.size(); ++o) {
        sd.SWMM_OUTFALL_CELL(static_cast<long>(o) + 1) = outfalls[o].first;
        sd.SWMM_OUTFALL_NAME(static_cast<long>(o) + 1) = "OUT" + std::to_string(o + 1);
        sd.SWMM_OUTFALL_INVERT[o] = outfalls[o].second;
    }
    return mp;
}

// Closes every file and returns the storm-drain messages. It belongs after the last call that
// writes, since the units are no longer open afterwards.
std::string finish(Model& m, ProjectDir& dir) {
    m.files.close_all();
    return dir.read("STORMDRAIN_ERROR.CHK");
}

TEST(StormDrainElevations, RimSumsByHand) {
    ProjectDir dir;
    // FP: |100.35 - 100.05| + |100.00 - 100.08| = 0.38; feature 1 counted; feature 2 adds nothing.
    auto mp = model_with(dir, {{5, 1, 0, 100.35, 95.0}, {8, 1, 0, 100.0, 95.0}, {7, 4, 1, 99.0, 95.0},
                               {9, 1, 2, 50.0, 40.0}, {6, 1, 0, 100.06, 95.0}});
    // The differences are summed without sign; otherwise +0.30 on cell 5 and -0.08 on cell 8 would
    // partly cancel to 0.22. The inlet on cell 6 has its rim at the ground, 100.06, and adds 0.
    const RimSums s = stormdrain_rim_sums(*mp);
    EXPECT_NEAR(s.FP, 0.38f, 1e-5f);
    EXPECT_EQ(s.CH, 0.0f);
    EXPECT_EQ(s.ST, 0.0f);
    EXPECT_EQ(s.F1, 1);
}

TEST(StormDrainElevations, AFloodplainRimRevisesTheCellAndTheGridIsWrittenAgain) {
    ProjectDir dir;
    // Cells 5 and 7 have rims 0.30 above ground, one of type 1 and one of type 4, while the rim on
    // cell 8 equals its ground. Of the outfalls, cell 3 lies 0.01 below its ground of 100.03 and
    // cell 4 exactly at it.
    auto mp = model_with(dir, {{5, 1, 0, 100.35, 95.0}, {7, 4, 0, 100.37, 95.0}, {8, 1, 0, 100.08, 95.0}},
                         {{3, 100.02}, {4, 100.04}});
    Model& m = *mp;
    ASSERT_EQ(stormdrain_elevation_checks(m), Flow::go_on);
    // Exact comparison works because the cell takes the rim value itself, not the old ground plus
    // a difference.
    EXPECT_EQ(m.grid.CELL_ELEV(5), 100.35);
    EXPECT_EQ(m.grid.CELL_ELEV(7), 100.37);
    EXPECT_EQ(m.grid.CELL_ELEV(8), 100.08);
    EXPECT_EQ(m.stormdrain.SWMM_RIM_REVISION(1), 1);
    // The revision mark tells the inlets apart: 1 for the type 1 inlet, 2 for the type 4 one.
    EXPECT_EQ(m.stormdrain.SWMM_RIM_REVISION(2), 2);
    const std::string chk = finish(m, dir);
    EXPECT_NE(chk.find("NOTE: THERE ARE DIFFERENCES BETWEEN FLOODPLAIN GRID AND STORM DRAIN RIM ELEVATIONS."),
              std::string::npos);
    // The type-4 list: element, revised ground, name, rim.
    EXPECT_NE(chk.find("           7          100.37              IN2                             100.37"), std::string::npos)
        << chk;
    // The second column still shows the ground before the revision, 100.05 and 100.07, although
    // the grid holds the new values by now. Cell 8 has no difference and gets no row.
    EXPECT_EQ(dir.read("FPRIMELEV.OUT"),
              "  GRID ELEMENT No    FLOODPLAIN ELEVATION    RIM ELEVATION    DIFFERENCE    NEW FLOODPLAIN ELEVATION  \n"
              "           5              100.05                  100.35         0.30                100.35\n"
              "           7              100.07                  100.37         0.30                100.37\n");
    // Only the outfall whose invert lies below the ground is buried.
    const std::string buried = dir.read("UndergOUTFALLS.CHK");
    // Two newlines are the heading and a single row, so the outfall level with its ground on cell
    // 4 is left out.
    EXPECT_EQ(count_of(buried, "\n"), 2);
    EXPECT_NE(buried.find("           3          100.03             OUT1                      100.02                     0.01"),
              std::string::npos)
        << buried;
    const std::string topo = dir.read("TOPO_SDElev.RGH");
    // The revised grid is written in full, one line for each of the nine cells, not just the
    // changed ones.
    EXPECT_EQ(count_of(topo, "\n"), 9);
    EXPECT_NE(topo.find("       100.35\n"), std::string::npos);
    EXPECT_EQ(count_of(dir.read("FPLAIN_SDElev.RGH"), "\n"), 9);
}

TEST(StormDrainElevations, ADifferenceJustBelowTheThresholdIsNeitherListedNorRevised) {
    ProjectDir dir;
    // The ground of cell 5 is 100.05, so the difference is 0.0099.
    auto mp = model_with(dir, {{5, 1, 0, 100.0599, 95.0}});
    Model& m = *mp;
    ASSERT_EQ(stormdrain_elevation_checks(m), Flow::go_on);
    EXPECT_EQ(m.grid.CELL_ELEV(5), 100.05);
    const std::string chk = finish(m, dir);
    EXPECT_NE(chk.find("NOTE: THERE ARE NO DIFFERENCES BETWEEN FLOODPLAIN GRID AND STORM DRAIN RIM ELEVATIONS."),
              std::string::npos);
    EXPECT_NE(chk.find("TYPE 4 INVERT INLET ELEVATIONS. FPRIMELEV.OUT FILE WAS NOT CREATED."), std::string::npos);
    // With nothing to revise, neither the list nor the new grid file may be created.
    EXPECT_FALSE(dir.exists("FPRIMELEV.OUT"));
    EXPECT_FALSE(dir.exists("TOPO_SDElev.RGH"));
}

TEST(StormDrainElevations, AVerticalType4InletRevisesItsSwaleToTheInvert) {
    ProjectDir dir;
    // The ground of 100.05 is compared with the invert of 99.5, not the rim of 101.0, which gives
    // the 0.55 listed below and lowers the cell instead of raising it.
    auto mp = model_with(dir, {{5, 4, 1, 101.0, 99.5}});
    Model& m = *mp;
    ASSERT_EQ(stormdrain_elevation_checks(m), Flow::go_on);
    EXPECT_EQ(m.grid.CELL_ELEV(5), 99.5);
    const std::string chk = finish(m, dir);
    EXPECT_NE(chk.find("\"FLOODPLAIN SWALES\" WERE REVISED"), std::string::npos) << chk;
    EXPECT_EQ(chk.find("FPRIMELEV.OUT FILE WAS NOT CREATED"), std::string::npos);
    // The swale list starts with two empty lines and its own heading, also when no rim list comes
    // before it.
    EXPECT_EQ(dir.read("FPRIMELEV.OUT"),
              "\n\n  GRID ELEMENT No    FLOODPLAIN ELEVATION   INVERT ELEVATION    DIFFERENCE    NEW FLOODPLAIN "
              "ELEVATION  \n"
              "           5              100.05                   99.50         0.55                 99.50\n");
}

TEST(StormDrainElevations, OutfallInvertNoteByTheThreeDecimalCut) {
    struct Case {
        double ground, invert;
        bool listed;
    };
    // In the first and third cases ground and invert differ only beyond the third decimal, by
    // 0.0004 and 0.0005, and count as equal. In the second, 100.002 and 100.001 still differ after
    // the cut, so the outfall is listed.
    for (const Case c : {Case{100.0, 100.0004, false}, Case{100.002, 100.001, true}, Case{-10.0005, -10.0, false}}) {
        // Each case gets its own folder and model, so that no message or mark carries over from
        // the one before.
        ProjectDir dir;
        auto mp = model_with(dir, {}, {{2, c.invert}});
        Model& m = *mp;
        m.grid.CELL_ELEV(2) = c.ground;
        stormdrain_outfall_invert_note(m);
        EXPECT_EQ(m.stormdrain.SWMM_NODE_INT[0], c.listed ? 1 : 0) << c.ground;
        const std::string chk = finish(m, dir);
        EXPECT_EQ(chk.find("NOTE: THE STORM DRAIN OUTFALL INVERT ELEVATION") != std::string::npos, c.listed);
        if (c.listed) {
            // Both levels print as 100.00 because the row has two decimals, while the decision was
            // made on three.
            EXPECT_NE(chk.find("         2        100.00      OUT1                           100.00"),
                      std::string::npos)
                << chk;
        }
    }
}

TEST(StormDrainElevations, AnOutfallWithSwitch0IsNeverListed) {
    ProjectDir dir;
    // An invert of 50.0 is far below the ground of 100.02, so only the switch can keep this
    // outfall out of the note.
    auto mp = model_with(dir, {}, {{2, 50.0}});
    mp->stormdrain.SWMM_OUTFALL_SWITCH(1) = 0;
    stormdrain_outfall_invert_note(*mp);
    EXPECT_EQ(mp->stormdrain.SWMM_NODE_INT[0], 0);
}

}  // namespace
}  // namespace rivula::input::test
