// The size-fraction set-up of a sediment run, after the records of "SED.DAT":
// the heading of "SEDTRAN.OUT"; without size fractions the channel elements'
// Woo parameter; with size fractions the fractions of every size group, the
// bed of every grid element (and its street element), of every channel
// element by the size group of its segment, and of every supply record.
//
// A group's rows become fractions in one of two forms, chosen by its first
// size: below 0.064 mm the rows bound the fractions (one fraction fewer than
// rows, diameters the geometric means of two rows); from 0.064 mm on each row
// is the upper bound of its fraction (the first fraction reaching down to
// 0.0625 mm). The last share closes the sum to 1. All groups and supply
// records must give the same fractions, which the checks here hold them to.
#include <algorithm>
#include <cmath>
#include <string>

#include "input/record_checks.h"
#include "input/sed_file.h"
#include "output/sediment_reports.h"
#include "sediment/fallvel.h"
#include "sediment/sedtran_report.h"

namespace rivula::input {

namespace {

using records::Layout;
using records::Value;

using output::SEDTRAN_UNIT;
constexpr float BOUNDED_FORM_BELOW_MM = 0.064f;
constexpr float FINEST_BOUND_MM = 0.0625f;
constexpr float LAYER_DEPTH_MIN = 0.01f;
constexpr float COARSE_FRACTION = 0.9f;       // the exchange layer is sized by the D90 of the bed
constexpr float EXCHANGE_FT_PER_MM = 0.00984f;  // three grain diameters, ft per mm of diameter
constexpr float EXCHANGE_M_PER_MM = 0.003f;     // three grain diameters, m per mm of diameter

const Layout& isedn_error() {
    static const Layout l(
        R"(( / 2X "ISEDN VARIABLE MUST EQUAL ONE OF THE SEDIMENT SIZE FRACTION GROUPS IN SED.DAT THAT IS ASSOCIATED )"
        R"(WITH A SEDIMENT TRANSPORT EQUATION.  DO NOT ASSIGN ISEDN TO A SEDIMENT TRANSPORT EQUATION NUMBER." ))");
    return l;
}

Flow group_error(Model& m, long line, const std::string& what) {
    return record_error(m, SED_FILE, line, what, SED_CODE, Severity::stop_at_once);
}

// The heading of the transport-capacity report.
void write_report_heading(Model& m) {
    const int element = m.sediment.SED_REPORT_ELEMENT;
    if (element <= 0) return;
    if (auto* f = m.files.file(SEDTRAN_UNIT)) f->write(sediment::sedtran_header(element));
}

// Every group must have rows and give the fractions of the first group;
// `valid` says whether they do.
Flow check_groups(Model& m, const SedReading& r, std::vector<SedFractions>& formed, bool& valid) {
    valid = false;
    if (r.groups.empty()) {
        return group_error(m, 0,
                           "SIZE FRACTIONS ARE ON (C RECORD) BUT NO SIZE GROUP IS GIVEN (Z RECORD WITH ITS P RECORDS)");
    }
    formed.clear();
    for (const SedRows& g : r.groups) {
        formed.push_back(form_fractions(g.size, g.finer));
        const SedFractions& f = formed.back();
        if (f.count < 1) {
            return group_error(m, g.line,
                               "THE SIZE GROUP NEEDS " + std::string(f.bounded ? "TWO P RECORDS" : "A P RECORD") +
                                   " (SIZES BELOW 0.064 MM BOUND THE FRACTIONS)");
        }
        const SedRows& first = r.groups.front();
        if (g.size.size() != first.size.size() || f.bounded != formed.front().bounded) {
            return group_error(m, g.line,
                               "EVERY SIZE GROUP MUST HAVE AS MANY P RECORDS AS THE FIRST (" +
                                   std::to_string(first.size.size()) +
                                   ") AND THE SAME FIRST-SIZE FORM (BELOW OR FROM 0.064 MM)");
        }
    }
    valid = true;
    return Flow::go_on;
}

