// Result files written through the XMDF layer and read back through the raw HDF5 C API.
#include <gtest/gtest.h>

#include <hdf5.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/hdf5/xmdf.h"
#include "testing/project_dir.h"

namespace rivula::hdf5 {
namespace {

using testing::ProjectDir;

// ---------------------------------------------------------------- raw reading helpers

// An HDF5 identifier of the reading side, closed at scope end.
class Raw {
public:
    // The closer has to match the kind of identifier, for example H5Dclose for a dataset and
    // H5Gclose for a group, because HDF5 gives all of them the same hid_t type and the compiler
    // cannot tell a mix-up. A failed open may be passed in directly: its negative id is kept for
    // the caller to test with get().
    Raw(hid_t id, herr_t (*closer)(hid_t)) : id_(id), closer_(closer) {}
    ~Raw() {
        // HDF5 reports a failed open with a negative id, and there is nothing to close then. Where
        // several Raw objects live in one scope they are destroyed in reverse order, so a dataset
        // goes before its group and the group before the file.
        if (id_ >= 0) closer_(id_);
    }
    // A copy would hold the same identifier and close it a second time, so each one has a single
    // owner.
    Raw(const Raw&) = delete;
    Raw& operator=(const Raw&) = delete;
    hid_t get() const { return id_; }

private:
    hid_t id_;
    herr_t (*closer_)(hid_t);
};

// Reads a fixed-length string attribute using the type stored in the file, so HDF5 converts
// nothing and the bytes arrive as written. A missing attribute gives the text "<missing>", which
// then shows up in the caller's failed comparison instead of ending the test.
std::string read_string_attribute(hid_t object, const char* name) {
    Raw attr(H5Aopen(object, name, H5P_DEFAULT), H5Aclose);
    if (attr.get() < 0) return "<missing>";
    Raw type(H5Aget_type(attr.get()), H5Tclose);
    EXPECT_EQ(H5Tget_class(type.get()), H5T_STRING) << name;
    EXPECT_FALSE(H5Tis_variable_str(type.get())) << name;
    // For a fixed-length string type the size is the full stored length, including any padding, so
    // the buffer holds everything H5Aread delivers.
    std::string text(H5Tget_size(type.get()), '\0');
    EXPECT_GE(H5Aread(attr.get(), type.get(), text.data()), 0);
    // Cuts off the terminator and the padding. With no NUL in the text, find returns npos and
    // substr keeps the whole string.
    return text.substr(0, text.find('\0'));
}

int read_int_attribute(hid_t object, const char* name) {
    Raw attr(H5Aopen(object, name, H5P_DEFAULT), H5Aclose);
    // Stays in place when the read fails, so the caller's comparison also fails with a number that
    // is easy to recognise. The compression values compared in these tests are -1 and 9.
    int value = -12345;
    EXPECT_GE(H5Aread(attr.get(), H5T_NATIVE_INT, &value), 0) << name;
    return value;
}

// Returns the current extent of a dataset and, on request, the maximum extent, in which a
// dimension that can grow without limit appears as H5S_UNLIMITED. The rank is asked for first
// because HDF5 fills caller-owned arrays that must already have one entry per dimension.
std::vector<hsize_t> dims_of(hid_t set, std::vector<hsize_t>* max_dims = nullptr) {
    Raw space(H5Dget_space(set), H5Sclose);
    const int rank = H5Sget_simple_extent_ndims(space.get());
    std::vector<hsize_t> dims(static_cast<std::size_t>(rank)), maxs(static_cast<std::size_t>(rank));
    H5Sget_simple_extent_dims(space.get(), dims.data(), maxs.data());
    if (max_dims != nullptr) *max_dims = maxs;
    return dims;
}

std::size_t element_count(const std::vector<hsize_t>& dims) {
    // Starting at 1 gives a rank-0 dataspace its single element, while a dimension of 0 makes the
    // whole count 0. For example {3, 4, 2} gives 24.
    std::size_t n = 1;
    for (hsize_t d : dims) n *= static_cast<std::size_t>(d);
    return n;
}

// Reads a whole dataset into a flat vector, last dimension running fastest. memory_type must
// describe T, because HDF5 writes elements of that type into the vector's buffer. file_type is
// what the dataset must be stored as: HDF5 would silently convert doubles to floats on reading, so
// the values alone would not reveal a wrong stored type.
template <typename T>
std::vector<T> read_all(hid_t parent, const char* name, hid_t memory_type, hid_t file_type) {
    Raw set(H5Dopen2(parent, name, H5P_DEFAULT), H5Dclose);
    EXPECT_GE(set.get(), 0) << name;
    // The failure is already recorded, but EXPECT does not stop the function, so it has to leave
    // here before using an invalid identifier.
    if (set.get() < 0) return {};
    Raw type(H5Dget_type(set.get()), H5Tclose);
    // H5Tequal returns a positive number for equal, 0 for different and a negative one on error,
    // so only a result above 0 passes.
    EXPECT_GT(H5Tequal(type.get(), file_type), 0) << name << " has another stored type";
    std::vector<T> data(element_count(dims_of(set.get())));
    // A dataset with no elements, such as a time series before its first step, gives an empty
    // vector without a read.
    if (!data.empty()) {
        EXPECT_GE(H5Dread(set.get(), memory_type, H5S_ALL, H5S_ALL, H5P_DEFAULT, data.data()), 0);
    }
    return data;
}

// Demands 64-bit little-endian storage whatever the byte order of the machine running the test;
// the native type applies only to the buffer in memory.
std::vector<double> read_doubles(hid_t parent, const char* name) {
    return read_all<double>(parent, name, H5T_NATIVE_DOUBLE, H5T_IEEE_F64LE);
}
std::vector<float> read_floats(hid_t parent, const char* name) {
    return read_all<float>(parent, name, H5T_NATIVE_FLOAT, H5T_IEEE_F32LE);
}

// Chunk dimensions of a dataset (empty when not chunked) and its deflate level (-1 without deflate).
struct Storage {
    std::vector<hsize_t> chunk;
    // Starts at -1, the same number the XMDF layer takes for "not compressed", so a deflate level
    // read from the file can be compared directly with the level requested.
    int deflate_level = -1;
    int filter_count = 0;
};

// Reads the creation properties of a dataset, which record how it is laid out on disk. The chunk
// shape and the filters cannot be seen from the values, since HDF5 decompresses transparently on
// reading.
Storage storage_of(hid_t parent, const char* name) {
    Raw set(H5Dopen2(parent, name, H5P_DEFAULT), H5Dclose);
    Raw props(H5Dget_create_plist(set.get()), H5Pclose);
    Storage storage;
    if (H5Pget_layout(props.get()) == H5D_CHUNKED) {
        // Three entries suffice for the largest rank used here, [nt, n, 2]. H5Pget_chunk returns
        // the real rank, and the second resize trims the vector to it, so a scalar series yields
        // two entries that compare equal to a two-entry expectation.
        storage.chunk.resize(3);
        const int rank = H5Pget_chunk(props.get(), 3, storage.chunk.data());
        storage.chunk.resize(static_cast<std::size_t>(rank));
    }
    storage.filter_count = H5Pget_nfilters(props.get());
    for (int f = 0; f < storage.filter_count; ++f) {
        unsigned flags = 0;
        // In and out: HDF5 takes the capacity of the values array from it and stores the filter's
        // own parameter count back. It is therefore set anew for each filter.
        std::size_t n_values = 4;
        unsigned values[4] = {0, 0, 0, 0};
        char filter_name[64];
        unsigned config = 0;
        // The return value identifies the filter at position f. For deflate the first parameter is
        // the compression level; other filters are passed over here but still count in
        // filter_count.
        if (H5Pget_filter2(props.get(), static_cast<unsigned>(f), &flags, &n_values, values, sizeof filter_name,
                           filter_name, &config) == H5Z_FILTER_DEFLATE)
            storage.deflate_level = static_cast<int>(values[0]);
    }
    return storage;
}

// Computes the expected Mins and Maxs entry of one vector step from its flat (east, north) pairs
// and returns {lowest, highest}. The pairs (3, 4), (0, 0), (-6, 8), (0, -1) have magnitudes 5, 0,
// 10 and 1, which gives {0, 10}.
std::vector<float> magnitudes_min_max(const std::vector<float>& pairs) {
    // Starting from the infinities lets the first magnitude replace both bounds. Input without a
    // complete pair would return {INFINITY, -INFINITY}.
    float lo = INFINITY, hi = -INFINITY;
    for (std::size_t i = 0; i + 1 < pairs.size(); i += 2) {
        // The squares and the root are taken in double and rounded to float once at the end. The
        // result is compared with the stored floats for exact equality, so computing in float
        // instead could differ in the last bit.
        const float m = static_cast<float>(std::sqrt(double(pairs[i]) * pairs[i] + double(pairs[i + 1]) * pairs[i + 1]));
        lo = std::min(lo, m);
        hi = std::max(hi, m);
    }
    return {lo, hi};
}

// ---------------------------------------------------------------- the full layout

// Three time steps of a depth series (compressed), a water-surface series (not
// compressed) and a velocity vector series for four cells.
constexpr double TIMES[3] = {0.25, 0.5, 1.0};
// The inner vectors are steps and their entries are cells. Every step has the same number of
// values, because a dataset keeps the count of its first step.
const std::vector<float> DEPTH[3] = {{0.0f, 0.5f, 1.25f, 0.0f}, {0.1f, 0.75f, 1.5f, 0.0f}, {0.2f, 1.0f, 2.0f, 0.05f}};
// Mixes signs and puts neither the lowest nor the highest value in a fixed corner of the sample:
// the first step runs from -2 in the second cell to 10 in the first.
const std::vector<float> WSE[3] = {{10.0f, -2.0f, 3.5f, 7.0f}, {10.5f, -1.5f, 4.0f, 7.0f}, {11.0f, -1.0f, 4.5f, 6.5f}};
// Pairs (east, north) per cell; magnitudes 5, 0, 10, 1 at the first step.
const std::vector<float> VELOCITY[3] = {{3.0f, 4.0f, 0.0f, 0.0f, -6.0f, 8.0f, 0.0f, -1.0f},
                                        {0.6f, 0.8f, 1.0f, 0.0f, 0.0f, 0.0f, 2.0f, 0.0f},
                                        {-3.0f, -4.0f, 0.0f, 2.0f, 1.0f, 1.0f, 0.0f, 0.5f}};

// Builds the sample file from the outside in: the file, a group inside it, then the datasets
// inside the group, since each create call needs its open parent. It returns void because the
// ASSERT macros leave the function with a plain return.
void write_sample(const std::filesystem::path& path) {
    File file;
    Group group;
    Dataset depth, wse, velocity;
    ASSERT_TRUE(create_file(path, true, file).ok());
    ASSERT_TRUE(create_generic_group(file, "TIMDEP OUTPUT RESULTS", group).ok());
    ASSERT_TRUE(create_scalar_dataset(group, "FLOW DEPTH", "ft or m", "Hours", 9, depth).ok());
    ASSERT_TRUE(create_scalar_dataset(group, "Floodplain Water Surface Elevation", "ft or m", "Hours",
                                      NO_COMPRESSION, wse).ok());
    ASSERT_TRUE(create_vector_dataset(group, "Velocity", "fps or mps", "Hours", NO_COMPRESSION, velocity).ok());
    // The three datasets are advanced together, but each grows on its own: a write call adds one
    // entry to the times and one row of values of that dataset only.
    for (int step = 0; step < 3; ++step) {
        ASSERT_TRUE(write_scalar_timestep(depth, TIMES[step], DEPTH[step]).ok());
        ASSERT_TRUE(write_scalar_timestep(wse, TIMES[step], WSE[step]).ok());
        // The four cells times two components must equal the eight floats passed; the status is
        // kept so that its message appears when the call is refused.
        const Status s = write_vector_timestep(velocity, TIMES[step], 4, 2, VELOCITY[step]);
        ASSERT_TRUE(s.ok()) << s.message;
    }
    // The counts are read before closing, while the handles still describe open datasets. A vector
    // counts as one value per cell, so eight floats make a value count of 4.
    EXPECT_EQ(depth.time_step_count(), 3);
    EXPECT_EQ(velocity.value_count(), 4);
    // Closed from the inside out, datasets first and the file last. Each close reports its own
    // status, so an error while finishing the data would be seen here and not lost in a
    // destructor.
    EXPECT_TRUE(close(depth).ok());
    EXPECT_TRUE(close(wse).ok());
    EXPECT_TRUE(close(velocity).ok());
    EXPECT_TRUE(close(group).ok());
    EXPECT_TRUE(close(file).ok());
    EXPECT_FALSE(file.is_open());
}

// Checks names, types, shapes, storage and values with plain HDF5 calls. Reading back through the
// XMDF layer would let the same mistake in its writer and reader cancel out.
TEST(XmdfFile, WritesTheLayoutThatReadersExpect) {
    ProjectDir dir;
    const auto path = dir.file("TIMDEPNC.HDF5");
    write_sample(path);

    Raw file(H5Fopen(path.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT), H5Fclose);
    ASSERT_GE(file.get(), 0);

    // Root: file type and version.
    {
        // The file type is a dataset in the root group, not an attribute, so it is opened and read
        // like any other dataset.
        Raw set(H5Dopen2(file.get(), "File Type", H5P_DEFAULT), H5Dclose);
        ASSERT_GE(set.get(), 0);
        Raw type(H5Dget_type(set.get()), H5Tclose);
        ASSERT_EQ(H5Tget_class(type.get()), H5T_STRING);
        EXPECT_FALSE(H5Tis_variable_str(type.get()));
        std::string text(H5Tget_size(type.get()), '\0');
        ASSERT_GE(H5Dread(set.get(), type.get(), H5S_ALL, H5S_ALL, H5P_DEFAULT, text.data()), 0);
        EXPECT_EQ(text.substr(0, text.find('\0')), "Xmdf");
    }
    // The vector has a single element, so this also requires that the dataset holds exactly one
    // value, stored as a 32-bit float.
    EXPECT_EQ(read_floats(file.get(), "File Version"), std::vector<float>{FILE_VERSION});

    Raw group(H5Gopen2(file.get(), "TIMDEP OUTPUT RESULTS", H5P_DEFAULT), H5Gclose);
    ASSERT_GE(group.get(), 0);
    EXPECT_EQ(read_string_attribute(group.get(), "Grouptype"), "Generic");
    H5G_info_t info;
    ASSERT_GE(H5Gget_info(group.get(), &info), 0);
    // One link per dataset created: an extra helper object in the group would be counted and fail
    // here.
    EXPECT_EQ(info.nlinks, 3u);

    struct Expected {
        const char* name;
        const char* group_type;
        const char* units;
        int compression;
        const std::vector<float>* steps;
        // Doubles as the switch between the two kinds: 0 expects no third dimension and extremes
        // of the values themselves, 2 expects a third dimension of 2 and extremes of the
        // magnitudes.
        hsize_t components;  // 0 for scalar
    };
    const Expected cases[] = {
        {"FLOW DEPTH", "DATASET SCALAR", "ft or m", 9, DEPTH, 0},
        {"Floodplain Water Surface Elevation", "DATASET SCALAR", "ft or m", -1, WSE, 0},
        {"Velocity", "DATASET VECTOR", "fps or mps", -1, VELOCITY, 2},
    };
    for (const Expected& c : cases) {
        SCOPED_TRACE(c.name);
        // An XMDF dataset is an HDF5 group. Its attributes describe the series, and the HDF5
        // datasets Times, Values, Mins and Maxs inside it hold the numbers.
        Raw set(H5Gopen2(group.get(), c.name, H5P_DEFAULT), H5Gclose);
        ASSERT_GE(set.get(), 0);
        EXPECT_EQ(read_string_attribute(set.get(), "Grouptype"), c.group_type);
        EXPECT_EQ(read_string_attribute(set.get(), "TimeUnits"), "Hours");
        EXPECT_EQ(read_string_attribute(set.get(), "DatasetUnits"), c.units);
        // The requested level is also recorded as an attribute, with -1 for no compression. The
        // filters really applied to the values are checked separately below.
        EXPECT_EQ(read_int_attribute(set.get(), "DatasetCompression"), c.compression);

        EXPECT_EQ(read_doubles(set.get(), "Times"), (std::vector<double>{0.25, 0.5, 1.0}));

        // Values: [nt, n] or [nt, n, 2], extendible in time only, one step per chunk.
        std::vector<hsize_t> max_dims;
        {
            Raw values(H5Dopen2(set.get(), "Values", H5P_DEFAULT), H5Dclose);
            ASSERT_GE(values.get(), 0);
            const auto dims = dims_of(values.get(), &max_dims);
            // Three steps by four cells. The scalar series stay at {3, 4}; the velocity becomes
            // {3, 4, 2}.
            std::vector<hsize_t> expected_dims{3, 4};
            if (c.components != 0) expected_dims.push_back(c.components);
            EXPECT_EQ(dims, expected_dims);
            std::vector<hsize_t> expected_max = expected_dims;
            // Only the step dimension may grow. The cell and component dimensions keep their
            // current size as their maximum.
            expected_max[0] = H5S_UNLIMITED;
            EXPECT_EQ(max_dims, expected_max);
            std::vector<hsize_t> expected_chunk = expected_dims;
            // The chunk shape is {1, 4} or {1, 4, 2}. HDF5 requires chunked storage for a dataset
            // that can grow, and with one step per chunk a new step never has to rewrite a chunk
            // of an earlier one.
            expected_chunk[0] = 1;
            EXPECT_EQ(storage_of(set.get(), "Values").chunk, expected_chunk);
        }
        const Storage storage = storage_of(set.get(), "Values");
        if (c.compression == -1) {
            // Stricter than looking for deflate alone: an uncompressed series must not pass
            // through any other filter either.
            EXPECT_EQ(storage.filter_count, 0);
        } else {
            EXPECT_EQ(storage.deflate_level, c.compression);
        }

        // Joining the steps end to end gives the order in which HDF5 returns the array, with the
        // step index running slowest. The velocity makes 3 * 4 * 2 = 24 floats.
        std::vector<float> expected_values;
        for (int step = 0; step < 3; ++step)
            expected_values.insert(expected_values.end(), c.steps[step].begin(), c.steps[step].end());
        EXPECT_EQ(read_floats(set.get(), "Values"), expected_values);

        // Mins and Maxs of each step: of the values, or of the vector magnitudes.
        std::vector<float> mins, maxs;
        for (int step = 0; step < 3; ++step) {
            const auto& v = c.steps[step];
            if (c.components == 0) {
                // For the water surface this gives minimums of -2, -1.5 and -1 and maximums of 10,
                // 10.5 and 11, one pair per step and not a running extreme over the series.
                mins.push_back(*std::min_element(v.begin(), v.end()));
                maxs.push_back(*std::max_element(v.begin(), v.end()));
            } else {
                const auto m = magnitudes_min_max(v);
                mins.push_back(m[0]);
                maxs.push_back(m[1]);
            }
        }
        // Exact equality is intended: scalar extremes are copies of input floats, and vector
        // extremes are rounded to float in the same way as in magnitudes_min_max.
        EXPECT_EQ(read_floats(set.get(), "Mins"), mins);
        EXPECT_EQ(read_floats(set.get(), "Maxs"), maxs);
        for (const char* series : {"Times", "Mins", "Maxs"}) {
            Raw s(H5Dopen2(set.get(), series, H5P_DEFAULT), H5Dclose);
            std::vector<hsize_t> series_max;
            // All three series must have one entry per step and be able to grow like the values,
            // otherwise a later step could not be recorded in them.
            EXPECT_EQ(dims_of(s.get(), &series_max), std::vector<hsize_t>{3}) << series;
            EXPECT_EQ(series_max, std::vector<hsize_t>{H5S_UNLIMITED}) << series;
        }
    }
}

// Uses literal numbers, independent of the helper that computes the expectations of the layout
// test, so an error shared by that helper and the writer would still be noticed.
TEST(XmdfFile, VectorMinsAndMaxsAreMagnitudes) {
    // First step of the sample: magnitudes 5, 0, 10, 1.
    ProjectDir dir;
    const auto path = dir.file("v.h5");
    write_sample(path);
    Raw file(H5Fopen(path.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT), H5Fclose);
    Raw set(H5Gopen2(file.get(), "TIMDEP OUTPUT RESULTS/Velocity", H5P_DEFAULT), H5Gclose);
    // Extremes taken over the components of the first step would be -6 and 8 instead of 0 and 10.
    EXPECT_EQ(read_floats(set.get(), "Mins")[0], 0.0f);
    EXPECT_EQ(read_floats(set.get(), "Maxs")[0], 10.0f);
    // The third step has magnitudes 5, 2, about 1.41 and 0.5. Its largest comes from (-3, -4),
    // whose components are both negative.
    EXPECT_EQ(read_floats(set.get(), "Maxs")[2], 5.0f);
}

// ---------------------------------------------------------------- closing

TEST(XmdfFile, HandlesLeftOpenAreClosedWithTheirData) {
    // A run that ends early destroys its handles without closing them: the file is still complete.
    ProjectDir dir;
    const auto path = dir.file("TIMDEP.HDF5");
    {
        // Destruction runs in reverse order of declaration, so the dataset goes first, then the
        // group, then the file. The inner scope ends before the file is opened again, so what is
        // read below was written without a single explicit close.
        File file;
        Group group;
        Dataset depth;
        ASSERT_TRUE(create_file(path, true, file).ok());
        ASSERT_TRUE(create_generic_group(file, "TIMDEP NETCDF OUTPUT RESULTS", group).ok());
        ASSERT_TRUE(create_scalar_dataset(group, "FLOW DEPTH", "ft or m", "Hours", -1, depth).ok());
        ASSERT_TRUE(write_scalar_timestep(depth, 0.1, std::vector<float>{1.0f, 2.0f}).ok());
        ASSERT_TRUE(write_scalar_timestep(depth, 0.2, std::vector<float>{3.0f, 4.0f}).ok());
    }
    Raw file(H5Fopen(path.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT), H5Fclose);
    ASSERT_GE(file.get(), 0);
    Raw set(H5Gopen2(file.get(), "TIMDEP NETCDF OUTPUT RESULTS/FLOW DEPTH", H5P_DEFAULT), H5Gclose);
    // The decimal fractions 0.1 and 0.2 have no exact binary form, yet compare equal because the
    // times are stored as doubles and never pass through a float.
    EXPECT_EQ(read_doubles(set.get(), "Times"), (std::vector<double>{0.1, 0.2}));
    EXPECT_EQ(read_floats(set.get(), "Values"), (std::vector<float>{1.0f, 2.0f, 3.0f, 4.0f}));
}

// Shows that a flush alone is enough to make the results readable, which matters to whoever looks
// at the file while a run is still going on.
TEST(XmdfFile, FlushLeavesAReadableFileWhileStillOpen) {
    ProjectDir dir;
    const auto path = dir.file("TIMDEP.HDF5");
    File file;
    Group group;
    Dataset depth;
    ASSERT_TRUE(create_file(path, true, file).ok());
    ASSERT_TRUE(create_generic_group(file, "G", group).ok());
    ASSERT_TRUE(create_scalar_dataset(group, "FLOW DEPTH", "ft or m", "Hours", 9, depth).ok());
    ASSERT_TRUE(write_scalar_timestep(depth, 0.5, std::vector<float>{1.5f, 2.5f, 3.5f}).ok());
    // Until the flush, HDF5 may hold chunks and file structures in its own memory, so a copy made
    // earlier could lack them.
    ASSERT_TRUE(flush(file).ok());

    // A copy of the bytes on disk, taken while the writer still holds the file, reads back complete.
    const auto copy = dir.file("copy.h5");
    // Opening the original again in this process could be answered from the state the library
    // already holds for it. The copy contains only what reached the disk.
    std::filesystem::copy_file(path, copy);
    Raw reader(H5Fopen(copy.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT), H5Fclose);
    ASSERT_GE(reader.get(), 0);
    Raw set(H5Gopen2(reader.get(), "G/FLOW DEPTH", H5P_DEFAULT), H5Gclose);
    EXPECT_EQ(read_floats(set.get(), "Values"), (std::vector<float>{1.5f, 2.5f, 3.5f}));
    EXPECT_EQ(read_doubles(set.get(), "Times"), std::vector<double>{0.5});
}

TEST(XmdfFile, ClosingHandlesThatNeverOpenedSucceeds) {
    // The writers' give-up path closes every handle, also those whose creation failed.
    Dataset dataset;
    // Default-constructed handles own nothing. Closing them must succeed so that cleanup code can
    // close everything without asking which creations worked.
    Group group;
    File file;
    EXPECT_TRUE(close(dataset).ok());
    EXPECT_TRUE(close(group).ok());
    EXPECT_TRUE(close(file).ok());
}

TEST(XmdfFile, OverwriteReplacesAnExistingFile) {
    ProjectDir dir;
    // The old content is not HDF5 at all, so replacing it must not depend on being able to open it
    // as such. The second write_sample call then covers replacing a valid file.
    dir.write("TIMDEP.HDF5", "not an HDF5 file");
    const auto path = dir.file("TIMDEP.HDF5");
    write_sample(path);
    write_sample(path);  // a second run replaces the first run's file
    Raw file(H5Fopen(path.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT), H5Fclose);
    Raw set(H5Gopen2(file.get(), "TIMDEP OUTPUT RESULTS/FLOW DEPTH", H5P_DEFAULT), H5Gclose);
    // Three times and not six: the second run started afresh instead of adding its steps to those
    // of the first.
    EXPECT_EQ(read_doubles(set.get(), "Times").size(), 3u);
}

// ---------------------------------------------------------------- failures

TEST(XmdfFile, UnwritableFolderGivesAnErrorStatusAndPrintsNothing) {
    ProjectDir dir;
    dir.write("plain_file", "x");
    // Missing folder; a "folder" that is a plain file (unwritable even for root).
    const struct {
        std::filesystem::path path;
        // The system's own wording for the failure, which has to appear in the status message next
        // to the path, so a user can tell a missing folder from a wrong one.
        const char* reason;
    } cases[] = {{dir.file("missing_folder") / "TIMDEP.HDF5", "No such file or directory"},
                 {dir.file("plain_file") / "TIMDEP.HDF5", "Not a directory"}};
    for (const auto& [path, reason] : cases) {
        SCOPED_TRACE(path.string());
        File file;
        ::testing::internal::CaptureStderr();
        // The capture starts just before this call and ends just after it, because HDF5 by default
        // prints its error stack to stderr when a call fails. The layer has to keep that quiet and
        // report through the status alone.
        const Status status = create_file(path, true, file);
        const std::string printed = ::testing::internal::GetCapturedStderr();
        // Both properties matter to callers: every error tested by sign is negative, and this one
        // can be told apart by its code.
        EXPECT_LT(status.code, 0);
        EXPECT_EQ(status.code, ERROR_FILE);
        EXPECT_NE(status.message.find(path.string()), std::string::npos) << status.message;
        EXPECT_NE(status.message.find(reason), std::string::npos) << status.message;
        EXPECT_EQ(printed, "") << "HDF5 printed its error stack";
        EXPECT_FALSE(file.is_open());

        // The give-up path: everything after it reports an error, nothing crashes.
        Group group;
        Dataset dataset;
        // The failure travels down the chain: the file is not open, so the group is refused, then
        // the dataset for want of a group, then the write for want of a dataset. Each reports
        // ERROR_ARGUMENT because its parent or target handle is not open.
        EXPECT_EQ(create_generic_group(file, "G", group).code, ERROR_ARGUMENT);
        EXPECT_EQ(create_scalar_dataset(group, "D", "ft or m", "Hours", -1, dataset).code, ERROR_ARGUMENT);
        EXPECT_EQ(write_scalar_timestep(dataset, 1.0, std::vector<float>{1.0f}).code, ERROR_ARGUMENT);
        EXPECT_TRUE(close(file).ok());
    }
}

TEST(XmdfFile, WithoutOverwriteAnExistingFileIsKept) {
    ProjectDir dir;
    dir.write("TIMDEP.HDF5", "earlier results");
    File file;
    const Status status = create_file(dir.file("TIMDEP.HDF5"), false, file);
    EXPECT_EQ(status.code, ERROR_FILE);
    // The file must keep its bytes, not merely exist: a creation that truncated it before failing
    // would be caught here.
    EXPECT_EQ(dir.read("TIMDEP.HDF5"), "earlier results");
}

// Mixes refused calls with valid ones on the same open file, then reads the file back to show that
// the refused calls left neither objects nor partial steps behind.
TEST(XmdfFile, BadCallsAreRefusedWithoutDamagingTheFile) {
    ProjectDir dir;
    const auto path = dir.file("x.h5");
    File file;
    Group group;
    // "other" is the target of the creations that must fail; it has to be still closed after all
    // of them.
    Dataset depth, velocity, other;
    ASSERT_TRUE(create_file(path, true, file).ok());
    ASSERT_TRUE(create_generic_group(file, "G", group).ok());
    ASSERT_TRUE(create_scalar_dataset(group, "D", "ft or m", "Hours", -1, depth).ok());
    ASSERT_TRUE(create_vector_dataset(group, "V", "fps or mps", "Hours", -1, velocity).ok());

    ::testing::internal::CaptureStderr();
    // Compression is -1 or a level 0..9.
    EXPECT_EQ(create_scalar_dataset(group, "C", "ft or m", "Hours", 10, other).code, ERROR_ARGUMENT);
    // 10 and -2 are the nearest values outside the accepted range, so a bound that is off by one
    // fails here.
    EXPECT_EQ(create_scalar_dataset(group, "C", "ft or m", "Hours", -2, other).code, ERROR_ARGUMENT);
    // A name taken already, a name that would be a path, an empty group name.
    const Status taken = create_scalar_dataset(group, "D", "ft or m", "Hours", -1, other);
    // The arguments are valid in themselves and the clash is only found in the file, hence a
    // different code than for a bad argument. The message names the dataset with its group, "G/D".
    EXPECT_EQ(taken.code, ERROR_DATASET);
    EXPECT_NE(taken.message.find("G/D"), std::string::npos) << taken.message;
    // HDF5 reads a slash as a step into a subgroup, so "A/B" would address an object "B" inside a
    // group "A" and not a dataset of that name.
    EXPECT_EQ(create_scalar_dataset(group, "A/B", "ft or m", "Hours", -1, other).code, ERROR_ARGUMENT);
    Group unnamed;
    EXPECT_EQ(create_generic_group(file, "", unnamed).code, ERROR_ARGUMENT);
    EXPECT_FALSE(other.is_open());

    // The first step fixes the number of values per step at 3, which the short write below then
    // violates.
    ASSERT_TRUE(write_scalar_timestep(depth, 1.0, std::vector<float>{1, 2, 3}).ok());
    // Another number of values than the first step; no values; vector values for a scalar.
    EXPECT_EQ(write_scalar_timestep(depth, 2.0, std::vector<float>{1, 2}).code, ERROR_ARGUMENT);
    EXPECT_EQ(write_scalar_timestep(depth, 2.0, std::vector<float>{}).code, ERROR_ARGUMENT);
    // Three values of two components match the six floats, so the only thing wrong is that the
    // target is a scalar dataset.
    EXPECT_EQ(write_vector_timestep(depth, 2.0, 3, 2, std::vector<float>(6, 0.0f)).code, ERROR_ARGUMENT);
    // Vector: a count that does not match the values, one component, scalar values.
    EXPECT_EQ(write_vector_timestep(velocity, 1.0, 3, 2, std::vector<float>(5, 0.0f)).code, ERROR_ARGUMENT);
    // Here 3 * 1 agrees with the three floats, so the refusal is about the component count and not
    // the size.
    EXPECT_EQ(write_vector_timestep(velocity, 1.0, 3, 1, std::vector<float>(3, 0.0f)).code, ERROR_ARGUMENT);
    EXPECT_EQ(write_scalar_timestep(velocity, 1.0, std::vector<float>(3, 0.0f)).code, ERROR_ARGUMENT);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");

    // A valid step still goes through after the refused ones, and it becomes step 2 and not a
    // later one.
    ASSERT_TRUE(write_scalar_timestep(depth, 3.0, std::vector<float>{4, 5, 6}).ok());
    EXPECT_EQ(depth.time_step_count(), 2);
    // The velocity never had a successful write, so its refused calls must not have counted as
    // steps.
    EXPECT_EQ(velocity.time_step_count(), 0);
    ASSERT_TRUE(close(depth).ok());
    // After close the handle is no longer a valid target; the write is refused instead of reaching
    // a closed identifier.
    EXPECT_EQ(write_scalar_timestep(depth, 4.0, std::vector<float>{7, 8, 9}).code, ERROR_ARGUMENT);
    ASSERT_TRUE(close(velocity).ok());
    ASSERT_TRUE(close(group).ok());
    ASSERT_TRUE(close(file).ok());

    Raw reader(H5Fopen(path.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT), H5Fclose);
    Raw set(H5Gopen2(reader.get(), "G/D", H5P_DEFAULT), H5Gclose);
    // Neither the refused time 2.0 nor the time 4.0 written after closing appears, and the values
    // and extremes below have the same two steps.
    EXPECT_EQ(read_doubles(set.get(), "Times"), (std::vector<double>{1.0, 3.0}));
    EXPECT_EQ(read_floats(set.get(), "Values"), (std::vector<float>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(read_floats(set.get(), "Mins"), (std::vector<float>{1, 4}));
    EXPECT_EQ(read_floats(set.get(), "Maxs"), (std::vector<float>{3, 6}));
    H5G_info_t info;
    Raw g(H5Gopen2(reader.get(), "G", H5P_DEFAULT), H5Gclose);
    ASSERT_GE(H5Gget_info(g.get(), &info), 0);
    EXPECT_EQ(info.nlinks, 2u);  // "D" and "V" only
}

TEST(XmdfFile, NotANumberIsLeftOutOfMinsAndMaxs) {
    ProjectDir dir;
    const auto path = dir.file("n.h5");
    File file;
    Group group;
    Dataset depth;
    ASSERT_TRUE(create_file(path, true, file).ok());
    ASSERT_TRUE(create_generic_group(file, "G", group).ok());
    ASSERT_TRUE(create_scalar_dataset(group, "D", "ft or m", "Hours", -1, depth).ok());
    // Placed first in the step on purpose: a search that takes the first value as its starting
    // extreme would keep it, since comparisons with NaN are false.
    const float nan = std::nanf("");
    ASSERT_TRUE(write_scalar_timestep(depth, 1.0, std::vector<float>{nan, 2.0f, -1.0f}).ok());
    // With no number to choose from, the extremes themselves become NaN instead of some starting
    // value of the search.
    ASSERT_TRUE(write_scalar_timestep(depth, 2.0, std::vector<float>{nan, nan, nan}).ok());
    ASSERT_TRUE(close(depth).ok());
    ASSERT_TRUE(close(group).ok());
    ASSERT_TRUE(close(file).ok());

    Raw reader(H5Fopen(path.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT), H5Fclose);
    Raw set(H5Gopen2(reader.get(), "G/D", H5P_DEFAULT), H5Gclose);
    const auto mins = read_floats(set.get(), "Mins");
    const auto maxs = read_floats(set.get(), "Maxs");
    // Stops the test before the indexing below if a step has no entry; both steps must have one,
    // including the step made only of NaN.
    ASSERT_EQ(mins.size(), 2u);
    EXPECT_EQ(mins[0], -1.0f);
    EXPECT_EQ(maxs[0], 2.0f);
    // NaN is not equal to itself, so an equality check could not succeed here.
    EXPECT_TRUE(std::isnan(mins[1]));
    EXPECT_TRUE(std::isnan(maxs[1]));
}

}  // namespace
}  // namespace rivula::hdf5
