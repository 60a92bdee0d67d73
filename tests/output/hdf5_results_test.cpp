// The HDF5 result files of the time-dependent output, read back through the HDF5 C API.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "hdf5_reading.h"
#include "model/model.h"
#include "output/hdf5_results.h"
#include "output/ttime_tep.h"
#include "timdep_fixture.h"

namespace rivula::output {
namespace {

using testing::H5Id;
using testing::h5_deflate_level;
using testing::h5_dims;
using testing::h5_doubles;
using testing::h5_floats;
using testing::h5_has;
using testing::h5_string_attribute;
using testing::h5_string_dataset;
using testing::open_h5;
using testing::ProjectDir;
using testing::three_cells;

// Mode 4 (text and both HDF5 files) at two output times, 0.26 and 0.51 hours.
std::unique_ptr<Model> two_outputs(const ProjectDir& dir, double simul) {
    auto m = three_cells(dir, 4);
    for (int c = 1; c <= 3; ++c) {
        // Levels are worked out once, before the first output. The later change of depth doesn't
        // touch them, so cell 1 is expected at 101.25 in both steps.
        m->floodplain.OVR_WSE(c) = static_cast<float>(m->grid.CELL_ELEV(c) + m->floodplain.OVR_DEPTH(c));
    }
    // The end time decides the state the files are left in: with an end after 0.51 they are still
    // open on return, with an earlier one the second output has closed them.
    m->clock.SIMUL = simul;
    TTIME_TEP(*m);
    m->clock.TIME = 0.51;
    // Only cell 1 changes between the outputs, so the other cells repeat their first values in the
    // second step.
    m->floodplain.OVR_DEPTH(1) = 1.5;
    TTIME_TEP(*m);
    return m;
}

TEST(Hdf5Results, TimdepFileLayout) {
    ProjectDir dir;
    auto m = two_outputs(dir, 1.0);
    // The end time of 1.0 lies after both outputs, so the files are still open and have to be
    // closed before they are read back.
    close_hdf5_results(*m);

    H5Id file = open_h5(dir.file("TIMDEP.HDF5"));
    ASSERT_TRUE(file.ok());
    EXPECT_EQ(h5_string_dataset(file.get(), "File Type"), "Xmdf");
    H5Id group(H5Gopen2(file.get(), "TIMDEP NETCDF OUTPUT RESULTS", H5P_DEFAULT), H5Gclose);
    ASSERT_TRUE(group.ok());
    EXPECT_EQ(h5_string_attribute(group.get(), "Grouptype"), "Generic");
    H5G_info_t info;
    ASSERT_GE(H5Gget_info(group.get(), &info), 0);
    // The four links are the datasets listed in the table below.
    EXPECT_EQ(info.nlinks, 4u);  // no channel dataset without channels
    EXPECT_FALSE(h5_has(group.get(), "Channel Water Surface Elevation"));

    struct Expected {
        const char* name;
        const char* kind;
        const char* units;
        // The values run step by step, cell by cell, and for the vector set component by
        // component. Cell 1 holds 1.5 and -2.0 there, whose magnitude is the 2.5 of the scalar
        // velocity set.
        std::vector<float> values;  // both steps
    };
    const Expected sets[] = {
        {"FLOW DEPTH", "DATASET SCALAR", "ft or m", {1.25f, 0.0f, 0.003f, 1.5f, 0.0f, 0.003f}},
        {"Velocity MAG", "DATASET SCALAR", "ft or m", {2.5f, 0.0f, 0.0f, 2.5f, 0.0f, 0.0f}},
        {"Floodplain Water Surface Elevation", "DATASET SCALAR", "ft or m",
         {101.25f, 99.5f, 98.003f, 101.25f, 99.5f, 98.003f}},
        {"Velocity", "DATASET VECTOR", "fps or mps",
         {1.5f, -2.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.5f, -2.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
    };
    for (const Expected& e : sets) {
        SCOPED_TRACE(e.name);
        H5Id set(H5Gopen2(group.get(), e.name, H5P_DEFAULT), H5Gclose);
        ASSERT_TRUE(set.ok());
        EXPECT_EQ(h5_string_attribute(set.get(), "Grouptype"), e.kind);
        EXPECT_EQ(h5_string_attribute(set.get(), "TimeUnits"), "Hours");
        EXPECT_EQ(h5_string_attribute(set.get(), "DatasetUnits"), e.units);
        // This file is stored without the deflate filter, unlike TIMDEPNC.HDF5, where level 9 is
        // expected.
        EXPECT_EQ(h5_deflate_level(set.get(), "Values"), -1);
        EXPECT_EQ(h5_doubles(set.get(), "Times"), (std::vector<double>{0.26, 0.51}));  // TIME, not the report time
        // The time step is the first dimension and the cell the second; a vector set adds a third
        // of size 2 for its components.
        std::vector<hsize_t> dims{2, 3};
        if (std::string(e.kind) == "DATASET VECTOR") dims.push_back(2);
        EXPECT_EQ(h5_dims(set.get(), "Values"), dims);
        const std::vector<float> values = h5_floats(set.get(), "Values");
        // Stops before the loop below could index past the shorter of the two lists.
        ASSERT_EQ(values.size(), e.values.size());
        for (std::size_t i = 0; i < values.size(); ++i) EXPECT_FLOAT_EQ(values[i], e.values[i]) << i;
    }
}

TEST(Hdf5Results, TimdepncFileLayout) {
    ProjectDir dir;
    auto m = two_outputs(dir, 1.0);
    close_hdf5_results(*m);

    H5Id file = open_h5(dir.file("TIMDEPNC.HDF5"));
    ASSERT_TRUE(file.ok());
    H5Id group(H5Gopen2(file.get(), "TIMDEP OUTPUT RESULTS", H5P_DEFAULT), H5Gclose);
    ASSERT_TRUE(group.ok());
    H5G_info_t info;
    ASSERT_GE(H5Gget_info(group.get(), &info), 0);
    // Two coordinate datasets and the eight sets checked below.
    EXPECT_EQ(info.nlinks, 10u);

    // The coordinates: one time step, stamped with the first output's time.
    for (const char* name : {"X-Coordinate", "Y-Coordinate"}) {
        H5Id set(H5Gopen2(group.get(), name, H5P_DEFAULT), H5Gclose);
        ASSERT_TRUE(set.ok()) << name;
        // The coordinates don't change during a run, so the second output adds no step to them.
        EXPECT_EQ(h5_doubles(set.get(), "Times"), std::vector<double>{0.26}) << name;
        EXPECT_EQ(h5_dims(set.get(), "Values"), (std::vector<hsize_t>{1, 3})) << name;
    }
    {
        H5Id set(H5Gopen2(group.get(), "X-Coordinate", H5P_DEFAULT), H5Gclose);
        EXPECT_EQ(h5_floats(set.get(), "Values"), (std::vector<float>{1000.0f, 1100.0f, 1200.0f}));
    }
    struct Expected {
        const char* name;
        // Only the first step is compared value by value; for the second, the test checks its time
        // and that its three values are present.
        std::vector<float> first_step;
    };
    // The dry cell 2 has a water surface of 0.0 here, whereas the TIMDEP.HDF5 file holds 99.5 for
    // the same cell.
    const Expected sets[] = {
        {"FLOW DEPTH", {1.25f, 0.0f, 0.003f}},
        {"MAX Q RESOLVED", {4.0f, 0.0f, 0.0f}},
        {"MAX Q RES DIRECTION", {5.0f, 0.0f, 0.0f}},
        {"MAX VEL", {0.8f, 0.0f, -0.2f}},
        {"MAX VEL LOC", {4.0f, 0.0f, 6.0f}},
        {"CUMULATIVE FLOW QNET", {2.0f, 0.0f, 0.0f}},
        {"SURFACE EXCHANGE", {1.0f, 0.0f, 1.0f}},
        {"WATER SURFACE ELEVATION", {101.25f, 0.0f, 98.003f}},
    };
    for (const Expected& e : sets) {
        SCOPED_TRACE(e.name);
        H5Id set(H5Gopen2(group.get(), e.name, H5P_DEFAULT), H5Gclose);
        ASSERT_TRUE(set.ok());
        EXPECT_EQ(h5_string_attribute(set.get(), "Grouptype"), "DATASET SCALAR");
        EXPECT_EQ(h5_string_attribute(set.get(), "DatasetUnits"), "ft or m");
        EXPECT_EQ(h5_string_attribute(set.get(), "TimeUnits"), "Hours");
        EXPECT_EQ(h5_deflate_level(set.get(), "Values"), 9);
        EXPECT_EQ(h5_doubles(set.get(), "Times"), (std::vector<double>{0.26, 0.51}));
        const std::vector<float> values = h5_floats(set.get(), "Values");
        ASSERT_EQ(values.size(), 6u);
        for (std::size_t i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(values[i], e.first_step[i]) << i;
    }
}

TEST(Hdf5Results, ChannelWaterSurfaceOneValuePerElement) {
    // Two channel elements: bed 95.5 ft holding 2.25 ft, then 1.75 ft; bed 94 ft dry.
    ProjectDir dir;
    auto m = three_cells(dir, 4);
    ChannelState& ch = m->channel;
    // The channel state is complete before the first output, so both steps hold channel values.
    // The depth of element 2 is left as sized and counts as dry.
    ch.CHAN_ELEMENT_COUNT = 2;
    ch.CHAN_BED_ELEV.assign(2);
    ch.CHAN_DEPTH.assign(2);
    ch.CHAN_BED_ELEV(1) = 95.5f;
    ch.CHAN_BED_ELEV(2) = 94.0f;
    ch.CHAN_DEPTH(1) = 2.25;
    m->clock.SIMUL = 1.0;
    TTIME_TEP(*m);
    m->clock.TIME = 0.51;
    ch.CHAN_DEPTH(1) = 1.75;
    TTIME_TEP(*m);
    close_hdf5_results(*m);

    H5Id file = open_h5(dir.file("TIMDEP.HDF5"));
    ASSERT_TRUE(file.ok());
    H5Id group(H5Gopen2(file.get(), "TIMDEP NETCDF OUTPUT RESULTS", H5P_DEFAULT), H5Gclose);
    ASSERT_TRUE(group.ok());
    H5G_info_t info;
    ASSERT_GE(H5Gget_info(group.get(), &info), 0);
    // The four floodplain datasets and the channel one.
    EXPECT_EQ(info.nlinks, 5u);
    H5Id set(H5Gopen2(group.get(), "Channel Water Surface Elevation", H5P_DEFAULT), H5Gclose);
    ASSERT_TRUE(set.ok());
    EXPECT_EQ(h5_string_attribute(set.get(), "Grouptype"), "DATASET SCALAR");
    EXPECT_EQ(h5_string_attribute(set.get(), "DatasetUnits"), "ft or m");
    EXPECT_EQ(h5_doubles(set.get(), "Times"), (std::vector<double>{0.26, 0.51}));
    // Two steps by two elements; the second dimension follows the channel element count and not
    // the three grid cells.
    EXPECT_EQ(h5_dims(set.get(), "Values"), (std::vector<hsize_t>{2, 2}));
    const std::vector<float> values = h5_floats(set.get(), "Values");
    // Bed plus depth: 95.5 + 2.25 = 97.75 in the first step and 95.5 + 1.75 = 97.25 in the second.
    // The dry element reports its bed, 94.0, in both.
    const std::vector<float> expected = {97.75f, 94.0f, 97.25f, 94.0f};
    ASSERT_EQ(values.size(), expected.size());
    for (std::size_t i = 0; i < values.size(); ++i) EXPECT_FLOAT_EQ(values[i], expected[i]) << i;
    // The floodplain datasets keep one value per cell.
    H5Id depth(H5Gopen2(group.get(), "FLOW DEPTH", H5P_DEFAULT), H5Gclose);
    EXPECT_EQ(h5_dims(depth.get(), "Values"), (std::vector<hsize_t>{2, 3}));
}

TEST(Hdf5Results, ClosedAtTheFirstOutputAtOrAfterTheEnd) {
    ProjectDir dir;
    auto m = two_outputs(dir, 0.5);  // the second output (0.51) is past the end time
    // Closing ends the writing but keeps the results object, and the two lines below read through
    // this pointer.
    ASSERT_TRUE(m->results.hdf5);
    EXPECT_FALSE(m->results.hdf5->timdep.active);
    EXPECT_FALSE(m->results.hdf5->timdepnc.active);
    // A later call writes nothing more and does not create the file again.
    m->clock.TIME = 0.76;
    TTIME_TEP(*m);
    // No call to close_hdf5_results comes before this, since the second output has already closed
    // the file.
    H5Id file = open_h5(dir.file("TIMDEP.HDF5"));
    ASSERT_TRUE(file.ok());
    H5Id set(H5Gopen2(file.get(), "TIMDEP NETCDF OUTPUT RESULTS/FLOW DEPTH", H5P_DEFAULT), H5Gclose);
    // A third step at 0.76 would show that the late call still wrote, and 0.76 alone that it had
    // made the file anew.
    EXPECT_EQ(h5_doubles(set.get(), "Times"), (std::vector<double>{0.26, 0.51}));
}

TEST(Hdf5Results, ReadableWhileTheRunGoesOn) {
    // Each output is flushed: a copy of the file taken before the run ends reads back whole.
    ProjectDir dir;
    // An end time of 10 hours keeps both files open after the second output.
    auto m = two_outputs(dir, 10.0);
    ASSERT_TRUE(m->results.hdf5->timdep.active);
    // The copy holds just what has reached the disk, so a step still held in the library's memory
    // would be missing from it.
    std::filesystem::copy_file(dir.file("TIMDEPNC.HDF5"), dir.file("copy.h5"));
    H5Id file = open_h5(dir.file("copy.h5"));
    ASSERT_TRUE(file.ok());
    H5Id set(H5Gopen2(file.get(), "TIMDEP OUTPUT RESULTS/WATER SURFACE ELEVATION", H5P_DEFAULT), H5Gclose);
    EXPECT_EQ(h5_doubles(set.get(), "Times"), (std::vector<double>{0.26, 0.51}));
}

TEST(Hdf5Results, AFileThatCannotBeCreatedIsKeptAsTheRunsWriteFailure) {
    ProjectDir dir;
    // A folder with this name makes creating the file fail, while the run folder itself stays
    // writable.
    std::filesystem::create_directory(dir.file("TIMDEP.HDF5"));  // the name is taken by a folder
    auto m = three_cells(dir, 4);
    m->clock.SIMUL = 10.0;
    TTIME_TEP(*m);
    // The flag is set even though the creation failed, which keeps later outputs from trying once
    // more.
    EXPECT_EQ(m->input.TIMDEP_HDF5_OPEN, 1);  // not tried again
    // Kept as a separate copy, so that the text can be compared after the second output has had
    // its chance to replace it.
    const std::string failure = m->results.WRITE_FAILURE;
    // Searching backwards from position 0 can only match at the very start, so this tests for a
    // prefix.
    EXPECT_EQ(failure.rfind("TIMDEP.HDF5: ", 0), 0u) << failure;  // the file first, then the cause
    m->clock.TIME = 0.51;
    TTIME_TEP(*m);
    EXPECT_EQ(m->results.WRITE_FAILURE, failure);  // the first failure is the one kept
    close_hdf5_results(*m);
}

}  // namespace
}  // namespace rivula::output