void fill_groups(Model& m, const SedReading& r, const std::vector<SedFractions>& formed) {
    SedimentState& sed = m.sediment;
    const std::size_t groups = r.groups.size();
    sed.SED_GROUP_COUNT = static_cast<int>(groups);
    sed.SED_FRACTION_COUNT = formed.front().count;
    sed.SED_GROUP_EQUATION.assign(groups, 0);
    sed.SED_GROUP_LAYER_DEPTH.assign(groups, 0.0f);
    sed.SED_GROUP_COEF.assign(groups, 0.0f);
    sed.SED_GROUP_SIZE.assign(groups, SED_FRACTION_SLOTS, 0.0f);
    sed.SED_GROUP_PERCENT_FINER.assign(groups, SED_FRACTION_SLOTS, 0.0f);
    sed.SED_GROUP_FRACTION.assign(groups, SED_FRACTION_SLOTS, 0.0f);
    for (std::size_t g = 0; g < groups; ++g) {
        const long k = static_cast<long>(g) + 1;
        sed.SED_GROUP_EQUATION(k) = r.group_equation[g];
        sed.SED_GROUP_LAYER_DEPTH(k) = r.group_depth[g];
        sed.SED_GROUP_COEF(k) = r.group_coef[g];
        for (std::size_t i = 0; i < r.groups[g].size.size(); ++i) {
            sed.SED_GROUP_SIZE(k, static_cast<long>(i) + 1) = r.groups[g].size[i];
            sed.SED_GROUP_PERCENT_FINER(k, static_cast<long>(i) + 1) = r.groups[g].finer[i];
        }
        for (int i = 0; i < formed[g].count; ++i) sed.SED_GROUP_FRACTION(k, i + 1) = formed[g].share[i];
    }
    // The groups share one set of fractions (the last group's diameters).
    const SedFractions& last = formed.back();
    sed.SED_FRACTION_DIAMETER.fill(0.0f);
    sed.SED_FRACTION_FALL_VELOCITY.fill(0.0f);
    for (int i = 0; i < last.count; ++i) {
        sed.SED_FRACTION_DIAMETER[i] = last.diameter[i];
        sed.SED_FRACTION_FALL_VELOCITY[i] = sediment::FALLVEL(last.diameter[i]);
    }
}

// The size group of every grid element (1 unless a G record names another).
Flow assign_cell_groups(Model& m, const SedReading& r) {
    SedimentState& sed = m.sediment;
    for (const SedCellGroup& g : r.cell_groups) {
        if (g.group < 1 || g.group > sed.SED_GROUP_COUNT) {
            const Flow f = group_error(m, g.line,
                                       "SIZE GROUP " + std::to_string(g.group) + " OF GRID ELEMENT " +
                                           std::to_string(g.cell) + " IS NONE OF THE " +
                                           std::to_string(sed.SED_GROUP_COUNT) + " SIZE GROUPS (Z RECORDS)");
            if (f != Flow::go_on) return f;
            continue;
        }
        sed.SED_CELL_GROUP(g.cell) = g.group;
    }
    return Flow::go_on;
}

// The bed of every grid element, and of its street element, from its group.
void setup_cells(Model& m) {
    SedimentState& sed = m.sediment;
    const std::size_t cells = static_cast<std::size_t>(m.grid.GRID_ELEMENT_COUNT);
    const int n = sed.SED_FRACTION_COUNT;
    sed.OVR_SED_EXCH_FRACTION_VOLUME.assign(cells, SED_FRACTION_SLOTS, 0.0);
    sed.OVR_SED_PERCENT_FINER.assign(cells, SED_FRACTION_SLOTS, 0.0f);
    sed.OVR_SED_PERCENT_FINER_INIT.assign(cells, SED_FRACTION_SLOTS, 0.0f);
    sed.OVR_SED_VOL_FRAC_CUM.assign(cells, SED_FRACTION_SLOTS, 0.0);
    sed.OVR_SED_SIZE_DIST.assign(cells, SED_FRACTION_SLOTS, 0.0f);
    sed.OVR_SED_NET_Q_FRACTION.assign(cells, 0.0);
    sed.OVR_SED_FRACTION_Q.assign(cells, 8, static_cast<std::size_t>(n), 0.0);
    const bool streets = m.control.STREET_SWITCH == 1 && !m.street.STR_ELEMENT_OF_CELL.empty();
    if (streets) {
        const std::size_t s = static_cast<std::size_t>(std::max(m.street.STREET_ELEMENT_COUNT, 0));
        sed.STR_SED_EXCH_VOLUME.assign(s, 0.0f);
        sed.STR_SED_EXCH_FRACTION_VOLUME.assign(s, SED_FRACTION_SLOTS, 0.0);
        sed.STR_SED_FRACTION_VOLUME.assign(s, SED_FRACTION_SLOTS, 0.0);
        sed.STR_SED_PERCENT_FINER.assign(s, SED_FRACTION_SLOTS, 0.0f);
        sed.STR_SED_FRACTION_Q.assign(s, 8, SED_FRACTION_SLOTS, 0.0f);
    }
    const float default_depth = m.units.metric() ? LAYER_DEPTH_METRIC : LAYER_DEPTH_ENGLISH;
    const long count = m.grid.GRID_ELEMENT_COUNT;
#pragma omp parallel for schedule(static)
    for (long c = 1; c <= count; ++c) {
        const int g = sed.SED_CELL_GROUP(c);
        float depth = sed.SED_GROUP_LAYER_DEPTH(g);
        if (depth < LAYER_DEPTH_MIN) depth = default_depth;
        sed.OVR_SED_LAYER_DEPTH(c) = depth;
        for (int i = 1; i <= n; ++i) {
            sed.OVR_SED_PERCENT_FINER(c, i) = sed.SED_GROUP_FRACTION(g, i);
            sed.OVR_SED_PERCENT_FINER_INIT(c, i) = sed.SED_GROUP_FRACTION(g, i);
            sed.OVR_SED_SIZE_DIST(c, i) = sed.SED_GROUP_PERCENT_FINER(g, i);
        }
    }
}

