// BRIDGE calls per second: 100 bridges with rectangular openings evaluated in
// the three flow regimes (free surface with the coefficient lookups, pressure
// flow, deck overflow), and the time of one step's 100 calls, to compare with
// the floodplain step of floodplain_step_bench.
#include <chrono>
#include <cstdio>

#include "model/model.h"
#include "structures/bridge.h"

namespace {

using namespace rivula;
using namespace rivula::structures;

// Sizes the per-bridge tables and counts the calls of one step, so a regime makes 20,000 x 100 =
// 2,000,000 calls.
constexpr int kBridges = 100;

// Coefficient tables of flat synthetic curves (the lookups still search them).
void fill_tables(BridgeState& br) {
    // Tables count from 1, hence the r - 1: row 1 lies at 0.0 and row 3 at 0.2, an ascending axis.
    for (int r = 1; r <= BRIDGE_C_ROW_COUNT; ++r) {
        br.BRIDGE_C_ROWS(r) = 0.1f * (r - 1);
        br.BRIDGE_P_ROWS(r) = 0.1f * (r - 1);
        for (int c = 1; c <= 2; ++c) br.BRIDGE_C_VALUES(1, r, c) = 0.8f;
        for (int c = 1; c <= BRIDGE_P_COL_COUNT; ++c) br.BRIDGE_P_VALUES(1, r, c) = 0.95f;
    }
    br.BRIDGE_C_TYPE(1) = 1;
    br.BRIDGE_C_NCOLS(1) = 2;
    br.BRIDGE_C_COLS(1, 1) = 0.0f;
    br.BRIDGE_C_COLS(1, 2) = 1.0f;
    br.BRIDGE_P_TYPE(1) = 1;
    for (int c = 1; c <= BRIDGE_P_COL_COUNT; ++c) br.BRIDGE_P_COLS(c) = 10.0f * (c - 1);
    // This curve is not flat: at column 3 the axis is 0.2 and the value 0.9.
    for (int c = 1; c <= BRIDGE_F_COL_COUNT; ++c) {
        br.BRIDGE_F_COLS(c) = 0.1f * (c - 1);
        br.BRIDGE_F_VALUES(c) = 1.0f - 0.05f * (c - 1);
    }
    // For the J and K tables only the axes are set here; their values stay as BRIDGE_ALLOC left
    // them.
    for (int r = 1; r <= BRIDGE_J_ROW_COUNT; ++r) br.BRIDGE_J_ROWS(r) = 0.1f * (r - 1);
    for (int c = 1; c <= BRIDGE_J_COL_COUNT; ++c) br.BRIDGE_J_COLS(c) = 0.5f * (c - 1);
    for (int r = 1; r <= BRIDGE_K_ROW_COUNT; ++r) br.BRIDGE_K_ROWS(r) = 0.7f + 0.5f * (r - 1);
    for (int c = 1; c <= BRIDGE_K_COL_COUNT; ++c) br.BRIDGE_K_COLS(c) = 0.025f * (c - 1);
    br.coefficients_read = true;
}

// Builds the model in memory. The counts come before BRIDGE_ALLOC, which gets nothing but the
// model, and the coefficient tables are filled after it.
void set_up(Model& m) {
    auto& st = m.structures;
    st.HYDSTR_COUNT = kBridges;
    st.IFPORCHAN.assign(kBridges, 0);
    // All bridges share inflow node 1, which is why one roughness entry is enough below.
    st.HYDSTR_INFLOW_NODE.assign(kBridges, 1);
    st.HYDSTR_BRIDGE_NO.assign(kBridges, 0);
    st.HYDSTR_BRIDGE_Q_PREV.assign(kBridges, 300.0);
    m.floodplain.OVR_MANNING_N.assign(1, 0.04);
    BridgeState& br = m.bridge;
    br.NBRIDGES = kBridges;
    BRIDGE_ALLOC(m);
    fill_tables(br);
    // A rectangle 50 wide with its bed at 100 and its banks at 110; the repeated stations 0 and 50
    // make the sides vertical.
    const float x[] = {0, 0, 25, 50, 50, 50};
    const float z[] = {110, 100, 100, 100, 110, 110};
    // The 6 is the number of points per bridge, not a fill value: these tables are indexed by
    // bridge and point.
    br.BRIDGE_XSEC_STATION.assign(kBridges, 6);
    br.BRIDGE_XSEC_UP_ELEV.assign(kBridges, 6);
    br.BRIDGE_XSEC_CN_ELEV.assign(kBridges, 6);
    for (int b = 1; b <= kBridges; ++b) {
        // Structure and bridge numbers are the same, so the timed loop can count structures from 1
        // to kBridges.
        st.HYDSTR_BRIDGE_NO(b) = b;
        br.BRIDGE_HYDSTR_NO(b) = b;
        br.BRIDGE_TYPE(b) = 1;
        br.BRIDGE_OPENING_WIDTH(b) = 50.0f;
        br.BRIDGE_LENGTH(b) = 30.0f;
        br.BRIDGE_LENGTH_RATIO(b) = 0.6f;
        br.BRIDGE_APPROACH_LENGTH(b) = 60.0f;
        br.BRIDGE_MANNING_N(b) = 0.035f;
        br.BRIDGE_PIER_WIDTH(b) = 2.0f;
        br.BRIDGE_FLOW_ANGLE(b) = 15.0f;
        br.BRIDGE_LOW_CHORD_ELEV(b) = 108.0;
        br.BRIDGE_DECK_ELEV(b) = 112.0f;
        br.BRIDGE_DECK_WEIR_LENGTH(b) = 60.0f;
        br.BRIDGE_DECK_WEIR_COEF(b) = 3.0f;
        br.BRIDGE_PRESSURE_FACTOR(b) = br.BRIDGE_PRESSURE_FACTOR2(b) = 1.0f;
        br.BRIDGE_INFLOW_Q(b) = 1.0e6;
        br.BRIDGE_XSEC_POINT_COUNT(b) = 6;
        for (int i = 1; i <= 6; ++i) {
            br.BRIDGE_XSEC_STATION(b, i) = x[i - 1];
            br.BRIDGE_XSEC_UP_ELEV(b, i) = z[i - 1];
            br.BRIDGE_XSEC_CN_ELEV(b, i) = z[i - 1];
        }
        // The mode is 0 only while BRIDGE_SETUP runs; the timed calls find it at 1.
        br.BRIDGE_TABLE_MODE = 0;
        BRIDGE_SETUP(m, b);
        br.BRIDGE_TABLE_MODE = 1;
    }
}

}  // namespace

