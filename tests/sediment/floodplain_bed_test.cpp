// The floodplain bed of a sediment run: rigid cells keep their material, the
// net volume of a step changes the bed by hand-computed amounts, and the
// scour limit makes a cell rigid and frees it again.
#include <gtest/gtest.h>

#include <vector>

#include "sediment/floodplain_bed.h"

namespace rivula::sediment {
namespace {

// One cell of the bed tests with its tables.
struct BedCellFixture {
    std::vector<double> area = {10000.0}, initial = {100.0}, scour = {0.0}, cum = {0.0};
    std::vector<int> bed_state = {0};
    std::vector<double> elev = {100.0}, change = {0.0}, deposit = {0.0}, scoured = {0.0}, volume = {0.0};
    std::vector<int> rigid = {0};
    BedCellView view() {
        BedCellView v;
        v.OVR_SURFACE_AREA = area;
        v.CELL_ELEV_INITIAL = initial;
        v.OVR_SCOURDEP = scour;
        v.OVR_SED_VOL_CUM = cum;
        v.SED_CELL_BED_STATE = bed_state;
        v.CELL_ELEV = elev;
        v.OVR_SED_BED_CHANGE = change;
        v.OVR_SED_MAX_DEPOSIT = deposit;
        v.OVR_SED_MAX_SCOUR = scoured;
        v.OVR_SED_VOLUME = volume;
        v.OVR_RIGID_BED = rigid;
        return v;
    }
};

TEST(FloodplainBed, NetVolumeRaisesTheBedByItsBedVolume) {
    BedCellFixture f;
    f.cum[0] = 1.0;  // 1 ft3 of sediment on 10,000 ft2, porosity 0.4
    BedParams p;
    p.SED_POROSITY = 0.4;
    bed_change(1, f.view(), p);
    EXPECT_NEAR(f.elev[0] - 100.0, 1.66667e-4, 1e-9);
    EXPECT_NEAR(f.change[0], 1.66667e-4, 1e-9);
    EXPECT_NEAR(f.deposit[0], 1.66667e-4, 1e-9);
    EXPECT_EQ(f.scoured[0], 0.0);
    EXPECT_DOUBLE_EQ(f.volume[0], 1.0);
}

TEST(FloodplainBed, ScourLimitMakesTheCellRigidAndFreesItAgain) {
    struct Case {
        const char* what;
        double elev_before;  // ft above the initial 100
        double dz;           // bed change of the step, ft
        double limit;
        int rigid_before, record, rigid_count;
        int rigid_after;
    };
    const Case cases[] = {
        {"scours 0.6 past a 0.5 limit: keeps it, becomes rigid", 0.0, -0.6, 0.5, 0, 0, 0, 1},
        {"deposition brings it back within the limit: free", -0.6, 0.2, 0.5, 1, 0, 0, 0},
        {"a rigid-bed record stays rigid within the limit", -0.6, 0.2, 0.5, 1, 1, 1, 1},
        {"an ordinary cell of a project with records is freed", -0.6, 0.2, 0.5, 1, 0, 1, 0},
        {"no limit: scour leaves it free", 0.0, -2.0, 0.0, 0, 0, 0, 0},
        {"within the limit: free", 0.0, -0.3, 0.5, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        BedCellFixture f;
        f.elev[0] = 100.0 + c.elev_before;
        f.scour[0] = c.limit;
        f.rigid[0] = c.rigid_before;
        f.bed_state[0] = c.record;
        f.cum[0] = c.dz * 10000.0 * 0.5;  // porosity 0.5
        BedParams p;
        p.SED_POROSITY = 0.5;
        p.SED_RIGID_COUNT = c.rigid_count;
        bed_change(1, f.view(), p);
        EXPECT_NEAR(f.change[0], c.elev_before + c.dz, 1e-12) << c.what;
        EXPECT_EQ(f.rigid[0], c.rigid_after) << c.what;
    }
}

// A 3 x 3 block: cell 5 in the middle, cell 2 north of it, cell 8 south.
std::vector<int> bed_block_neighbours() {
    std::vector<int> n(9 * 8, 0);
    auto set = [&](int c, int d, int m) { n[static_cast<std::size_t>((c - 1) * 8 + d - 1)] = m; };
    set(5, 1, 2);
    set(2, 3, 5);
    set(5, 3, 8);
    set(8, 1, 5);
    return n;
}

TEST(FloodplainBed, RigidCellLosesNothingButGains) {
    std::vector<int> neighbours = bed_block_neighbours();
    std::vector<double> q(9 * 8, 0.0);
    q[(5 - 1) * 8 + 0] = -0.2;  // 5 drains north into 2
    q[(2 - 1) * 8 + 2] = 0.2;
    q[(5 - 1) * 8 + 2] = 0.1;   // 8 drains north into 5
    q[(8 - 1) * 8 + 0] = -0.1;
    // two size fractions: the leaving side's fractions are both negative
    std::vector<double> fq(9 * 8 * 2, 0.0);
    fq[((5 - 1) * 8 + 0) * 2 + 0] = -0.15;
    fq[((5 - 1) * 8 + 0) * 2 + 1] = -0.05;
    fq[((2 - 1) * 8 + 2) * 2 + 0] = 0.15;
    fq[((2 - 1) * 8 + 2) * 2 + 1] = 0.05;
    SedSidesView v;
    v.NEIGHBOR = neighbours;
    v.OVR_SED_Q_DIR = q;
    v.OVR_SED_FRACTION_Q = fq;
    v.fractions = 2;
    RIGIDBED(5, v);
    EXPECT_EQ(q[(5 - 1) * 8 + 0], 0.0);
    EXPECT_EQ(q[(2 - 1) * 8 + 2], 0.0);
    EXPECT_EQ(q[(5 - 1) * 8 + 2], 0.1);  // what enters stays
    for (double x : fq) EXPECT_EQ(x, 0.0);

    std::vector<double> net(9, 0.0), cum(9, 0.0), frac(9 * 2, 0.0);
    OVR_SEDTOTVOL(2, v, 10.0, net, cum, frac);
    OVR_SEDTOTVOL(5, v, 10.0, net, cum, frac);
    EXPECT_EQ(cum[1], 0.0);  // cell 2's bed does not change
    EXPECT_DOUBLE_EQ(net[4], 0.1);
    EXPECT_DOUBLE_EQ(cum[4], 1.0);
}

TEST(FloodplainBed, ExchangeLayerSharesOfTheFractions) {
    BedCellFixture f;
    f.cum[0] = 0.0;
    std::vector<double> frac_cum = {2.0, 0.00005, -1.0};
    std::vector<double> exch = {1.0, 0.00001, 4.0}, exch_total = {0.0};
    std::vector<float> finer = {9.0f, 9.0f, 9.0f};
    BedCellView v = f.view();
    v.OVR_SED_VOL_FRAC_CUM = frac_cum;
    v.OVR_SED_EXCH_FRACTION_VOLUME = exch;
    v.OVR_SED_EXCH_VOLUME = exch_total;
    v.OVR_SED_PERCENT_FINER = finer;
    v.fractions = 3;
    bed_change(1, v, BedParams{});
    EXPECT_DOUBLE_EQ(exch[0], 3.0);
    EXPECT_EQ(exch[1], 0.0);  // 0.00006 is below 0.0001: emptied
    EXPECT_DOUBLE_EQ(exch[2], 3.0);
    EXPECT_DOUBLE_EQ(exch_total[0], 6.0);
    EXPECT_FLOAT_EQ(finer[0], 0.5f);
    EXPECT_EQ(finer[1], 0.0f);
    EXPECT_FLOAT_EQ(finer[2], 0.5f);

    // an empty layer has no shares
    std::vector<double> none = {-5.0, 0.0, 0.0};
    v.OVR_SED_VOL_FRAC_CUM = none;
    exch = {1.0, 0.0, 0.0};
    bed_change(1, v, BedParams{});
    EXPECT_EQ(exch_total[0], 0.0);
    for (float x : finer) EXPECT_EQ(x, 0.0f);
}

// Two cells side by side (1 and 2), 100 ft cells; the water surface of cell 2
// stands 0.02 ft above cell 1's, a slope of 0.0002 across a side and of
// 0.000141 across a diagonal, where the transport routine finds no transport
// below a slope of 0.00015.
struct InterfaceFixture {
    std::vector<double> v_dir = std::vector<double>(16, 0.0), depth = {2.0, 2.0}, wse = {10.0, 10.02},
                        area = {10000.0, 10000.0};
    std::vector<float> n_dir = std::vector<float>(16, 0.04f);
    std::vector<double> width = std::vector<double>(16, 100.0);
    std::vector<int> bank = {0, 0};
    std::vector<double> elev = {8.0, 8.0}, initial = {8.0, 8.0};
    std::vector<int> neighbours = std::vector<int>(16, 0);
    std::vector<double> q = std::vector<double>(16, 0.0);
    SedInterfaceView view() {
        SedInterfaceView v;
        v.OVR_V_DIR = v_dir;
        v.OVR_DEPTH = depth;
        v.OVR_QFP_WSE = wse;
        v.OVR_SURFACE_AREA = area;
        v.OVR_DIR_N = n_dir;
        v.OVR_SED_FLOW_WIDTH_DIR = width;
        v.OVR_SED_BANK_CELL = bank;
        v.CELL_ELEV = elev;
        v.CELL_ELEV_INITIAL = initial;
        return v;
    }
    SedSidesView sides() {
        SedSidesView s;
        s.NEIGHBOR = neighbours;
        s.OVR_SED_Q_DIR = q;
        return s;
    }
    static SedInterfaceParams params() {
        SedInterfaceParams p;
        p.project.SED_D50 = 1.0f;
        p.project.SED_GRADATION = 1.5f;
        p.project.SED_SPECIFIC_GRAVITY = 2.65f;
        p.SED_EQUATION = 3;  // Engelund-Hansen
        p.SED_GRADATION = 1.5f;
        p.CELL_SIZE = 100.0f;
        return p;
    }
};

TEST(FloodplainInterfaceTransport, SignFollowsTheWaterAndBothSidesAgree) {
    for (const double V : {2.0, -2.0}) {
        InterfaceFixture f;
        f.v_dir[1] = V;  // cell 1, east side: + from cell 2 into cell 1
        const SedResult r = OVR_SEDTRANSPORT(1, 2, 4, 2, f.view(), f.sides(), InterfaceFixture::params(), nullptr);
        ASSERT_GT(r.capacity, 0.0) << V;
        EXPECT_EQ(f.q[1], V > 0.0 ? r.capacity : -r.capacity) << V;
        EXPECT_EQ(f.q[8 + 3], -f.q[1]) << V;
    }
}

TEST(FloodplainInterfaceTransport, DiagonalSideTakesTheLongerSlope) {
    InterfaceFixture f;
    f.v_dir[5] = 2.0;  // cell 1, south-east side
    const SedResult r = OVR_SEDTRANSPORT(1, 6, 8, 2, f.view(), f.sides(), InterfaceFixture::params(), nullptr);
    EXPECT_EQ(r.capacity, 0.0);
    EXPECT_EQ(f.q[5], 0.0);
    EXPECT_EQ(f.q[8 + 7], 0.0);
}

TEST(FloodplainInterfaceTransport, SmallUnitDischargeAndScouredBanksCarryNothing) {
    InterfaceFixture f;
    f.depth[0] = 1.0;
    f.v_dir[1] = 0.01;  // unit discharge exactly 0.01 ft2/s
    f.q[1] = 5.0;       // a stale value is overwritten
    OVR_SEDTRANSPORT(1, 2, 4, 2, f.view(), f.sides(), InterfaceFixture::params(), nullptr);
    EXPECT_EQ(f.q[1], 0.0);
    EXPECT_EQ(f.q[8 + 3], 0.0);

    InterfaceFixture g;
    g.v_dir[1] = 2.0;
    g.bank[1] = 1;
    g.elev[1] = 7.9;  // the neighbour's bank has scoured below its initial bed
    const SedResult r = OVR_SEDTRANSPORT(1, 2, 4, 2, g.view(), g.sides(), InterfaceFixture::params(), nullptr);
    EXPECT_GT(r.capacity, 0.0);
    EXPECT_EQ(g.q[1], 0.0);
    EXPECT_EQ(g.q[8 + 3], 0.0);
}

}  // namespace
}  // namespace rivula::sediment