// The coarse size of a channel bed: where its cumulative shares reach 90 %.
float coarse_size(const SedFractions& f) {
    float c = f.share[0];
    float p = 0.0f;
    for (int k = 1; k < f.count; ++k) {
        c += f.share[k];
        if (c >= COARSE_FRACTION) {
            const float t = (COARSE_FRACTION - p) / (c - p);
            const float lo = f.diameter[k - 1];
            const float hi = f.diameter[k];
            return std::sqrt((1.0f - std::pow(t, 0.2f)) * lo * lo + t * t * hi * hi);
        }
        p = c;
    }
    return 0.0f;
}

void setup_channel_element(Model& m, int e, int g, const SedFractions& f) {
    SedimentState& sed = m.sediment;
    const ChannelState& ch = m.channel;
    const double length = ch.CHAN_LENGTH.holds(e) ? ch.CHAN_LENGTH(e) : 0.0;
    const double width = ch.CHAN_WIDTH.holds(e) ? ch.CHAN_WIDTH(e) : 0.0;
    const double depth = sed.SED_GROUP_LAYER_DEPTH(g);
    const int n = sed.SED_FRACTION_COUNT;
    for (int i = 1; i <= n; ++i) {
        const float share = f.share[i - 1];
        sed.CHAN_SED_PERCENT_FINER(e, i) = share;
        sed.CHAN_SED_PERCENT_FINER_INIT(e, i) = share;
        sed.CHAN_SED_DIAMETER(e, i) = f.diameter[i - 1];
        const double volume = length * width * depth * share;
        sed.CHAN_SED_BED_FRACTION_VOLUME(e, i) = static_cast<float>(volume);
        sed.CHAN_SED_BED_VOLUME(e) += static_cast<double>(static_cast<float>(volume));
        sed.CHAN_SED_FALL_VELOCITY(e, i) = sediment::FALLVEL(f.diameter[i - 1]);
    }
    sed.CHAN_SED_COEF(e) = sed.SED_GROUP_COEF(g);
    sed.CHAN_ISEDN(e) = sed.SED_GROUP_EQUATION(g);
    sed.SED_CHAN_BED_VOLUME += static_cast<float>(sed.CHAN_SED_BED_VOLUME(e));
    const float thickness = coarse_size(f) * (m.units.metric() ? EXCHANGE_M_PER_MM : EXCHANGE_FT_PER_MM);
    sed.CHAN_SED_EXCH_THICKNESS(e) = thickness;
    sed.CHAN_SED_EXCH_VOLUME(e) = static_cast<float>(length * width * thickness);
    sed.CHAN_SED_EXCH_VOLUME_INIT(e) = sed.CHAN_SED_EXCH_VOLUME(e);
    for (int i = 1; i <= n; ++i) {
        const double v = length * width * thickness * f.share[i - 1];
        sed.CHAN_SED_EXCH_FRACTION_VOLUME(e, i) = v;
        sed.CHAN_SED_EXCH_FRACTION_VOLUME_INIT(e, i) = v;
        sed.CHAN_SED_EXCH_PERCENT(e, i) = f.share[i - 1];
    }
    if (sed.CHAN_RIGID_BED.holds(e) && sed.CHAN_RIGID_BED(e) == 1) {
        // A rigid bed keeps no exchange layer; its bed volume stays in the total.
        sed.CHAN_SED_BED_VOLUME(e) = 0.0;
        sed.CHAN_SED_EXCH_THICKNESS(e) = 0.0f;
        sed.CHAN_SED_EXCH_VOLUME(e) = 0.0f;
        sed.CHAN_SED_EXCH_VOLUME_INIT(e) = 0.0f;
        for (int i = 1; i <= n; ++i) {
            sed.CHAN_SED_BED_FRACTION_VOLUME(e, i) = 0.0f;
            sed.CHAN_SED_PERCENT_FINER(e, i) = 0.0f;
            sed.CHAN_SED_PERCENT_FINER_INIT(e, i) = 0.0f;
            sed.CHAN_SED_EXCH_FRACTION_VOLUME(e, i) = 0.0;
            sed.CHAN_SED_EXCH_PERCENT(e, i) = 0.0f;
        }
    }
}

