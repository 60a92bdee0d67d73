// HDF5 result files in the XMDF layout.
//
// A thin layer over libhdf5 that writes time series of cell values in the
// layout that readers of XMDF files expect:
//
//   /File Type                 dataset, fixed-length string "Xmdf"
//   /File Version              dataset, f32 (FILE_VERSION)
//   /<group>                   attribute Grouptype = "Generic"
//     /<dataset>               attributes Grouptype = "DATASET SCALAR" or "DATASET VECTOR",
//                              TimeUnits, DatasetUnits, DatasetCompression (i32)
//       Times                  f64 [nt], extendible
//       Values                 f32 [nt, n] (scalar) or [nt, n, c] (vector), extendible
//                              first dimension, one time step per chunk, deflate at the
//                              dataset's compression level unless it is -1
//       Mins, Maxs             f32 [nt], extendible: the smallest and largest value of
//                              each time step (the vector magnitude for vectors)
//
// The number of time steps is the extent of Times (and of the first dimension of
// Values, Mins and Maxs); no separate count is stored. Values is created by the
// first time step, which fixes n (and c); later steps must give the same counts.
//
// The operations follow the result writers' calls one for one: create a file,
// a generic group, scalar and vector datasets, append a time step, close. Each
// returns a Status (code 0 on success, negative on failure, with a message
// naming the file and the object); nothing throws and nothing prints. HDF5's own
// error printing is switched off during every call of this layer.
//
// Handles (File, Group, Dataset) own their HDF5 objects: they are move-only,
// and a handle still open when it is destroyed is closed then, so a run that
// ends early still leaves complete files. Closing a handle that is not open
// does nothing and succeeds. libhdf5 is not thread-safe: call this layer from
// one thread only (the result writers run on the main thread).
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace rivula::hdf5 {

// Value of the root dataset "File Version".
constexpr float FILE_VERSION = 99.99f;
// Compression value that writes Values without the deflate filter; 0 to 9 are deflate levels.
constexpr int NO_COMPRESSION = -1;

// Outcome of one call: code 0 on success, negative on failure.
struct Status {
    int code = 0;
    std::string message;  // empty on success

    bool ok() const { return code >= 0; }
};

// Failure codes.
constexpr int ERROR_FILE = -1;      // the file could not be created, written, flushed or closed
constexpr int ERROR_GROUP = -2;     // a group could not be created or closed
constexpr int ERROR_DATASET = -3;   // a dataset could not be created, written or closed
constexpr int ERROR_ARGUMENT = -4;  // a closed handle, a bad name, count or compression value

// Gives the operations below access to the handles' identifiers.
struct Access;

// An open result file.
class File {
public:
    File() = default;
    ~File();
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    bool is_open() const { return id_ >= 0; }
    const std::filesystem::path& path() const { return path_; }

private:
    friend struct Access;

    std::int64_t id_ = -1;
    std::filesystem::path path_;
};

// An open generic group.
class Group {
public:
    Group() = default;
    ~Group();
    Group(Group&& other) noexcept;
    Group& operator=(Group&& other) noexcept;
    Group(const Group&) = delete;
    Group& operator=(const Group&) = delete;

    bool is_open() const { return id_ >= 0; }
    const std::string& name() const { return name_; }

private:
    friend struct Access;

    std::int64_t id_ = -1;
    std::string name_;        // path of the group in the file
    std::string file_label_;  // file name for messages
};

// An open scalar or vector dataset: its group and the four series in it.
class Dataset {
public:
    Dataset() = default;
    ~Dataset();
    Dataset(Dataset&& other) noexcept;
    Dataset& operator=(Dataset&& other) noexcept;
    Dataset(const Dataset&) = delete;
    Dataset& operator=(const Dataset&) = delete;

    bool is_open() const { return group_id_ >= 0; }
    bool is_vector() const { return vector_; }
    const std::string& name() const { return name_; }
    // Time steps written so far.
    std::int64_t time_step_count() const { return steps_; }
    // Values per time step (cells), fixed by the first time step; 0 before it.
    std::int64_t value_count() const { return values_per_step_; }

private:
    friend struct Access;

    std::int64_t group_id_ = -1;
    std::int64_t times_id_ = -1;
    std::int64_t values_id_ = -1;  // created by the first time step
    std::int64_t mins_id_ = -1;
    std::int64_t maxs_id_ = -1;
    bool vector_ = false;
    int compression_ = NO_COMPRESSION;
    int components_ = 0;
    std::int64_t values_per_step_ = 0;
    std::int64_t steps_ = 0;
    std::string name_;  // "<file>: <group>/<dataset>" for messages
};

// Each create call makes its handle refer to the new object; a handle that was open
// is closed first. Group and dataset names are one level (not empty, no "/"),
// stored exactly as given (trailing blanks included).

// Creates a result file with the root datasets "File Type" and "File Version".
// With overwrite an existing file is replaced; without it an existing file is an error.
Status create_file(const std::filesystem::path& name, bool overwrite, File& file);

// Creates a group with Grouptype "Generic" under the root of the file.
Status create_generic_group(File& file, std::string_view path, Group& group);

// Creates a dataset in a group. units and time_units are stored as the attributes
// DatasetUnits and TimeUnits; compression is NO_COMPRESSION or a deflate level 0..9.
Status create_scalar_dataset(Group& group, std::string_view name, std::string_view units,
                             std::string_view time_units, int compression, Dataset& dataset);
Status create_vector_dataset(Group& group, std::string_view name, std::string_view units,
                             std::string_view time_units, int compression, Dataset& dataset);

// Appends one time step at time (in the dataset's time units): values holds one value
// per cell (scalar), or number_of_components (2 or 3) values per cell, cell by cell
// (vector). The number of values must be positive and equal that of the dataset's
// first step. Times need not increase: several steps may carry the same time. A
// refused or failed step leaves the dataset as it was.
Status write_scalar_timestep(Dataset& dataset, double time, std::span<const float> values);
Status write_vector_timestep(Dataset& dataset, double time, std::int64_t number_of_values,
                             int number_of_components, std::span<const float> values);

// Writes everything buffered so far to the file, so that it can be read as it stands.
Status flush(File& file);

// Close a dataset, a group or a file. Closing one that is not open succeeds.
Status close(Dataset& dataset);
Status close(Group& group);
Status close(File& file);

}  // namespace rivula::hdf5
