// Channel sediment records of the restart snapshot.
#include "sediment/channel_sediment_snapshot.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "common/table.h"
#include "common/table_sizing.h"
#include "model/model.h"
#include "sediment/channel_sediment.h"

namespace rivula::sediment {

namespace {

// Values of CHAN_SHAPE. A filled channel is given shape 0 when its state is restored.
constexpr int SNAPSHOT_NATURAL_SHAPE = 3;
constexpr int SNAPSHOT_TRAPEZOID_SHAPE = 2;
constexpr int SNAPSHOT_POWER_SHAPE = 1;
// Bank-full depth of a filled channel (ft, m).
constexpr float SNAPSHOT_FILLED_DEPTH_FT = 0.5f, SNAPSHOT_FILLED_DEPTH_M = 0.15f;

// Each snapshot function here starts from this test. The run that reads a snapshot must get the
// same answer as the one that wrote it, or the records no longer line up.
bool channel_sediment_snapshot(const Model& m) {
    return m.control.ISED == 1 && m.control.ICHANNEL == 1 && m.channel.CHAN_ELEMENT_COUNT > 0;
}

// Decides whether fraction records exist at all. The exchange table must already have a row for
// every channel element, as the record functions do not enlarge it.
bool size_fraction_records(const Model& m) {
    const SedimentState& s = m.sediment;
    return s.SED_SIZE_FRACTION_SWITCH == 1 && s.SED_FRACTION_COUNT >= 1 &&
           s.CHAN_SED_EXCH_FRACTION_VOLUME.rows() >= static_cast<std::size_t>(m.channel.CHAN_ELEMENT_COUNT);
}

}  // namespace

bool snapshot_has_xsec_sediment_file(const Model& m) { return channel_sediment_snapshot(m); }

// A run without channel sediment has nothing to exchange and returns true; false means that a
// record failed.
bool snapshot_channel_bed_volume_records(Model& m, SnapshotRecords& io) {
    if (!channel_sediment_snapshot(m)) return true;
    // Kept in single precision, carried as a double.
    double bed = m.sediment.SED_CHAN_BED_VOLUME;
    // record() receives addresses, so one call can serve both to write the value and to read it
    // back.
    if (!io.record(0, "the channel bed volume", {&bed})) return false;
    m.sediment.SED_CHAN_BED_VOLUME = static_cast<float>(bed);
    return true;
}

// The order of calls is the order of the records. Each element has its account, then, with size
// fractions, its exchange layer and two records per fraction: 2 elements with 3 fractions make 2 x
// (1 + 1 + 3 x 2) = 16 records.
bool snapshot_channel_sediment_records(Model& m, SnapshotRecords& io) {
    if (!channel_sediment_snapshot(m)) return true;
    ChannelState& ch = m.channel;
    SedimentState& s = m.sediment;
    // A continued run checks its snapshot against the project right after the
    // reader, before the run's start sizes the bed-change tables: the records
    // need their places then too (the start clears them again).
    const std::size_t elements = count_of(ch.CHAN_ELEMENT_COUNT);
    ensure_at_least(s.CHAN_FILLED, elements);
    ensure_at_least(s.CHAN_OVERFILL_DEPTH, elements);
    ensure_at_least(s.CHAN_RIGID_BED, elements);
    for (Table<double>* t : {&ch.CHAN_SED_VOLUME, &ch.CHAN_SED_MAX_SCOUR, &ch.CHAN_SED_MAX_DEPOSIT, &ch.CHAN_SED_BED_CHANGE}) {
        ensure_at_least(*t, elements);
    }
    const bool fractions = size_fraction_records(m);
    const int n = std::min(s.SED_FRACTION_COUNT, SED_FRACTION_SLOTS);
    for (int e = 1; e <= ch.CHAN_ELEMENT_COUNT; ++e) {
        // The flags pass through fixed-width locals, so they must be copied back after the record;
        // otherwise a flag that was read would be lost.
        std::int32_t filled = s.CHAN_FILLED(e);
        std::int32_t rigid = s.CHAN_RIGID_BED(e);
        if (!io.record(e, "the channel sediment account",
                       {&ch.CHAN_SED_VOLUME(e), &filled, &s.CHAN_OVERFILL_DEPTH(e), &ch.CHAN_SED_MAX_SCOUR(e),
                        &ch.CHAN_SED_MAX_DEPOSIT(e), &ch.CHAN_SED_BED_CHANGE(e), &rigid})) {
            // A failure stops at once, leaving the elements before this one already updated and
            // the later ones untouched.
            return false;
        }
        s.CHAN_FILLED(e) = filled;
        s.CHAN_RIGID_BED(e) = rigid;
        if (!fractions) continue;
        if (!io.record(e, "the channel exchange layer", {&s.CHAN_SED_EXCH_VOLUME(e), &s.CHAN_SED_EXCH_VOLUME_INIT(e)})) {
            return false;
        }
        for (int k = 1; k <= n; ++k) {
            std::int32_t blocked = s.CHAN_SED_FRACTION_BLOCKED(e, k);
            if (!io.record(e, "the channel bed fraction",
                           {&s.CHAN_SED_BED_FRACTION_VOLUME(e, k), &s.CHAN_SED_PERCENT_FINER(e, k),
                            &s.CHAN_SED_FRACTION_VOLUME(e, k)}) ||
                !io.record(e, "the channel exchange fraction",
                           {&s.CHAN_SED_EXCH_FRACTION_VOLUME(e, k), &s.CHAN_SED_EXCH_FRACTION_VOLUME_INIT(e, k),
                            &blocked})) {
                return false;
            }
            s.CHAN_SED_FRACTION_BLOCKED(e, k) = blocked;
        }
    }
    return true;
}

bool snapshot_xsec_sediment_records(Model& m, SnapshotRecords& io) {
    if (!channel_sediment_snapshot(m)) return true;
    ChannelState& ch = m.channel;
    for (int e = 1; e <= ch.CHAN_ELEMENT_COUNT; ++e) {
        if (ch.CHAN_SHAPE(e) != SNAPSHOT_NATURAL_SHAPE || !ch.CHAN_XSEC_NUMBER.holds(e)) continue;
        const int s = ch.CHAN_XSEC_NUMBER(e);
        if (!ch.XSEC_POINT_COUNT.holds(s)) continue;
        // The number of points is not recorded, so it must already be known when the points are
        // read. A section used by several elements is recorded once for each of them.
        for (int j = 1; j <= ch.XSEC_POINT_COUNT(s); ++j) {
            if (!io.record(e, "a natural section point", {&ch.XSEC_STATION(s, j), &ch.XSEC_ELEV(s, j)})) return false;
        }
    }
    return true;
}

// Rebuilds what the records do not hold, so it must run after they have been read. For channels
// that are not natural sections, CHAN_BED_ELEV is an input here and must be restored already.
void channel_sediment_restored(Model& m) {
    if (!channel_sediment_snapshot(m)) return;
    ChannelState& ch = m.channel;
    SedimentState& s = m.sediment;
    const float filled_depth = m.units.metric() ? SNAPSHOT_FILLED_DEPTH_M : SNAPSHOT_FILLED_DEPTH_FT;
    for (int e = 1; e <= ch.CHAN_ELEMENT_COUNT; ++e) {
        const int shape = ch.CHAN_SHAPE(e);
        if (shape == SNAPSHOT_NATURAL_SHAPE) {
            // The section's thalweg and depth table from its restored points.
            const int sec = ch.CHAN_XSEC_NUMBER(e);
            if (!ch.XSEC_POINT_COUNT.holds(sec)) continue;
            // The thalweg is the lowest point: elevations 12, 9.5 and 11 give 9.5.
            float low = ch.XSEC_ELEV(sec, 1);
            for (int j = 2; j <= ch.XSEC_POINT_COUNT(sec); ++j) low = std::min(low, ch.XSEC_ELEV(sec, j));
            ch.XSEC_SECTION_THALWEG_ELEV(sec) = low;
            ch.CHAN_BED_ELEV(e) = low;
            XSECRATING(m, sec, static_cast<double>(low), e);
            // Taken after XSECRATING has rebuilt the depth table for the restored points.
            ch.CHAN_BANKFULL_VOLUME(e) = static_cast<double>(ch.CHAN_LENGTH(e)) * ch.XSEC_BANKFULL_AREA(e);
            continue;
        }
        if (s.CHAN_FILLED.holds(e) && s.CHAN_FILLED(e) == 1) {
            // A filled channel is the shallow rectangle of its top width.
            if (shape == SNAPSHOT_TRAPEZOID_SHAPE) {
                // Here the two area fields act as side slopes: a bottom width of 10 with slopes 2
                // and 1 and an original depth of 4 gives 10 + 3 x 4 = 22. The original depth is
                // used because the present one no longer describes the unfilled section.
                ch.CHAN_WIDTH(e) = ch.CHAN_WIDTH(e) + (ch.CHAN_AREA_COEF(e) + ch.CHAN_AREA_EXP(e)) * ch.CHAN_BANKFULL_DEPTH_ORIG(e);
            } else if (shape == SNAPSHOT_POWER_SHAPE) {
                const double d = ch.CHAN_BANKFULL_DEPTH_ORIG(e);
                // Top width as a power of the original depth: coefficient 5, exponent 0.5 and
                // depth 4 give 10.
                ch.CHAN_WIDTH(e) = static_cast<float>(ch.CHAN_TW_COEF(e) * std::pow(d, static_cast<double>(ch.CHAN_TW_EXP(e))));
            }
            // Besides marking the rectangle, this keeps a second call from widening the channel
            // again.
            ch.CHAN_SHAPE(e) = 0;
            const float top = ch.CHAN_BED_ELEV_ORIG(e) + ch.CHAN_BANKFULL_DEPTH_ORIG(e);
            // Bed raised above the old bank top reduces the depth. In feet, with an original bed
            // of 100 and depth of 5, the top is 105; a bed at 105.2 leaves 0.5 - 0.2 = 0.3.
            ch.CHAN_BANKFULL_DEPTH(e) = static_cast<double>(filled_depth - (ch.CHAN_BED_ELEV(e) - top));
        } else {
            // The bank-full depth follows the restored bed.
            ch.CHAN_BANKFULL_DEPTH(e) =
                static_cast<double>(ch.CHAN_BED_ELEV_ORIG(e) + ch.CHAN_BANKFULL_DEPTH_ORIG(e) - ch.CHAN_BED_ELEV(e));
        }
    }
    if (!size_fraction_records(m)) return;
    const int n = std::min(s.SED_FRACTION_COUNT, SED_FRACTION_SLOTS);
    for (int e = 1; e <= ch.CHAN_ELEMENT_COUNT; ++e) {
        double bed = 0.0;
        // The total bed volume is not among the records, so it is summed from the restored
        // fractions, with the same limit n under which they were recorded.
        for (int k = 1; k <= n; ++k) bed += static_cast<double>(s.CHAN_SED_BED_FRACTION_VOLUME(e, k));
        s.CHAN_SED_BED_VOLUME(e) = bed;
    }
}

}  // namespace rivula::sediment