// The bed of every channel element from the size group of its segment.
Flow setup_channels(Model& m, const std::vector<SedFractions>& formed) {
    SedimentState& sed = m.sediment;
    const ChannelState& ch = m.channel;
    const std::size_t elements = static_cast<std::size_t>(ch.CHAN_ELEMENT_COUNT);
    sed.SED_CHAN_BED_VOLUME = 0.0f;
    sed.CHAN_SED_BED_FRACTION_VOLUME.assign(elements, SED_FRACTION_SLOTS, 0.0f);
    sed.CHAN_SED_DIAMETER.assign(elements, SED_FRACTION_SLOTS, 0.0f);
    sed.CHAN_SED_PERCENT_FINER.assign(elements, SED_FRACTION_SLOTS, 0.0f);
    sed.CHAN_SED_PERCENT_FINER_INIT.assign(elements, SED_FRACTION_SLOTS, 0.0f);
    sed.CHAN_SED_FALL_VELOCITY.assign(elements, SED_FRACTION_SLOTS, 0.0f);
    sed.CHAN_SED_FRACTION_VOLUME.assign(elements, SED_FRACTION_SLOTS, 0.0);
    sed.CHAN_SED_BED_VOLUME.assign(elements, 0.0);
    sed.CHAN_SED_FRACTION_Q.assign(elements, 8, SED_FRACTION_SLOTS, 0.0);
    sed.CHAN_SED_EXCH_FRACTION_VOLUME.assign(elements, SED_FRACTION_SLOTS, 0.0);
    sed.CHAN_SED_EXCH_FRACTION_VOLUME_INIT.assign(elements, SED_FRACTION_SLOTS, 0.0);
    sed.CHAN_SED_EXCH_PERCENT.assign(elements, SED_FRACTION_SLOTS, 0.0f);
    sed.CHAN_SED_EXCH_THICKNESS.assign(elements, 0.0f);
    sed.CHAN_SED_EXCH_VOLUME.assign(elements, 0.0f);
    sed.CHAN_SED_EXCH_VOLUME_INIT.assign(elements, 0.0f);
    sed.CHAN_SED_FRACTION_BLOCKED.assign(elements, SED_FRACTION_SLOTS, 0);
    if (sed.SED_RIGID_COUNT == 0) sed.SED_CELL_BED_STATE.fill(0);

    int e = 0;  // last element of the segments before
    for (int s = 1; s <= ch.ICHNSEG && ch.CHAN_SEG_ELEMENT_COUNT.holds(s); ++s) {
        const int count = ch.CHAN_SEG_ELEMENT_COUNT(s);
        const int g = ch.ISEDN.holds(s) ? ch.ISEDN(s) : 0;
        const int first = e + 1;
        e += std::max(count, 0);
        if (g == 0) continue;
        if (g < 1 || g > sed.SED_GROUP_COUNT) {
            // The segment's elements keep a cleared bed.
            const Flow f = m.input.check.error(
                Severity::stop_after_checks, isedn_error(), {},
                DebugNote{1, SED_CODE,
                          "General Error. ISEDN variable must equal one of the sediment size fraction groups in SED.DAT "
                          "that is associated with a sediment transport equation.  Do not assign ISEDN to a sediment "
                          "transport equation number",
                          true});
            if (f != Flow::go_on) return f;
            continue;
        }
        for (int k = first; k <= e && k <= ch.CHAN_ELEMENT_COUNT; ++k)
            setup_channel_element(m, k, g, formed[static_cast<std::size_t>(g - 1)]);
    }
    return Flow::go_on;
}

