// Channel-bed infiltration parameters (see channel_infiltration.h).
//
// Conductivities are given in inches per hour (English) or millimetres per
// hour (metric); dividing by 43200 gives ft/s, by 3600000 m/s. The adjustment
// a of "INFIL.DAT" is added when 0.01 < |a| < 1, and is a factor when |a| > 1
// (a above 1; a + 2 below -1, so that -1.5 halves the conductivity).
#include <cmath>

#include "input/channel_infiltration.h"
#include "input/record_checks.h"

namespace rivula::input {

namespace {

using records::Layout;
using records::Value;

constexpr int INFIL_UNIT = 33;       // "INFIL.DAT"
constexpr int INFIL_BAC_UNIT = 43;   // "INFIL.BAC"
constexpr std::string_view INFIL_FILE = "INFIL.DAT";
constexpr double IN_PER_HR_PER_FT_PER_S = 43200.0;
constexpr double MM_PER_HR_PER_M_PER_S = 3600000.0;
constexpr float SHARED_K_LIMIT = 0.00001f;    // CHAN_INFIL_K_ALL below this: the segment values are used
constexpr float FRONT_LIMIT_MIN = 0.001f;     // a segment front depth above this replaces the soil depth
constexpr float ADJUST_MIN = 0.01f;
constexpr float FULL_SATURATION_POROSITY = 0.99f;

const Layout& extra_segments_layout() {
    static const Layout l(
        R"(( / 2X "WARNING: INFIL.DAT HAS " I9 " CHANNEL SEGMENT RECORDS (R) BUT CHAN.DAT HAS ONLY " I9 " SEGMENTS. THE EXTRA RECORDS ARE IGNORED." ))");
    return l;
}
const Layout& c_echo_layout() {
    static const Layout l(R"(( 1X "C" 1X I9 F10.4 ))");
    return l;
}

// The conductivity of one segment's elements, in the units of the file.
struct SegmentK {
    double k = 0.0;
    double k_final = 0.0;
    float front = 0.0f;
};

// Each value is looked up on its own, so an array that does not hold segment n leaves that field
// at 0. A front of 0 stays below FRONT_LIMIT_MIN and so keeps the general soil depth.
SegmentK segment_values(const InfilState& s, int n) {
    SegmentK v;
    if (n > s.CHAN_SEG_INFIL_COUNT) return v;  // no "R" record for the segment: conductivity 0
    if (s.CHAN_SEG_INFIL_K.holds(n)) v.k = s.CHAN_SEG_INFIL_K(n);
    if (s.CHAN_SEG_INFIL_K_FINAL.holds(n)) v.k_final = s.CHAN_SEG_INFIL_K_FINAL(n);
    if (s.CHAN_SEG_INFIL_FRONT_LIMIT.holds(n)) v.front = s.CHAN_SEG_INFIL_FRONT_LIMIT(n);
    return v;
}

}  // namespace

// Works in two passes: a general soil depth for the whole channel bed, then a walk over the
// segments that sets each element's values. It overwrites INFIL_CHAN_K_INIT, so it has to run
// before read_channel_infiltration_records, whose cell values would otherwise be lost.
Flow channel_bed_infiltration(Model& m) {
    auto& ch = m.channel;
    const auto& s = m.infil;
    auto& chk = m.input.check;
    const long elements = ch.CHAN_ELEMENT_COUNT;
    if (!ch.INFIL_CHAN_K_INIT.holds(elements) || !ch.CHAN_INFIL_FRONT_LIMIT.holds(elements)) return Flow::go_on;

    ch.CHAN_INFIL_FRONT_LIMIT.fill(s.INFIL_SOIL_DEPTH_ALL);
    // Below the porosity limit the saturation difference is scaled by porosity: POROS 0.4, SATF
    // 0.9 and SATI 0.4 give 0.4 * 0.5 = 0.2. From 0.99 on the difference is taken as it is, 0.5
    // here.
    ch.CHAN_INFIL_DEFICIT = s.POROS >= FULL_SATURATION_POROSITY ? s.SATF - s.SATI : s.POROS * (s.SATF - s.SATI);
    chk.step_back(1);
    chk.begin_file(INFIL_FILE);

    if (s.CHAN_SEG_INFIL_COUNT > ch.ICHNSEG) {
        chk.write(extra_segments_layout(), {int_value(s.CHAN_SEG_INFIL_COUNT), int_value(ch.ICHNSEG)});
        // Raised only from INPUT_OK, so a status set earlier is not overwritten by this warning.
        if (m.input.INPUT_STATUS == INPUT_OK) m.input.INPUT_STATUS = INPUT_REVIEW_WARNINGS;
    }

    const bool shared = !(s.CHAN_INFIL_K_ALL < SHARED_K_LIMIT);
    const float a = s.INFIL_K_ADJUST;
    const float magnitude = std::fabs(a);
    // Both bounds are exclusive: a magnitude of exactly 0.01 or exactly 1 selects neither add nor
    // scale, and the conductivities are only converted.
    const bool add = magnitude > ADJUST_MIN && magnitude < 1.0f;
    const bool scale = magnitude > 1.0f;
    const float factor = a > 1.0f ? a : a + 2.0f;
    const double divisor = m.units.metric() ? MM_PER_HR_PER_M_PER_S : IN_PER_HR_PER_FT_PER_S;
    const float divisor_f = static_cast<float>(divisor);

    // Elements are numbered consecutively through the segments: counts of 3 and 2 give the ranges
    // 1 to 3 and 4 to 5. A segment with count 0 gets last = first - 1, so its loop is skipped and
    // first stays put.
    int first = 1;
    for (int n = 1; n <= ch.ICHNSEG; ++n) {
        const SegmentK v = segment_values(s, n);
        const int last = first + ch.CHAN_SEG_ELEMENT_COUNT(n) - 1;
#pragma omp parallel for schedule(static)
        // Iterations may run in parallel because each one writes only the entries of its own
        // element e; v, the factors and the divisors are just read.
        for (int e = first; e <= last; ++e) {
            ch.CHAN_KDECAY_TIME(e) = 0.0;
            double k = shared ? static_cast<double>(s.CHAN_INFIL_K_ALL) : v.k;
            // With the shared conductivity, the final value already stored for the element passes
            // through unadjusted and unconverted, and is written back as it was.
            float k_final = shared ? ch.CHAN_K_FINAL(e) : static_cast<float>(v.k_final);
            // The segment's front depth applies with a shared conductivity too.
            if (v.front > FRONT_LIMIT_MIN) ch.CHAN_INFIL_FRONT_LIMIT(e) = v.front;
            if (add) {
                // The adjustment comes before the division, so a is in the units of the file: 2
                // in/hr with a = 0.5 becomes 2.5 / 43200, about 5.8e-5 ft/s. A segment without a
                // record starts from 0 and ends up with a alone.
                k += static_cast<double>(a);
                if (!shared) k_final += a;
            } else if (scale) {
                k *= static_cast<double>(factor);
                if (!shared) k_final *= factor;
            }
            k /= divisor;
            if (!shared) k_final /= divisor_f;
            ch.INFIL_CHAN_K_INIT(e) = k;
            ch.CHAN_K_FINAL(e) = k_final;
        }
        first = last + 1;
    }
    return Flow::go_on;
}

Flow read_channel_infiltration_records(Model& m) {
    records::RecordFile* in = m.files.file(INFIL_UNIT);
    auto& ch = m.channel;
    if (in == nullptr || ch.INFIL_CHAN_K_INIT.empty()) return Flow::go_on;
    auto& chk = m.input.check;
    chk.CURRENT_DATA_FILE = std::string(INFIL_FILE);
    const double divisor = m.units.metric() ? MM_PER_HR_PER_M_PER_S : IN_PER_HR_PER_FT_PER_S;
    in->rewind();
    for (;;) {
        const long line = in->next_line();
        std::string tag;
        const auto t = read_tag(*in, tag);
        if (t.eof()) break;
        if (!t.ok()) return read_error_in(m, INFIL_FILE, t);
        if (tag != "C") continue;
        // Reading the tag has used up the record, so step back and read it again whole, with tag,
        // cell and conductivity together.
        in->backspace();
        int cell = 0;
        float k = 0.0f;
        if (auto f = required_in(m, INFIL_FILE, in->read({records::text(tag, 1), cell, k}), "a channel C record");
            f != Flow::go_on) {
            return f;
        }
        // Echoed ahead of the cell checks, so rejected records appear in the echo as well.
        echo(m, INFIL_BAC_UNIT, c_echo_layout(), {int_value(cell), Value(k)});
        Flow flow = Flow::go_on;
        if (!cell_in_grid(m, cell, INFIL_FILE, line, CHAN_CODE, flow)) continue;
        const int e = ch.CHAN_ELEMENT_OF_CELL(cell);
        // init_cells sets the element number of cells to 0, hence a value below 1 means no channel
        // there. The lookup itself relies on the grid check just made.
        if (e < 1 || !ch.INFIL_CHAN_K_INIT.holds(e)) {
            record_error(m, INFIL_FILE, line,
                         "CHANNEL INFILTRATION RECORD (C): GRID ELEMENT " + std::to_string(cell) +
                             " CARRIES NO CHANNEL ELEMENT",
                         CHAN_CODE);
            continue;
        }
        // Only the units are converted; INFIL_K_ADJUST is not applied and the final conductivity
        // stays as it is. If a cell occurs twice, the later record wins.
        ch.INFIL_CHAN_K_INIT(e) = static_cast<double>(k) / divisor;
    }
    return Flow::go_on;
}

}  // namespace rivula::input