int main() {
    Model m;
    set_up(m);
    constexpr int kSteps = 20000;
    // Chosen against the low chord at 108 and the deck at 112: below both, between them, and 1
    // above the deck.
    const float heads[] = {105.0f, 109.0f, 113.0f};
    const char* names[] = {"free surface", "pressure", "deck overflow"};
    for (int k = 0; k < 3; ++k) {
        // A volatile sum makes each discharge count as used, so the optimizer cannot drop the
        // calls.
        volatile double sink = 0.0;
        const auto start = std::chrono::steady_clock::now();
        for (int step = 0; step < kSteps; ++step) {
            // Varies the head by up to 0.00099 so that successive steps differ; floats near 105
            // lie about 0.0000076 apart, so 0.00001 still registers.
            const float q = heads[k] + 1e-5f * static_cast<float>(step % 100);
            for (int s = 1; s <= kBridges; ++s) {
                // Set anew for each call, so nothing carries over from the last one; a head of 105
                // gives 4.5.
                double yt = q - 100.5;
                sink = sink + BRIDGE(m, s, q, q - 0.5f, q - 100.0, yt).discharge;
            }
        }
        const double sec = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double calls = static_cast<double>(kSteps) * kBridges;
        // A regime that takes 2 s gives 1,000,000 calls/s and 100 microseconds per step.
        std::printf("%-14s %12.0f BRIDGE calls/s, %8.2f microseconds per step of %d bridges\n", names[k],
                    calls / sec, 1e6 * sec / kSteps, kBridges);
    }
    return 0;
}