// The fractions of every supply record; each must give the groups' fractions.
Flow setup_supplies(Model& m, const SedReading& r) {
    SedimentState& sed = m.sediment;
    const std::size_t count = r.supplies.size();
    const int n = sed.SED_FRACTION_COUNT;
    sed.SED_SUPPLY_SIZE.assign(count, SED_FRACTION_SLOTS, 0.0f);
    sed.SED_SUPPLY_FINER.assign(count, SED_FRACTION_SLOTS, 0.0f);
    sed.SED_SUPPLY_DIAMETER.assign(count, SED_FRACTION_SLOTS, 0.0f);
    sed.SED_SUPPLY_PERCENT_FINER.assign(count, SED_FRACTION_SLOTS, 0.0f);
    for (std::size_t j = 0; j < count; ++j) {
        const SedRows& rows = r.supplies[j];
        const long k = static_cast<long>(j) + 1;
        for (std::size_t i = 0; i < rows.size.size(); ++i) {
            sed.SED_SUPPLY_SIZE(k, static_cast<long>(i) + 1) = rows.size[i];
            sed.SED_SUPPLY_FINER(k, static_cast<long>(i) + 1) = rows.finer[i];
        }
        const SedFractions f = form_fractions(rows.size, rows.finer);
        if (f.count != n) {
            const Flow e = group_error(m, rows.line,
                                       "THE SUPPLY RECORD'S N RECORDS GIVE " + std::to_string(f.count) +
                                           " SIZE FRACTIONS; THE SIZE GROUPS GIVE " + std::to_string(n) +
                                           " (GIVE THE SAME SIZES AS THE P RECORDS)");
            if (e != Flow::go_on) return e;
            continue;
        }
        for (int i = 1; i <= n; ++i) {
            sed.SED_SUPPLY_PERCENT_FINER(k, i) = f.share[i - 1];
            sed.SED_SUPPLY_DIAMETER(k, i) = f.diameter[i - 1];
        }
    }
    return Flow::go_on;
}

}  // namespace

SedFractions form_fractions(const std::vector<float>& size, const std::vector<float>& finer) {
    SedFractions f;
    const int rows = static_cast<int>(std::min(size.size(), finer.size()));
    if (rows == 0) return f;
    f.bounded = size[0] < BOUNDED_FORM_BELOW_MM;
    if (f.bounded) {
        f.count = rows - 1;
        for (int i = 0; i < f.count; ++i) {
            f.share[i] = finer[i + 1] - finer[i];
            f.diameter[i] = std::sqrt(size[i] * size[i + 1]);
        }
    } else {
        f.count = rows;
        f.share[0] = finer[0];
        f.diameter[0] = std::sqrt(FINEST_BOUND_MM * size[0]);
        for (int i = 1; i < rows; ++i) {
            f.share[i] = finer[i] - finer[i - 1];
            f.diameter[i] = std::sqrt(size[i - 1] * size[i]);
        }
    }
    // The last share takes what the rows leave, so that the shares add up to
    // 1; a single upper-bound fraction keeps its own share.
    if (f.count >= 1 && (f.bounded || f.count >= 2)) {
        float sum = 0.0f;
        for (int i = 0; i < f.count; ++i) sum += f.share[i];
        f.share[f.count - 1] += 1.0f - sum;
    }
    return f;
}

Flow setup_size_fractions(Model& m, const SedReading& r) {
    SedimentState& sed = m.sediment;
    write_report_heading(m);
    const bool channels = m.channel.CHAN_ELEMENT_COUNT > 0;
    if (sed.SED_SIZE_FRACTION_SWITCH != 1) {
        if (channels) {
            sed.SED_CHAN_BED_VOLUME = 0.0f;
            if (sed.SED_SIZE_FRACTION_SWITCH == 0) sed.CHAN_SED_COEF.fill(sed.OVR_SED_COEF);
        }
        return Flow::go_on;
    }
    std::vector<SedFractions> formed;
    bool valid = false;
    if (const Flow f = check_groups(m, r, formed, valid); f != Flow::go_on || !valid) return f;
    fill_groups(m, r, formed);
    if (const Flow f = assign_cell_groups(m, r); f != Flow::go_on) return f;
    setup_cells(m);
    if (channels) {
        if (const Flow f = setup_channels(m, formed); f != Flow::go_on) return f;
    }
    return setup_supplies(m, r);
}

}  // namespace rivula::input
