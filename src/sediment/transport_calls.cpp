/*
 * Gathers the inputs of a transport call from the model and books its outcome back into the model.
 * The size views hold spans rather than copies, so the arrays behind them must stay alive and
 * unchanged while a call uses them. Booking changes shared run state and depends on the order of
 * the calls, so it belongs in the serial part of a step.
 */
#include "sediment/transport_calls.h"

#include "model/model.h"
#include "sediment/sedtran_report.h"

namespace rivula::sediment {

SedProject sed_project(const Model& m) {
    const SedimentState& s = m.sediment;
    SedProject p;
    p.metric = m.units.metric();
    p.DT = m.clock.DT;
    p.SED_D50 = s.SED_D50;
    p.SED_GRADATION = s.SED_GRADATION;
    p.SED_SPECIFIC_GRAVITY = s.SED_SPECIFIC_GRAVITY;
    p.SED_FALL_VELOCITY = s.SED_FALL_VELOCITY;
    // woo_grain stays unset here; a caller that wants its terms reused fills it in afterwards.
    return p;
}

namespace {

// Size data on the floodplain grid: the distribution and own bed of
// `element`, the shares of the bed the sediment comes from.
SedSizeView grid_sizes(const SedimentState& s, int element, std::span<const float> source_shares) {
    SedSizeView v;
    v.count = s.SED_FRACTION_COUNT;
    v.cumulative = s.OVR_SED_SIZE_DIST.row(element);
    v.diameter = s.SED_FRACTION_DIAMETER;
    v.share = source_shares;
    v.share_toffaleti = s.OVR_SED_PERCENT_FINER.row(element);
    v.fall_velocity = s.SED_FRACTION_FALL_VELOCITY;
    return v;
}

}  // namespace

SedSizeView floodplain_sizes(const SedimentState& s, int element, int upwind) {
    // Only the limiting shares come from the upwind element; the distribution and the Toffaleti
    // shares stay those of `element`.
    return grid_sizes(s, element, s.OVR_SED_PERCENT_FINER.row(upwind));
}

SedSizeView channel_sizes(const SedimentState& s, int size_element, int work_element) {
    SedSizeView v;
    v.count = s.SED_FRACTION_COUNT;
    v.cumulative = s.CHAN_SED_PERCENT_FINER.row(size_element);
    v.diameter = s.CHAN_SED_DIAMETER.row(size_element);
    v.share = v.cumulative;
    v.share_toffaleti = v.cumulative;
    v.fall_velocity = s.CHAN_SED_FALL_VELOCITY.row(size_element);
    // The one span taken from the working element: the grain sizes may describe another channel
    // element than the one whose exchange layer limits the load.
    v.exchange_volume = s.CHAN_SED_EXCH_FRACTION_VOLUME.row(work_element);
    return v;
}

SedSizeView street_sizes(const SedimentState& s, int element, int street_element) {
    return grid_sizes(s, element, s.STR_SED_PERCENT_FINER.row(street_element));
}

void book_transport_call(Model& m, int element, int report_call_element, const SedResult& r) {
    book_transport_call(m, element, report_call_element, m.sediment.SED_EQUATION, r);
}

void book_transport_call(Model& m, int element, int report_call_element, int equation, const SedResult& r) {
    SedimentState& s = m.sediment;
    // Several results of one parallel batch may carry woo_capped; testing the count again here
    // lets only the first one booked count. An excess under another equation also raises the
    // count, but writes no line.
    if (r.woo_capped && s.SED_WOO_WARNING_COUNT <= 0) {
        s.SED_WOO_WARNING_COUNT += 1;
        if (equation == EQ_MPM_WOO) {
            m.input.check.write(woo_warning_layout(), {records::Value(m.clock.TIME),
                                                       records::Value(static_cast<long long>(element)),
                                                       records::Value(r.woo_cv), records::Value(r.woo_cv_max)});
        }
    }
    // Each call booked at the report element overwrites all eleven values, so the last one booked
    // stays.
    if (element != report_call_element) return;
    const auto& t = r.totals;
    s.SED_CAP_ZELLER_FULLERTON = t[0];
    s.SED_CAP_YANG = t[1];
    s.SED_CAP_ENGLUND_HANSEN = t[2];
    s.SED_CAP_ACKERS_WHITE = t[3];
    s.SED_CAP_LAURSEN = t[4];
    s.SED_CAP_TOFFALETI = t[5];
    s.SED_CAP_MPM_WOO = t[6];
    s.SED_CAP_MPM_SMART = t[7];
    s.SED_CAP_KARIM_KENNEDY = t[8];
    s.SED_CAP_PARKER_KLINGEMAN_MCLEAN = t[9];
    s.SED_CAP_VAN_RIJN = t[10];
}

}  // namespace rivula::sediment
