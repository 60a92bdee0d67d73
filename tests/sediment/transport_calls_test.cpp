// The size data a call hands to SEDTRAN and the run state a call leaves.
#include <gtest/gtest.h>

#include <memory>

#include "model/model.h"
#include "sediment/transport_calls.h"

namespace rivula::sediment {
namespace {

TEST(TransportCalls, FloodplainCallsTakeTheUpwindBedShares) {
    SedimentState s;
    s.SED_FRACTION_COUNT = 2;
    s.OVR_SED_SIZE_DIST.assign(3, SED_FRACTION_SLOTS, 0.0f);
    s.OVR_SED_PERCENT_FINER.assign(3, SED_FRACTION_SLOTS, 0.0f);
    s.OVR_SED_SIZE_DIST(2, 1) = 0.4f;
    s.OVR_SED_PERCENT_FINER(2, 1) = 0.25f;  // the element's own bed
    s.OVR_SED_PERCENT_FINER(3, 1) = 0.75f;  // the upwind bed
    s.SED_FRACTION_DIAMETER[1] = 1.5f;
    const SedSizeView v = floodplain_sizes(s, 2, 3);
    EXPECT_EQ(v.count, 2);
    EXPECT_EQ(v.cumulative[0], 0.4f);
    EXPECT_EQ(v.share[0], 0.75f);
    EXPECT_EQ(v.share_toffaleti[0], 0.25f);
    EXPECT_EQ(v.diameter[1], 1.5f);
    EXPECT_TRUE(v.exchange_volume.empty());
}

TEST(TransportCalls, TheFirstCappedWooExcessIsCountedAndReportedOnce) {
    auto m = std::make_unique<Model>();
    m->sediment.SED_EQUATION = EQ_MPM_WOO;
    m->clock.TIME = 2.25;
    SedResult r;
    r.woo_capped = true;
    r.woo_cv = 0.5;
    r.woo_cv_max = 0.256427;
    r.totals[6] = 9.5f;
    book_transport_call(*m, 17, 17, r);
    book_transport_call(*m, 18, 17, r);  // a later excess: no second count
    EXPECT_EQ(m->sediment.SED_WOO_WARNING_COUNT, 1);
    EXPECT_EQ(m->sediment.SED_CAP_MPM_WOO, 9.5f);  // element 17 is the report element
}

}  // namespace
}  // namespace rivula::sediment
