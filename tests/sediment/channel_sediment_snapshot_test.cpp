// The channel sediment records of the restart snapshot: written from one
// model and read back into another, every value returns; a filled channel and
// a reshaped natural section are rebuilt from what the records hold.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "common/units.h"
#include "model/model.h"
#include "sediment/channel_sediment.h"
#include "sediment/channel_sediment_snapshot.h"

namespace rivula::sediment {
namespace {

// Keeps the bytes of the records written to it, and gives them back in order.
class ChansnapTape final : public SnapshotRecords {
public:
    bool reading = false;
    std::size_t records = 0;
    bool record(long, std::string_view, std::initializer_list<SnapshotItem> items) override {
        ++records;
        for (const SnapshotItem& item : items) {
            std::visit([this](auto p) { move(p); }, item);
        }
        return true;
    }

private:
    template <class T>
    void move(T* p) {
        if (reading) {
            std::memcpy(p, bytes_.data() + at_, sizeof(T));
            at_ += sizeof(T);
        } else {
            const auto* b = reinterpret_cast<const unsigned char*>(p);
            bytes_.insert(bytes_.end(), b, b + sizeof(T));
        }
    }
    void move(std::span<double> s) {
        for (double& v : s) move(&v);
    }
    std::vector<unsigned char> bytes_;
    std::size_t at_ = 0;
};

// Two channel elements with two size fractions; element 2 natural (section 1, five points).
std::unique_ptr<Model> chansnap_model() {
    auto m = std::make_unique<Model>();
    m->units = make_unit_system(UNITS_ENGLISH);
    m->control.ISED = 1;
    m->control.ICHANNEL = 1;
    SedimentState& s = m->sediment;
    s.SED_SIZE_FRACTION_SWITCH = 1;
    s.SED_FRACTION_COUNT = 2;
    ChannelState& ch = m->channel;
    ch.CHAN_ELEMENT_COUNT = 2;
    ch.CHAN_SHAPE.assign(2, 2);
    ch.CHAN_SHAPE(2) = 3;
    ch.CHAN_WIDTH.assign(2, 10.0f);
    ch.CHAN_LENGTH.assign(2, 100.0f);
    ch.CHAN_AREA_COEF.assign(2, 1.0f);
    ch.CHAN_AREA_EXP.assign(2, 1.0f);
    ch.CHAN_TW_COEF.assign(2, 0.0f);
    ch.CHAN_TW_EXP.assign(2, 0.0f);
    ch.CHAN_BED_ELEV.assign(2, 100.0f);
    ch.CHAN_BED_ELEV_ORIG.assign(2, 100.0f);
    ch.CHAN_BANKFULL_DEPTH_ORIG.assign(2, 2.0f);
    ch.CHAN_BANKFULL_DEPTH.assign(2, 2.0);
    ch.CHAN_BANKFULL_VOLUME.assign(2, 0.0);
    ch.CHAN_XSEC_NUMBER.assign(2, 0);
    ch.CHAN_XSEC_NUMBER(2) = 1;
    ch.XSEC_POINT_COUNT.assign(1, 5);
    ch.XSEC_STATION.assign(1, 300, 0.0f);
    ch.XSEC_ELEV.assign(1, 300, 0.0f);
    ch.XSEC_LEFT_BANK_POINT.assign(1, 1);
    ch.XSEC_RIGHT_BANK_POINT.assign(1, 5);
    ch.XSEC_SECTION_THALWEG_ELEV.assign(1, 0.0f);
    ch.XSEC_TABLE_LEVELS.assign(2, 0);
    for (Table2<double>* t : {&ch.XSEC_TABLE_DEPTH, &ch.XSEC_TABLE_AREA, &ch.XSEC_TABLE_WP, &ch.XSEC_TABLE_TOPWIDTH}) {
        t->assign(2, 501, 0.0);
    }
    ch.XSEC_BANKFULL_AREA.assign(2, 0.0);
    ch.XSEC_BANKFULL_WP.assign(2, 0.0);
    for (Table<double>* t : {&ch.CHAN_SED_VOLUME, &ch.CHAN_SED_MAX_SCOUR, &ch.CHAN_SED_MAX_DEPOSIT, &ch.CHAN_SED_BED_CHANGE}) {
        t->assign(2, 0.0);
    }
    s.CHAN_FILLED.assign(2, 0);
    s.CHAN_OVERFILL_DEPTH.assign(2, 0.0f);
    s.CHAN_RIGID_BED.assign(2, 0);
    s.CHAN_SED_EXCH_VOLUME.assign(2, 0.0f);
    s.CHAN_SED_EXCH_VOLUME_INIT.assign(2, 0.0f);
    s.CHAN_SED_BED_VOLUME.assign(2, 0.0);
    for (Table2<double>* t : {&s.CHAN_SED_FRACTION_VOLUME, &s.CHAN_SED_EXCH_FRACTION_VOLUME,
                              &s.CHAN_SED_EXCH_FRACTION_VOLUME_INIT}) {
        t->assign(2, SED_FRACTION_SLOTS, 0.0);
    }
    s.CHAN_SED_BED_FRACTION_VOLUME.assign(2, SED_FRACTION_SLOTS, 0.0f);
    s.CHAN_SED_PERCENT_FINER.assign(2, SED_FRACTION_SLOTS, 0.0f);
    s.CHAN_SED_FRACTION_BLOCKED.assign(2, SED_FRACTION_SLOTS, 0);
    return m;
}

// The state a run leaves: element 1 a trapezoid filled 0.2 ft above its top
// of bank, element 2 a V section whose thalweg rose from 6 to 6.5.
void chansnap_run_state(Model& m) {
    ChannelState& ch = m.channel;
    SedimentState& s = m.sediment;
    const float st[] = {0.0f, 5.0f, 10.0f, 15.0f, 20.0f};
    const float z[] = {10.0f, 8.0f, 6.5f, 8.0f, 10.0f};
    for (int p = 1; p <= 5; ++p) {
        ch.XSEC_STATION(1, p) = st[p - 1];
        ch.XSEC_ELEV(1, p) = z[p - 1];
    }
    ch.CHAN_BED_ELEV(1) = 102.2f;
    ch.CHAN_SED_VOLUME(1) = 123.5;
    ch.CHAN_SED_VOLUME(2) = -7.25;
    ch.CHAN_SED_MAX_DEPOSIT(1) = 2.2;
    ch.CHAN_SED_MAX_SCOUR(2) = -0.5;
    ch.CHAN_SED_BED_CHANGE(1) = 2.2;
    s.SED_CHAN_BED_VOLUME = 5000.0f;
    s.CHAN_FILLED(1) = 1;
    s.CHAN_OVERFILL_DEPTH(1) = 0.2f;
    s.CHAN_RIGID_BED(2) = 1;
    s.CHAN_SED_EXCH_VOLUME(1) = 40.0f;
    s.CHAN_SED_EXCH_VOLUME_INIT(1) = 60.0f;
    s.CHAN_SED_BED_FRACTION_VOLUME(1, 1) = 250.0f;
    s.CHAN_SED_BED_FRACTION_VOLUME(1, 2) = 350.0f;
    s.CHAN_SED_PERCENT_FINER(1, 2) = 0.5833f;
    s.CHAN_SED_FRACTION_VOLUME(2, 1) = -1.5;
    s.CHAN_SED_EXCH_FRACTION_VOLUME(1, 2) = 25.0;
    s.CHAN_SED_EXCH_FRACTION_VOLUME_INIT(2, 1) = 30.0;
    s.CHAN_SED_FRACTION_BLOCKED(2, 2) = 1;
}

void chansnap_all(Model& m, SnapshotRecords& io) {
    ASSERT_TRUE(snapshot_channel_bed_volume_records(m, io));
    ASSERT_TRUE(snapshot_channel_sediment_records(m, io));
    ASSERT_TRUE(snapshot_xsec_sediment_records(m, io));
}

TEST(ChannelSedimentSnapshot, EveryValueReturnsAndTheRestIsRebuilt) {
    auto a = chansnap_model();
    chansnap_run_state(*a);
    ChansnapTape tape;
    chansnap_all(*a, tape);
    // The channel bed volume, then per element its account and its exchange
    // layer and two records per fraction, then the five section points.
    EXPECT_EQ(tape.records, 1u + 2u * (1u + 1u + 2u * 2u) + 5u);

    auto b = chansnap_model();
    tape.reading = true;
    chansnap_all(*b, tape);
    channel_sediment_restored(*b);
    const ChannelState& ch = b->channel;
    const SedimentState& s = b->sediment;
    EXPECT_EQ(s.SED_CHAN_BED_VOLUME, 5000.0f);
    EXPECT_EQ(ch.CHAN_SED_VOLUME(1), 123.5);
    EXPECT_EQ(ch.CHAN_SED_VOLUME(2), -7.25);
    EXPECT_EQ(ch.CHAN_SED_MAX_DEPOSIT(1), 2.2);
    EXPECT_EQ(ch.CHAN_SED_MAX_SCOUR(2), -0.5);
    EXPECT_EQ(s.CHAN_FILLED(1), 1);
    EXPECT_EQ(s.CHAN_OVERFILL_DEPTH(1), 0.2f);
    EXPECT_EQ(s.CHAN_RIGID_BED(2), 1);
    EXPECT_EQ(s.CHAN_SED_EXCH_VOLUME_INIT(1), 60.0f);
    EXPECT_EQ(s.CHAN_SED_PERCENT_FINER(1, 2), 0.5833f);
    EXPECT_EQ(s.CHAN_SED_FRACTION_VOLUME(2, 1), -1.5);
    EXPECT_EQ(s.CHAN_SED_EXCH_FRACTION_VOLUME(1, 2), 25.0);
    EXPECT_EQ(s.CHAN_SED_EXCH_FRACTION_VOLUME_INIT(2, 1), 30.0);
    EXPECT_EQ(s.CHAN_SED_FRACTION_BLOCKED(2, 2), 1);
    EXPECT_EQ(ch.XSEC_ELEV(1, 3), 6.5f);
    // Rebuilt: the bed volume sum, the filled trapezoid as a rectangle of its
    // top width 10 + 2 x 2 (the bed comes back with the channel records), the
    // section's thalweg, bed and a depth table from 6.5 to 10: 3.5 ft in 40
    // levels, bank-full area 2 x (5 x (0 + 2) / 2 + 5 x (2 + 3.5) / 2) = 37.5.
    EXPECT_DOUBLE_EQ(s.CHAN_SED_BED_VOLUME(1), 600.0);
    EXPECT_EQ(ch.CHAN_SHAPE(1), 0);
    EXPECT_FLOAT_EQ(ch.CHAN_WIDTH(1), 14.0f);
    EXPECT_EQ(ch.XSEC_SECTION_THALWEG_ELEV(1), 6.5f);
    EXPECT_EQ(ch.CHAN_BED_ELEV(2), 6.5f);
    EXPECT_EQ(ch.XSEC_TABLE_LEVELS(2), 40);
    EXPECT_NEAR(ch.XSEC_BANKFULL_AREA(2), 37.5, 1e-9);
    EXPECT_NEAR(ch.CHAN_BANKFULL_VOLUME(2), 3750.0, 1e-7);
}

TEST(ChannelSedimentSnapshot, NoRecordsWithoutSedimentOrChannels) {
    auto m = chansnap_model();
    m->control.ISED = 0;
    ChansnapTape tape;
    chansnap_all(*m, tape);
    EXPECT_EQ(tape.records, 0u);
}

}  // namespace
}  // namespace rivula::sediment
