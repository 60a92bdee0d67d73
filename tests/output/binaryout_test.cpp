// The restart snapshot writer: record layout, atomic replacement, failures.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "input/alloc_tables.h"
#include "model/model.h"
#include "output/binaryout.h"
#include "testing/project_dir.h"

namespace rivula::output {
namespace {

using testing::ProjectDir;

std::unique_ptr<Model> snapshot_model(const ProjectDir& dir, int cells) {
    auto mp = std::make_unique<Model>();
    Model& m = *mp;
    m.files = records::UnitTable(dir.path());
    m.input.check.set_echo(nullptr);
    auto& c = m.control;
    c.IRAIN = 1;
    c.INFIL = 1;
    c.EVAP_SWITCH = 1;
    c.MUD = 1;
    c.TIMDEP_SWITCH = 1;
    m.grid.GRID_ELEMENT_COUNT = cells;
    ALLOC(m);
    m.clock.TIME = 1.5;
    m.clock.NEXT_OUTPUT_TIME = 1.5;
    for (int k = 1; k <= cells; ++k) {
        m.floodplain.OVR_DEPTH(k) = 0.1 * k;
        m.grid.CELL_ELEV(k) = 100.0 + k;
        m.output.MAX_VEL_DEPTH(k) = 0.25f * static_cast<float>(k);
        m.output.MAX_Q_BYDIR(k, 8) = 7.0f + static_cast<float>(k);
        m.rain.RAIN_INTERCEPT_CUM(k) = 0.01 * k;
    }
    return mp;
}

std::vector<std::vector<std::byte>> records_of(const std::filesystem::path& path) {
    records::BinaryFile file;
    EXPECT_TRUE(file.open(path, records::OpenMode::existing).ok()) << path;
    std::vector<std::vector<std::byte>> all;
    std::vector<std::byte> data;
    for (;;) {
        const auto r = file.read_record(data);
        if (!r.ok()) {
            EXPECT_TRUE(r.eof()) << r.message;
            break;
        }
        all.push_back(data);
    }
    return all;
}

TEST(RestartSnapshot, RecordLayoutOfTheFloodplainFiles) {
    ProjectDir dir;
    auto m = snapshot_model(dir, 2);
    ASSERT_TRUE(BINARYOUT(*m, 12.5, 1.75));

    // "VOLUMEBINARY.OUT": clock, next time-dependent time, volumes, mudflow volumes,
    // rain with the intercepted rain of both cells, evaporation, infiltration of each cell,
    // then the mudflow sediment account (three f64) and the sediment of each cell (f64).
    const auto volume = records_of(dir.file("VOLUMEBINARY.OUT"));
    std::vector<std::size_t> sizes;
    for (const auto& r : volume) sizes.push_back(r.size());
    EXPECT_EQ(sizes, (std::vector<std::size_t>{24, 8, 24, 24, 24 + 16, 8, 16, 16, 24, 8, 8}));
    records::RecordReader clock(volume[0]);
    EXPECT_EQ(clock.get_double(), 1.5);
    EXPECT_EQ(clock.get_double(), 12.5);
    EXPECT_EQ(clock.get_double(), 1.5);
    EXPECT_EQ(records::RecordReader(volume[1]).get_double(), 1.75);
    records::RecordReader rain(volume[4]);
    for (int k = 0; k < 3; ++k) rain.get_double();
    EXPECT_EQ(rain.get_double(), 0.01);
    EXPECT_EQ(rain.get_double(), 0.02);

    // "FPLAINBINARY.OUT": per cell 4 records of 32, 68, 32 and 44 bytes, the
    // concentration (mudflow), then 8 pairs of direction records, then the
    // water surface (4 bytes).
    const auto fplain = records_of(dir.file("FPLAINBINARY.OUT"));
    ASSERT_EQ(fplain.size(), 2u * (5 + 16 + 1));
    const std::size_t per_cell[5] = {32, 68, 32, 44, 8};
    for (int cell = 0; cell < 2; ++cell) {
        for (int k = 0; k < 5; ++k) EXPECT_EQ(fplain[cell * 22 + k].size(), per_cell[k]) << cell << " " << k;
        for (int d = 0; d < 8; ++d) {
            EXPECT_EQ(fplain[cell * 22 + 5 + 2 * d].size(), 8u);
            EXPECT_EQ(fplain[cell * 22 + 6 + 2 * d].size(), 8u);
        }
        EXPECT_EQ(fplain[cell * 22 + 21].size(), 4u);
    }
    records::RecordReader first(fplain[22]);  // cell 2: depth, elevation
    EXPECT_EQ(first.get_double(), 0.2);
    EXPECT_EQ(first.get_double(), 102.0);
    records::RecordReader maxima(fplain[22 + 1]);  // velocity, step maximum, two directions, then the f32 depth
    maxima.get_double();
    maxima.get_double();
    maxima.get_int32();
    maxima.get_int32();
    EXPECT_EQ(maxima.get_float(), 0.5f);
    records::RecordReader north_west(fplain[22 + 5 + 15]);  // last direction pair of cell 2
    EXPECT_EQ(north_west.get_float(), 9.0f);
    EXPECT_FALSE(dir.exists("VOLUMEBINARY.OUT.new"));
    EXPECT_FALSE(dir.exists("FPLAINBINARY.OUT.new"));
}

TEST(RestartSnapshot, SwitchesDecideWhichRecordsExist) {
    ProjectDir dir;
    auto m = snapshot_model(dir, 2);
    auto& c = m->control;
    c.IRAIN = c.INFIL = c.EVAP_SWITCH = c.MUD = 0;
    c.TIMDEP_SWITCH = 4;  // the next time-dependent time is kept only for the text mode
    ASSERT_TRUE(BINARYOUT(*m, 1.0, 2.0));
    const auto volume = records_of(dir.file("VOLUMEBINARY.OUT"));
    ASSERT_EQ(volume.size(), 2u);
    EXPECT_EQ(volume[0].size(), 24u);
    EXPECT_EQ(volume[1].size(), 24u);
    EXPECT_EQ(records_of(dir.file("FPLAINBINARY.OUT")).size(), 2u * 21);
}

TEST(RestartSnapshot, EachSnapshotReplacesThePreviousOne) {
    ProjectDir dir;
    auto m = snapshot_model(dir, 3);
    ASSERT_TRUE(BINARYOUT(*m, 1.0, 2.0));
    m->clock.TIME = 2.5;
    ASSERT_TRUE(BINARYOUT(*m, 1.0, 2.0));
    const auto volume = records_of(dir.file("VOLUMEBINARY.OUT"));
    ASSERT_EQ(volume.size(), 13u);  // 9 of the water, the mudflow sediment account and the 3 cells' sediment
    EXPECT_EQ(records::RecordReader(volume[0]).get_double(), 2.5);
}

TEST(RestartSnapshot, AFailedWriteKeepsThePreviousSnapshotAndTheFailure) {
    ProjectDir dir;
    auto m = snapshot_model(dir, 2);
    ASSERT_TRUE(BINARYOUT(*m, 1.0, 2.0));
    EXPECT_EQ(m->results.WRITE_FAILURE, "");
    const std::string before = dir.read("FPLAINBINARY.OUT");
    // The temporary name of the floodplain file is taken by a folder: that file cannot be written.
    std::filesystem::create_directory(dir.file("FPLAINBINARY.OUT.new"));
    m->clock.TIME = 3.0;
    m->floodplain.OVR_DEPTH(1) = 9.0;
    EXPECT_FALSE(BINARYOUT(*m, 1.0, 2.0));

    // Both files still hold the first snapshot (the clock too), and the failure
    // names the file for the run's end.
    EXPECT_EQ(dir.read("FPLAINBINARY.OUT"), before);
    EXPECT_EQ(records::RecordReader(records_of(dir.file("VOLUMEBINARY.OUT"))[0]).get_double(), 1.5);
    EXPECT_FALSE(dir.exists("VOLUMEBINARY.OUT.new"));
    EXPECT_EQ(m->results.WRITE_FAILURE.rfind("FPLAINBINARY.OUT: ", 0), 0u) << m->results.WRITE_FAILURE;
}

}  // namespace
}  // namespace rivula::output
