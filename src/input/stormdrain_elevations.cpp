// Storm-drain elevations against the surface, after the engine's start call
// has returned its node elevations: outfalls whose invert lies below the
// ground ("UndergOUTFALLS.CHK"), inlet rims against the floodplain, channel
// and street elevations (floodplain cells revised to the rim, listed in
// "FPRIMELEV.OUT"), vertical type-4 inlets against their channel bed or
// swale cell, the revised grid in both grid layouts, and the note of outfall
// inverts below their surface element (projects with channels).
//
// The 0.01 threshold is the single-precision 0.01. The rim sums are single
// precision and formed in inlet order, so the decisions they make are the
// same for any thread count.
#include <cmath>
#include <cstdint>
#include <string>

#include "common/record_values.h"
#include "input/record_checks.h"
#include "input/stormdrain_input.h"
#include "input/street_file.h"
#include "stormdrain/stormdrain.h"

namespace rivula::input {

namespace {

using records::Layout;
using records::RecordFile;
using records::Value;
using stormdrain::sd_write;

// Compares the storm-drain elevations with the cell, channel bed and street elevations, writes the
// differences to check files and the storm-drain log, and revises the grid where a cell must
// follow an inlet. stormdrain_elevation_checks first totals the rim differences through
// stormdrain_rim_sums; the totals decide which tables are written. Its floodplain pass must
// precede the type-4 pass, because both change CELL_ELEV and the first recounts the inlets that
// let the second run. Channel beds and streets are reported but keep their elevations.
// stormdrain_outfall_invert_note is a separate check that flags outfalls in SWMM_NODE_INT and
// changes no elevation.
constexpr int FPRIMELEV_UNIT = 1563;
constexpr int FPLAIN_RGH_UNIT = 1572;
constexpr int TOPO_RGH_UNIT = 1573;
constexpr int BURIED_OUTFALLS_UNIT = 1577;
constexpr float THRESHOLD = 0.01f;
// Widening keeps the single-precision value, about 0.0099999998, so a double difference of exactly
// 0.01 already counts as above the threshold.
constexpr double THRESHOLD_D = static_cast<double>(THRESHOLD);

using record_values::I;
using record_values::S;

// Each layout is a function-local static, built at its first use and then shared by later calls.
// The values passed to write must follow the order and kinds of the edit descriptors.
const Layout& buried_header() { static const Layout l("( A10 6X A10 10X A15 7X A22 6X A20 3X )"); return l; }
const Layout& buried_row() { static const Layout l("( 3X I9 F16.2 13X A20 F12.2 13X F12.2 )"); return l; }
// Shared by the floodplain, street and swale tables: cell, present elevation, rim or invert,
// difference, and last the rim or invert again. A change of columns here affects all three
// headings.
const Layout& rim_row() { static const Layout l("( 3X I9 10X F10.2 14X F10.2 3X F10.2 12X F10.2 )"); return l; }
const Layout& floodplain_header() {
    static const Layout l(
        R"(( "  GRID ELEMENT No  " "  FLOODPLAIN ELEVATION  " "  RIM ELEVATION  " "  DIFFERENCE  " "  NEW FLOODPLAIN ELEVATION  " ))");
    return l;
}
const Layout& street_header() {
    static const Layout l(
        R"(( "  GRID ELEMENT No  " "  STREET ELEVATION  " "  RIM ELEVATION  " "  DIFFERENCE  " "  NEW STREET ELEVATION  " ))");
    return l;
}
const Layout& swale_header() {
    static const Layout l(
        R"(( / / "  GRID ELEMENT No  " "  FLOODPLAIN ELEVATION  " " INVERT ELEVATION  " "  DIFFERENCE  " "  NEW FLOODPLAIN ELEVATION  " ))");
    return l;
}
// Serves two tables in the log: cell elevation and rim under z4, channel bed and invert under z7.
const Layout& inlet_row() { static const Layout l("( 3X I9 8X F8.2 14X A30 F8.2 )"); return l; }
const Layout& z1() {
    static const Layout l(
        R"(( / / 2X "NOTE: THERE ARE DIFFERENCES BETWEEN FLOODPLAIN GRID AND STORM DRAIN RIM ELEVATIONS.  PLEASE REVIEW FPRIMELEV.OUT FILE." ))");
    return l;
}
const Layout& z2() {
    static const Layout l(
        R"(( / / 2X "NOTE: THERE ARE NO DIFFERENCES BETWEEN FLOODPLAIN GRID AND STORM DRAIN RIM ELEVATIONS." ))");
    return l;
}
const Layout& z3() {
    static const Layout l(
        R"(( / / 2X "*** THE HORIZONTAL TYPE 4 STORM DRAIN INLET ELEVATIONS WERE REVISED DURING THE SIMULATION TO THE STORM DRAIN INLET RIM ELEVATIONS FOR THE FOLLOWING GRID ELEMENTS (PLEASE REVIEW AND REVISE FPRIMELEV.OUT FILE IF NECESSARY):" " ***" ))");
    return l;
}
const Layout& z4() {
    static const Layout l(
        R"(( "  GRID ELEMENT No  " "  FLOODPLAIN ELEVATION  " "  STORM DRAIN TYPE 4 INLET  " "  RIM ELEVATION  " / ))");
    return l;
}
const Layout& z5() {
    static const Layout l(
        R"(( / / 2X "*** THERE ARE VERTICAL TYPE 4 INLETS ASSIGNED TO CHANNEL ELEMENTS AND THE CHANNEL BED ELEVATION IS DIFFERENT THAN THE INVERT ELEVATION. NO ACTION WAS TAKEN DURING THE SIMULATION. PLEASE REVIEW AND REVISE IF NECESSARY." " ***" ))");
    return l;
}
const Layout& z6() {
    static const Layout l(
        R"(( / / 2X "NOTE: For an inlet assigned to the end of a 1-D channel segment where the channel flow is discharging into the storm drain pipe, the invert elevation should be equal to the channel bed elevation." ))");
    return l;
}
const Layout& z7() {
    static const Layout l(
        R"(( "  GRID ELEMENT No  " "  THALWEG CHANNEL ELEVATION  " "  VERTICAL TYPE 4 INLET " "  INVERT ELEVATION  " / ))");
    return l;
}
const Layout& z8() {
    static const Layout l(
        "( / / 2X '*** THE GRID ELEMENT ELEVATIONS IN \"FLOODPLAIN SWALES\" WERE REVISED DURING THE SIMULATION TO "
        "THE TYPE 4 VERTICAL INLET INVERT ELEVATIONS.  PLEASE REVIEW FPRIMELEV.OUT FILE' \" ***\" )");
    return l;
}
const Layout& z9() {
    static const Layout l(
        R"(( 2X "NOTE:  In a floodplain swale where the flow is discharging into a storm drain pipe or culvert, the invert elevation should be equal to the grid element floodplain elevation (swale bed elevation)." / / ))");
    return l;
}
const Layout& z10() {
    static const Layout l(
        R"(( / / 2X "NOTE: THERE ARE NO DIFFERENCES BETWEEN FLOODPLAIN GRID AND TYPE 4 INVERT INLET ELEVATIONS. FPRIMELEV.OUT FILE WAS NOT CREATED." ))");
    return l;
}
const Layout& invert_note() {
    static const Layout l(
        R"(( / 2X " NOTE: THE STORM DRAIN OUTFALL INVERT ELEVATION SHOULD BE EQUAL TO OR GREATER THAN THE FLOODPLAIN/CHANNEL/STREET ELEVATION.  NO ACTION IS TAKEN.  PLEASE REVIEW AND REVISE IF NECESSARY. THE MODEL WILL NOT TERMINATE DUE TO THIS WARNING" ))");
    return l;
}
const Layout& invert_header() {
    static const Layout l(
        R"(( "  GRID ELEMENT No  " "  FLOODPLAIN ELEVATION  " "  OUTFALL ID " 10X "  INVERT ELEVATION " / ))");
    return l;
}
const Layout& invert_row() { static const Layout l("( 1X I9 6X F8.2 6X A25 F12.2 )"); return l; }
const Layout& fplain_rgh() { static const Layout l("( 5I9 F8.3 F10.2 )"); return l; }
const Layout& topo_rgh() { static const Layout l("( F20.3 1X F20.3 1X F12.2 )"); return l; }

// An index outside the table gives 0, which the callers read as "no element". The street pass
// relies on this for inlets whose cell is outside the table.
int at(const Table<int>& t, long i) { return t.holds(i) ? t(i) : 0; }

// Returns 0 when channels are switched off as well as when the cell has no channel element, so
// callers need only test for a value above 0.
int channel_element(const Model& m, int cell) {
    return m.control.ICHANNEL == 1 ? at(m.channel.CHAN_ELEMENT_OF_CELL, cell) : 0;
}
int street_element(const Model& m, int cell) {
    return m.control.STREET_SWITCH == 1 ? at(m.street.STR_ELEMENT_OF_CELL, cell) : 0;
}
// A channel element without a bed entry yields 0.0, not an error, so a caller that must tell the
// two apart has to test holds itself, as the outfall note does.
double bed(const Model& m, int e) {
    return m.channel.CHAN_BED_ELEV.holds(e) ? static_cast<double>(m.channel.CHAN_BED_ELEV(e)) : 0.0;
}
double street_elev(const Model& m, int s) {
    return m.street.STR_ELEV.holds(s) ? static_cast<double>(m.street.STR_ELEV(s)) : 0.0;
}
std::string inlet_name(const Model& m, int i) {
    return stormdrain::name_field(m.stormdrain.SWMM_INLET_NAME(i), SWMM_INLET_NAME_LENGTH);
}
// Inlet numbers start at 1 while this array starts at 0; the node invert array is read with the
// same shift.
double rim(const Model& m, int i) { return m.stormdrain.SWMM_NODE_RIM_ELEV[static_cast<std::size_t>(i - 1)]; }

// A term of a single-precision sum, formed in double precision.
void add_difference(float& sum, double a, double b) {
    // The addition is done in double and rounded to float after each term, so the total depends on
    // the order of the calls. With sum 0.25, a 101.5 and b 101.25 the new sum is 0.5.
    if (a != b) sum = static_cast<float>(static_cast<double>(sum) + std::fabs(a - b));
}

void write_to(Model& m, int unit, const Layout& layout, std::initializer_list<Value> values) {
    // A unit that is not open drops the record without an error, so the open has to come first.
    if (auto* f = m.files.file(unit)) f->write(layout, values);
}

// Outfalls whose invert lies below the ground of their cell.
Flow buried_outfalls(Model& m) {
    const auto& sd = m.stormdrain;
    // The file is created with its heading even if no outfall is listed below.
    if (auto f = open_output_file(m, BURIED_OUTFALLS_UNIT, "UndergOUTFALLS.CHK"); f != Flow::go_on) return f;
    write_to(m, BURIED_OUTFALLS_UNIT, buried_header(),
             {S("GRID"), S("FPE"), S("Outfall"), S("Invert Elevation"), S("Elevation Difference")});
    for (int o = 1; o <= sd.SWMM_NOUTFALLS; ++o) {
        const int c = sd.SWMM_OUTFALL_CELL(o);
        if (!in_grid(m, c)) continue;
        const double ground = m.grid.CELL_ELEV(c);
        const double invert = sd.SWMM_OUTFALL_INVERT[static_cast<std::size_t>(o - 1)];
        // No threshold applies here: any excess is listed. Ground 100.50 over invert 98.25 gives a
        // difference of 2.25.
        if (ground > invert) {
            write_to(m, BURIED_OUTFALLS_UNIT, buried_row(),
                     {I(c), Value(ground), S(stormdrain::name_field(sd.SWMM_OUTFALL_NAME(o), SWMM_OUTFALL_NAME_LENGTH)),
                      Value(invert), Value(ground - invert)});
        }
    }
    return Flow::go_on;
}

}  // namespace

// Each inlet inside the grid adds to at most one total. Feature 0 is measured against a bed, a
// street or the ground; feature 1 is only counted in F1; other feature values add nothing. The
// model is not changed.
RimSums stormdrain_rim_sums(const Model& m) {
    const auto& sd = m.stormdrain;
    RimSums s;
    for (int i = 1; i <= sd.SWMM_NINLETS; ++i) {
        const int c = sd.SWMM_INLET_CELL(i);
        if (!in_grid(m, c)) continue;
        const int k = sd.SWMM_INLET_FEATURE(i);
        const double r = rim(m, i);
        const double ground = m.grid.CELL_ELEV(c);
        // The channel switch is tested before the street switch. With channels on, a feature-0
        // inlet goes to CH or FP, and nothing is added to ST.
        if (m.control.ICHANNEL == 1 && k == 0) {
            const int e = channel_element(m, c);
            if (e > 0) add_difference(s.CH, r, bed(m, e));
            else add_difference(s.FP, r, ground);
        } else if (m.control.STREET_SWITCH == 1 && k == 0) {
            const int st = street_element(m, c);
            if (st > 0) add_difference(s.ST, r, street_elev(m, st));
            else add_difference(s.FP, r, ground);
        } else if (k == 1) {
            ++s.F1;
        } else if (k == 0) {
            add_difference(s.FP, r, ground);
        }
    }
    return s;
}

Flow stormdrain_elevation_checks(Model& m) {
    auto& sd = m.stormdrain;
    auto& cell_elev = m.grid.CELL_ELEV;
    // Runs before any cell is revised, so the outfalls are compared with the ground as it stood on
    // entry.
    if (auto f = buried_outfalls(m); f != Flow::go_on) return f;
    RimSums sums = stormdrain_rim_sums(m);
    // Counts cell changes from both the floodplain and the type-4 pass; one is enough to write the
    // revised grid files.
    int revised = 0;
    bool fprimelev_open = false;
    // The test is on totals, not on single inlets. Two inlets each 0.006 off add up to 0.012 and
    // open the file, although the passes below skip both, since each is within the threshold.
    const bool differ = sums.FP > THRESHOLD || sums.CH > THRESHOLD || sums.ST > THRESHOLD;
    if (differ) {
        if (auto f = open_output_file(m, FPRIMELEV_UNIT, "FPRIMELEV.OUT"); f != Flow::go_on) return f;
        fprimelev_open = true;
        sd_write(m, z1());
    } else {
        sd_write(m, z2());
    }

    // Floodplain rims: the cell takes the rim.
    if (sums.FP > THRESHOLD) {
        write_to(m, FPRIMELEV_UNIT, floodplain_header(), {});
        // The count from the rim sums is replaced by the number of feature-1 inlets whose rim is
        // off the ground by more than the threshold. If this pass does not run, F1 keeps the count
        // of all feature-1 inlets inside the grid.
        sums.F1 = 0;
        int revised_type4 = 0;
        for (int i = 1; i <= sd.SWMM_NINLETS; ++i) {
            const int c = sd.SWMM_INLET_CELL(i);
            if (!in_grid(m, c)) continue;
            const double r = rim(m, i);
            // Read afresh for each inlet, because an earlier inlet may have changed the same cell.
            // With ground 100 and two rims of 101 and 102 in one cell, the rows show 100 to 101
            // and then 101 to 102, so the last rim stands.
            const double ground = cell_elev(c);
            if (std::fabs(r - ground) <= THRESHOLD_D) continue;
            if (sd.SWMM_INLET_FEATURE(i) == 1) {
                ++sums.F1;
                // Code 4 marks a feature-1 inlet whose rim differs; its cell is left alone here
                // and may take the invert in the type-4 pass.
                sd.SWMM_RIM_REVISION(i) = 4;
            } else if (street_element(m, c) == 0) {
                write_to(m, FPRIMELEV_UNIT, rim_row(),
                         {I(c), Value(ground), Value(r), Value(static_cast<float>(std::fabs(r - ground))), Value(r)});
                // A cell with a street element never gets here and keeps its ground elevation.
                // With streets switched off street_element returns 0, so the cell takes the rim.
                cell_elev(c) = r;
                ++revised;
                const bool type4 = sd.SWMM_INLET_TYPE(i) == 4;
                // Code 2 marks a revised cell with a type-4 inlet, code 1 one with another type.
                // The listing below picks out its inlets by code 2. Inlets within the threshold
                // keep the code they had.
                sd.SWMM_RIM_REVISION(i) = type4 ? 2 : 1;
                if (type4) ++revised_type4;
            }
        }
        if (revised_type4 >= 1) {
            sd_write(m, z3());
            sd_write(m, z4());
            // A second pass lets the headings appear once, and only when needed. The cell
            // elevation printed is the revised one, which can be the rim of a later inlet in the
            // same cell.
            for (int i = 1; i <= sd.SWMM_NINLETS; ++i) {
                if (sd.SWMM_RIM_REVISION(i) != 2) continue;
                const int c = sd.SWMM_INLET_CELL(i);
                sd_write(m, inlet_row(), {I(c), Value(cell_elev(c)), S(inlet_name(m, i)), Value(rim(m, i))});
            }
        }
    }

    // Street rims: listed, the street keeps its elevation.
    if (sums.ST > THRESHOLD) {
        write_to(m, FPRIMELEV_UNIT, street_header(), {});
        for (int i = 1; i <= sd.SWMM_NINLETS; ++i) {
            const int c = sd.SWMM_INLET_CELL(i);
            const int st = street_element(m, c);
            // There is no in_grid test in this pass; a cell outside the street table gets element
            // 0 and is dropped here.
            if (st <= 0 || sd.SWMM_INLET_FEATURE(i) == 1) continue;
            const double r = rim(m, i);
            const double se = street_elev(m, st);
            if (std::fabs(r - se) <= THRESHOLD_D) continue;
            // The difference is signed here, while the other tables print its size: a rim of 99.50
            // at a street of 100.00 shows -0.50.
            write_to(m, FPRIMELEV_UNIT, rim_row(), {I(c), Value(se), Value(r), Value(static_cast<float>(r - se)), Value(r)});
        }
    }

    // Vertical type-4 inlets: channel beds listed, swale cells take the invert.
    int swales = 0;
    if (sums.F1 >= 1) {
        int channel_lines = 0;
        for (int i = 1; i <= sd.SWMM_NINLETS; ++i) {
            if (sd.SWMM_INLET_FEATURE(i) != 1 || sd.SWMM_INLET_TYPE(i) != 4) continue;
            const int c = sd.SWMM_INLET_CELL(i);
            if (!in_grid(m, c)) continue;
            // From here on the invert is compared, not the rim used by the passes above.
            const double v = sd.SWMM_NODE_INVERT_ELEV[static_cast<std::size_t>(i - 1)];
            const int e = channel_element(m, c);
            // A channel element takes precedence over the ground: the inlet is listed against the
            // bed if they differ, and the cell is not revised in either case.
            if (e > 0) {
                if (std::fabs(v - bed(m, e)) <= THRESHOLD_D) continue;
                // The post-increment is 0 only for the first row, so the notes and the heading are
                // written once, ahead of it.
                if (channel_lines++ == 0) {
                    sd_write(m, z5());
                    sd_write(m, z6());
                    sd_write(m, z7());
                }
                sd_write(m, inlet_row(), {I(c), Value(bed(m, e)), S(inlet_name(m, i)), Value(v)});
                continue;
            }
            // This is the elevation after the floodplain pass, so a cell already set to another
            // inlet's rim is compared at that rim.
            const double ground = cell_elev(c);
            if (std::fabs(v - ground) <= THRESHOLD_D) continue;
            if (swales == 0) {
                sd_write(m, z8());
                sd_write(m, z9());
                // The file is still closed when all three totals were within the threshold.
                // Opening it only if needed keeps the tables already written to it.
                if (!fprimelev_open) {
                    if (auto f = open_output_file(m, FPRIMELEV_UNIT, "FPRIMELEV.OUT"); f != Flow::go_on) return f;
                    fprimelev_open = true;
                }
                write_to(m, FPRIMELEV_UNIT, swale_header(), {});
            }
            write_to(m, FPRIMELEV_UNIT, rim_row(),
                     {I(c), Value(ground), Value(v), Value(static_cast<float>(std::fabs(v - ground))), Value(v)});
            // With ground 99.50 and invert 98.00 the row shows a difference of 1.50 and the cell
            // drops to 98.00; a later inlet in this cell is compared with 98.00.
            cell_elev(c) = v;
            ++swales;
            ++revised;
        }
    }
    // Both conditions are needed for the note to hold: FPRIMELEV.OUT is opened either because the
    // totals differ or for the first swale row.
    if (!differ && swales == 0) sd_write(m, z10());

    // The revised grid, in the layouts of the two grid files.
    if (revised >= 1) {
        if (auto f = open_output_file(m, FPLAIN_RGH_UNIT, "FPLAIN_SDElev.RGH"); f != Flow::go_on) return f;
        if (auto f = open_output_file(m, TOPO_RGH_UNIT, "TOPO_SDElev.RGH"); f != Flow::go_on) return f;
        const auto& g = m.grid;
        // Gives 0 for a cell beyond the rows of the neighbor table, so the grid can be written
        // even if that table is shorter than the grid.
        auto n_of = [&g](long c, int d) -> long long {
            return static_cast<std::size_t>(c) <= g.NEIGHBOR.rows() ? g.NEIGHBOR(c, d) : 0;
        };
        // Both files list the whole grid in cell order, not only the revised cells, and take the
        // elevations left by the two passes.
        for (long c = 1; c <= g.GRID_ELEMENT_COUNT; ++c) {
            const double n = m.floodplain.OVR_MANNING_N.holds(c) ? m.floodplain.OVR_MANNING_N(c) : 0.0;
            write_to(m, FPLAIN_RGH_UNIT, fplain_rgh(),
                     {I(c), I(n_of(c, 1)), I(n_of(c, 2)), I(n_of(c, 3)), I(n_of(c, 4)), Value(n), Value(cell_elev(c))});
            write_to(m, TOPO_RGH_UNIT, topo_rgh(), {Value(g.CELL_X(c)), Value(g.CELL_Y(c)), Value(cell_elev(c))});
        }
    }
    return Flow::go_on;
}

// Three-decimal cut of an elevation (through a 64-bit integer).
float three_decimal_cut(double value) {
    // The cast drops digits toward zero: 12.3459 becomes 12345 and then 12.345, and -1.2345
    // becomes -1.234. Above 16777.216 a float can no longer hold every thousandth, so the cut gets
    // coarser there.
    return static_cast<float>(static_cast<std::int64_t>(value * 1000.0)) / 1000.0f;
}

void stormdrain_outfall_invert_note(Model& m) {
    auto& sd = m.stormdrain;
    if (m.control.SWMM_SWITCH != 1) return;
    // Old flags are cleared before the scan, so afterwards a 1 at j - 1 means that outfall j was
    // listed by this call. With the storm drain switched off the flags are left as they were.
    sd.SWMM_NODE_INT.fill(0);
    int listed = 0;
    // The second bound ends the scan at SWMM_SLOTS even if more outfalls are present.
    for (int j = 1; j <= sd.SWMM_NOUTFALLS && j <= SWMM_SLOTS; ++j) {
        const int sw = sd.SWMM_OUTFALL_SWITCH(j);
        const int c = sd.SWMM_OUTFALL_CELL(j);
        if ((sw != 1 && sw != 2) || !in_grid(m, c)) continue;
        const double invert = sd.SWMM_OUTFALL_INVERT[static_cast<std::size_t>(j - 1)];
        const int e = channel_element(m, c);
        double surface = 0.0;
        float cut_surface = 0.0f;
        if (e > 0 && m.channel.CHAN_BED_ELEV.holds(e)) {
            const float b = m.channel.CHAN_BED_ELEV(e);
            surface = b;
            // The bed is multiplied in single precision, unlike in three_decimal_cut, and this can
            // change the result. A bed of 8.2f gives 8200 here and is cut to 8.2, while a double
            // product of 8199.9998 would be cut to 8.199.
            cut_surface = static_cast<float>(static_cast<std::int64_t>(b * 1000.0f)) / 1000.0f;
        } else {
            surface = m.grid.CELL_ELEV(c);
            cut_surface = three_decimal_cut(surface);
        }
        // Comparing the cut values ignores differences below the third decimal: surface 100.0004
        // and invert 100.0001 both become 100.000 and the outfall is not listed.
        if (!(cut_surface > three_decimal_cut(invert))) continue;
        sd.SWMM_NODE_INT[static_cast<std::size_t>(j - 1)] = 1;
        if (++listed == 1) {
            m.input.check.step_back();
            sd_write(m, invert_note());
            sd_write(m, invert_header());
        }
        // The row prints the uncut values with two decimals, so a listed outfall can show equal
        // figures: 100.002 and 100.001 both appear as 100.00.
        sd_write(m, invert_row(),
                 {I(c), Value(surface), S(stormdrain::name_field(sd.SWMM_OUTFALL_NAME(j), SWMM_OUTFALL_NAME_LENGTH)),
                  Value(invert)});
    }
}

Flow outflow_tables_and_stormdrain_checks(Model& m) {
    // The four outflow tables of this step are sized with the outflow nodes.
    size_street_outflow_tables(m);
    if (m.control.SWMM_SWITCH != 1) return Flow::go_on;
    return stormdrain_elevation_checks(m);
}

}  // namespace rivula::input
