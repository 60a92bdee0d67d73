// The sediment records of the restart snapshot have the payloads of the
// snapshot layout: per cell 36 bytes (f64, i32, three f64) and 12 per size
// fraction (f64, f32); per street element 8 (f64) and 12 per fraction; the
// sediment volumes 24 (three f64), the debris basin 16, the mudflow
// sediment account 24 and the sediment the mixture carries in each cell,
// channel and street element 8. Read back, they restore what was written.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "model/model.h"
#include "sediment/sediment_snapshot.h"

namespace rivula::sediment {
namespace {

// Keeps every record's payload (the writer's side) or hands them back in
// order (the reader's side).
class SedSnapshotTape final : public SnapshotRecords {
public:
    bool reading = false;
    std::vector<std::vector<std::byte>> payloads;
    std::vector<std::string> names;

    bool record(long cell, std::string_view what, std::initializer_list<SnapshotItem> items) override {
        if (!reading) {
            std::vector<std::byte> bytes;
            for (const SnapshotItem& item : items) {
                std::visit(
                    [&bytes](const auto& p) {
                        using P = std::decay_t<decltype(p)>;
                        if constexpr (!std::is_same_v<P, std::span<double>>) {
                            const auto* b = reinterpret_cast<const std::byte*>(p);
                            bytes.insert(bytes.end(), b, b + sizeof(*p));
                        }
                    },
                    item);
            }
            payloads.push_back(std::move(bytes));
            names.push_back(snapshot_record_name(cell, what));
            return true;
        }
        if (next_ >= payloads.size()) return false;
        const std::vector<std::byte>& bytes = payloads[next_++];
        std::size_t at = 0;
        for (const SnapshotItem& item : items) {
            std::visit(
                [&bytes, &at](const auto& p) {
                    using P = std::decay_t<decltype(p)>;
                    if constexpr (!std::is_same_v<P, std::span<double>>) {
                        std::memcpy(p, bytes.data() + at, sizeof(*p));
                        at += sizeof(*p);
                    }
                },
                item);
        }
        return at == bytes.size();
    }

private:
    std::size_t next_ = 0;
};

// 3 cells, 2 street elements, 2 size fractions.
void sedsnap_model(Model& m) {
    m.control.ISED = 1;
    m.control.STREET_SWITCH = 1;
    m.grid.GRID_ELEMENT_COUNT = 3;
    m.street.STREET_ELEMENT_COUNT = 2;
    SedimentState& s = m.sediment;
    s.SED_SIZE_FRACTION_SWITCH = 1;
    s.SED_FRACTION_COUNT = 2;
}

std::vector<std::size_t> sedsnap_sizes(const SedSnapshotTape& t) {
    std::vector<std::size_t> sizes;
    for (const auto& p : t.payloads) sizes.push_back(p.size());
    return sizes;
}

TEST(SedimentSnapshot, RecordPayloadsOfCellsAndStreets) {
    Model m;
    sedsnap_model(m);
    SedSnapshotTape tape;
    ASSERT_TRUE(snapshot_sediment_records(m, tape));
    const std::vector<std::size_t> expected = {36, 12, 12, 36, 12, 12, 36, 12, 12, 8, 12, 12, 8, 12, 12};
    EXPECT_EQ(sedsnap_sizes(tape), expected);
    EXPECT_EQ(tape.names[3], "sediment bed of cell 2");
}

TEST(SedimentSnapshot, VolumeRecordsAndTheirReadBack) {
    Model a;
    sedsnap_model(a);
    a.control.DEBRIS_BASIN_SWITCH = 1;
    SedimentState& s = a.sediment;
    s.SED_INFLOW_VOLUME = 100.0;
    s.SED_OUTFLOW_VOLUME = 1.0;
    s.SED_OUTFLOW_FP_VOLUME = 20.0;
    s.SED_OUTFLOW_STREET_VOLUME = 3.0;
    s.SED_FP_BED_VOLUME = 5000.0f;
    s.DEBRIS_BASIN_VOLUME = 70.0;
    s.DEBRIS_BASIN_SED_VOLUME = 30.0;
    SedSnapshotTape tape;
    ASSERT_TRUE(snapshot_sediment_volume_records(a, tape));
    ASSERT_TRUE(snapshot_basin_and_mudflow_records(a, tape));
    EXPECT_EQ(sedsnap_sizes(tape), (std::vector<std::size_t>{24, 16}));

    Model b;
    sedsnap_model(b);
    b.control.DEBRIS_BASIN_SWITCH = 1;
    tape.reading = true;
    ASSERT_TRUE(snapshot_sediment_volume_records(b, tape));
    ASSERT_TRUE(snapshot_basin_and_mudflow_records(b, tape));
    // the outflow comes back as one total: 1 + 20 + 3
    EXPECT_EQ(b.sediment.SED_INFLOW_VOLUME, 100.0);
    EXPECT_EQ(b.sediment.SED_OUTFLOW_VOLUME, 24.0);
    EXPECT_EQ(b.sediment.SED_OUTFLOW_FP_VOLUME, 0.0);
    EXPECT_EQ(b.sediment.SED_OUTFLOW_STREET_VOLUME, 0.0);
    EXPECT_EQ(b.sediment.SED_FP_BED_VOLUME, 5000.0f);
    EXPECT_EQ(b.sediment.DEBRIS_BASIN_VOLUME, 70.0);
    EXPECT_EQ(b.sediment.DEBRIS_BASIN_SED_VOLUME, 30.0);

    // A mudflow run: the basin, then the sediment account; no sediment volumes.
    Model mud;
    mud.control.MUD = 1;
    mud.control.DEBRIS_BASIN_SWITCH = 1;
    SedSnapshotTape mud_tape;
    ASSERT_TRUE(snapshot_sediment_volume_records(mud, mud_tape));
    ASSERT_TRUE(snapshot_basin_and_mudflow_records(mud, mud_tape));
    EXPECT_EQ(sedsnap_sizes(mud_tape), (std::vector<std::size_t>{16, 24}));
}

// A mudflow run keeps the sediment of each cell itself, after its account:
// read back into a model that has not sized the table, every volume returns
// to the bit (0.1 + 0.2 is not 0.3, and no concentration times a depth made
// it again would have to be).
TEST(SedimentSnapshot, MudflowCellsKeepTheirSedimentToTheBit) {
    Model a;
    a.control.MUD = 1;
    a.grid.GRID_ELEMENT_COUNT = 3;
    a.sediment.OVR_SED_VOLUME.assign(3, 0.0);
    a.sediment.OVR_SED_VOLUME(1) = 0.1 + 0.2;
    a.sediment.OVR_SED_VOLUME(2) = 71.644123456789;
    SedSnapshotTape tape;
    ASSERT_TRUE(snapshot_basin_and_mudflow_records(a, tape));
    EXPECT_EQ(sedsnap_sizes(tape), (std::vector<std::size_t>{24, 8, 8, 8}));
    EXPECT_EQ(tape.names[3], "mudflow sediment volume of cell 3");

    Model b;
    b.control.MUD = 1;
    b.grid.GRID_ELEMENT_COUNT = 3;
    tape.reading = true;
    ASSERT_TRUE(snapshot_basin_and_mudflow_records(b, tape));
    ASSERT_EQ(b.sediment.OVR_SED_VOLUME.size(), 3u);
    EXPECT_EQ(b.sediment.OVR_SED_VOLUME(1), 0.1 + 0.2);
    EXPECT_EQ(b.sediment.OVR_SED_VOLUME(2), 71.644123456789);
    EXPECT_EQ(b.sediment.OVR_SED_VOLUME(3), 0.0);
}

// The channel and street elements of a mudflow run keep their sediment after
// the cells', each record named by the element's grid cell.
TEST(SedimentSnapshot, MudflowChannelsAndStreetsKeepTheirSedimentToTheBit) {
    const auto network = [](Model& m) {
        m.control.MUD = 1;
        m.control.ICHANNEL = 1;
        m.control.STREET_SWITCH = 1;
        m.grid.GRID_ELEMENT_COUNT = 1;
        m.channel.CHAN_ELEMENT_COUNT = 2;
        m.channel.CHAN_GRID_ELEMENT.assign(2, 0);
        m.channel.CHAN_GRID_ELEMENT(1) = 7;
        m.channel.CHAN_GRID_ELEMENT(2) = 8;
        m.street.STREET_ELEMENT_COUNT = 1;
        m.street.IGRIDN.assign(1, 9);
    };
    Model a;
    network(a);
    a.sediment.OVR_SED_VOLUME.assign(1, 1.5);
    a.channel.CHAN_SED_VOLUME.assign(2, 0.0);
    a.channel.CHAN_SED_VOLUME(1) = 0.1 + 0.2;
    a.channel.CHAN_SED_VOLUME(2) = 300.000000001;
    a.street.STR_SED_VOLUME.assign(1, 0.7 + 0.1);
    SedSnapshotTape tape;
    ASSERT_TRUE(snapshot_basin_and_mudflow_records(a, tape));
    // account, network outflow, one cell, two channel elements, one street element
    EXPECT_EQ(sedsnap_sizes(tape), (std::vector<std::size_t>{24, 16, 8, 8, 8, 8}));
    EXPECT_EQ(tape.names[4], "channel mudflow sediment volume of cell 8");
    EXPECT_EQ(tape.names[5], "street mudflow sediment volume of cell 9");

    Model b;
    network(b);
    tape.reading = true;
    ASSERT_TRUE(snapshot_basin_and_mudflow_records(b, tape));
    EXPECT_EQ(b.sediment.OVR_SED_VOLUME(1), 1.5);
    EXPECT_EQ(b.channel.CHAN_SED_VOLUME(1), 0.1 + 0.2);
    EXPECT_EQ(b.channel.CHAN_SED_VOLUME(2), 300.000000001);
    EXPECT_EQ(b.street.STR_SED_VOLUME(1), 0.7 + 0.1);
}

TEST(SedimentSnapshot, ExchangeLayersFollowTheRestoredFractions) {
    Model a;
    sedsnap_model(a);
    SedSnapshotTape tape;
    ASSERT_TRUE(snapshot_sediment_records(a, tape));  // sizes the tables
    SedimentState& s = a.sediment;
    s.OVR_SED_VOLUME(2) = 12.5;
    s.OVR_RIGID_BED(2) = 1;
    s.OVR_SED_BED_CHANGE(2) = -0.25;
    s.OVR_SED_EXCH_FRACTION_VOLUME(2, 1) = 400.0;
    s.OVR_SED_EXCH_FRACTION_VOLUME(2, 2) = 600.0;
    s.OVR_SED_PERCENT_FINER(2, 2) = 0.6f;
    s.OVR_SED_EXCH_FRACTION_VOLUME(3, 1) = 0.000004;  // a layer below 0.00001 ft3 is empty
    a.street.STR_SED_VOLUME(2) = 7.0;
    tape.payloads.clear();
    ASSERT_TRUE(snapshot_sediment_records(a, tape));

    Model b;
    sedsnap_model(b);
    tape.reading = true;
    ASSERT_TRUE(snapshot_sediment_records(b, tape));
    sediment_restored(b);
    const SedimentState& r = b.sediment;
    EXPECT_EQ(r.OVR_SED_VOLUME(2), 12.5);
    EXPECT_EQ(r.OVR_RIGID_BED(2), 1);
    EXPECT_EQ(r.OVR_SED_BED_CHANGE(2), -0.25);
    EXPECT_EQ(r.OVR_SED_PERCENT_FINER(2, 2), 0.6f);
    EXPECT_EQ(r.OVR_SED_EXCH_VOLUME(2), 1000.0);
    EXPECT_EQ(r.OVR_SED_EXCH_VOLUME(3), 0.0);
    EXPECT_EQ(b.street.STR_SED_VOLUME(2), 7.0);
}

}  // namespace
}  // namespace rivula::sediment
