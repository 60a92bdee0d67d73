// HDF5 result files in the XMDF layout: the operations of xmdf.h over libhdf5.
#include "platform/hdf5/xmdf.h"

#include <hdf5.h>

#include <cmath>
#include <cstddef>
#include <limits>
#include <type_traits>
#include <utility>

namespace rivula::hdf5 {

// The handles in xmdf.h store identifiers as std::int64_t, which keeps hdf5.h out of the header.
// close_into also binds those members to a hid_t reference, and that compiles only while the two
// types are the same.
static_assert(std::is_same_v<hid_t, std::int64_t>, "handles keep HDF5 identifiers as std::int64_t");

namespace {

// Names of the layout.
constexpr const char* FILE_TYPE_NAME = "File Type";
constexpr const char* FILE_TYPE = "Xmdf";
constexpr const char* FILE_VERSION_NAME = "File Version";
constexpr const char* GROUP_TYPE_ATTR = "Grouptype";
constexpr const char* GROUP_TYPE_GENERIC = "Generic";
constexpr const char* GROUP_TYPE_SCALAR = "DATASET SCALAR";
constexpr const char* GROUP_TYPE_VECTOR = "DATASET VECTOR";
constexpr const char* TIME_UNITS_ATTR = "TimeUnits";
constexpr const char* DATASET_UNITS_ATTR = "DatasetUnits";
// Holds the compression value as passed by the caller, so a dataset written without deflate
// carries -1 here.
constexpr const char* COMPRESSION_ATTR = "DatasetCompression";
constexpr const char* TIMES_NAME = "Times";
constexpr const char* VALUES_NAME = "Values";
constexpr const char* MINS_NAME = "Mins";
constexpr const char* MAXS_NAME = "Maxs";

// Time steps per chunk of the one-dimensional series (Times, Mins, Maxs).
constexpr hsize_t SERIES_CHUNK_STEPS = 64;
// HDF5 refuses chunks of 4 GiB or more; one time step of Values is one chunk.
constexpr std::uint64_t MAX_CHUNK_BYTES = 0xFFFFFFFFull;

// Switches HDF5's automatic error printing off while a call of this layer runs,
// and puts back whatever was set before.
class QuietErrors {
public:
    // Only the printing stops: HDF5 still records errors on its stack, which is where hdf5_reason
    // reads them. Objects of this class may nest, as when a create operation calls close: the
    // inner one saves and restores the null handler, the outer one the caller's. Declare it first
    // in a function, so that it is destroyed last and also covers the closers run by local Id
    // objects.
    QuietErrors() {
        H5Eget_auto2(H5E_DEFAULT, &func_, &data_);
        H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
    }
    ~QuietErrors() { H5Eset_auto2(H5E_DEFAULT, func_, data_); }
    QuietErrors(const QuietErrors&) = delete;
    QuietErrors& operator=(const QuietErrors&) = delete;

private:
    H5E_auto2_t func_ = nullptr;
    void* data_ = nullptr;
};

// An HDF5 identifier closed when it goes out of scope, unless released.
class Id {
public:
    // The closer must match the kind of identifier (H5Dclose for a dataset, H5Gclose for a group).
    // The result of an HDF5 create call can be passed in unchecked: a negative identifier is held
    // as invalid and never closed.
    Id(hid_t id, herr_t (*closer)(hid_t)) : id_(id), closer_(closer) {}
    ~Id() {
        if (id_ >= 0) closer_(id_);
    }
    // The source is left invalid, so that only one of the two objects closes the identifier.
    Id(Id&& other) noexcept : id_(other.release()), closer_(other.closer_) {}
    Id(const Id&) = delete;
    Id& operator=(const Id&) = delete;
    Id& operator=(Id&&) = delete;

    hid_t get() const { return id_; }
    bool valid() const { return id_ >= 0; }
    // Hands ownership to the caller; the destructor then finds a negative identifier and does
    // nothing.
    hid_t release() { return std::exchange(id_, H5I_INVALID_HID); }

private:
    hid_t id_;
    herr_t (*closer_)(hid_t);
};

// The innermost description on HDF5's error stack (the most specific reason),
// then clears the stack. A system error keeps only the system's message
// ("No such file or directory"), not the open flags around it.
herr_t keep_description(unsigned, const H5E_error2_t* error, void* data) {
    // Each entry visited overwrites the one before, so the last non-empty description stays.
    // Returning 0 tells HDF5 to carry on with the walk.
    if (error->desc != nullptr && error->desc[0] != '\0') *static_cast<std::string*>(data) = error->desc;
    return 0;
}

std::string hdf5_reason() {
    std::string reason;
    // Walking downward starts at the API function and ends at the innermost one, so
    // keep_description finishes with the deepest entry.
    H5Ewalk2(H5E_DEFAULT, H5E_WALK_DOWNWARD, keep_description, &reason);
    H5Eclear2(H5E_DEFAULT);
    constexpr std::string_view system_tag = "error message = '";
    const auto tag = reason.find(system_tag);
    if (tag != std::string::npos) {
        // For a description such as "unable to open file: errno = 2, error message = 'No such file
        // or directory', flags = 0", start is the character after the opening quote and end is the
        // next quote, which gives "No such file or directory". Without a closing quote the whole
        // description is returned.
        const auto start = tag + system_tag.size();
        const auto end = reason.find('\'', start);
        if (end != std::string::npos) return reason.substr(start, end - start);
    }
    return reason;
}

// Consumes the HDF5 error stack, so call it before any further HDF5 call that could reset the
// stack. When the stack gives no description, the message is what alone, without a trailing colon.
Status failure(int code, const std::string& what) {
    const std::string reason = hdf5_reason();
    return Status{code, reason.empty() ? what : what + ": " + reason};
}

// For refusals decided by the checks in this layer: no HDF5 reason is added, and the stack is
// cleared so that an old entry cannot turn up in a later message.
Status argument_error(const std::string& what) {
    H5Eclear2(H5E_DEFAULT);
    return Status{ERROR_ARGUMENT, what};
}

std::string in_quotes(std::string_view text) { return "\"" + std::string(text) + "\""; }

// A name of one group level: not empty, no "/" (which would make a path).
bool valid_name(std::string_view name) { return !name.empty() && name.find('/') == std::string_view::npos; }

// Fixed-length, null-terminated string type holding text.
Id string_type(std::string_view text) {
    Id type(H5Tcopy(H5T_C_S1), H5Tclose);
    if (!type.valid()) return type;
    // The extra byte holds the terminator: "Generic" has 7 characters and gets size 8. It also
    // lets empty text work, with size 1, because HDF5 does not accept a string type of size 0.
    if (H5Tset_size(type.get(), text.size() + 1) < 0 || H5Tset_strpad(type.get(), H5T_STR_NULLTERM) < 0)
        return Id(H5I_INVALID_HID, H5Tclose);
    return type;
}

bool write_string_attribute(hid_t object, const char* name, std::string_view text) {
    // A string_view need not end in a null character, but the write reads text.size() + 1 bytes.
    // The copy supplies that terminator.
    const std::string buffer(text);
    Id type = string_type(text);
    Id space(H5Screate(H5S_SCALAR), H5Sclose);
    if (!type.valid() || !space.valid()) return false;
    Id attr(H5Acreate2(object, name, type.get(), space.get(), H5P_DEFAULT, H5P_DEFAULT), H5Aclose);
    return attr.valid() && H5Awrite(attr.get(), type.get(), buffer.c_str()) >= 0;
}

bool write_int_attribute(hid_t object, const char* name, int value) {
    Id space(H5Screate(H5S_SCALAR), H5Sclose);
    if (!space.valid()) return false;
    // The file type is fixed as 32-bit little-endian on every platform; HDF5 converts from the
    // native int in the write below.
    Id attr(H5Acreate2(object, name, H5T_STD_I32LE, space.get(), H5P_DEFAULT, H5P_DEFAULT), H5Aclose);
    return attr.valid() && H5Awrite(attr.get(), H5T_NATIVE_INT, &value) >= 0;
}

// A one-element dataset holding a string.
bool write_string_dataset(hid_t parent, const char* name, std::string_view text) {
    const std::string buffer(text);
    // Root datasets have rank 1 and extent 1, unlike the attributes above, which use a scalar
    // dataspace.
    const hsize_t dims[1] = {1};
    Id type = string_type(text);
    Id space(H5Screate_simple(1, dims, nullptr), H5Sclose);
    if (!type.valid() || !space.valid()) return false;
    Id set(H5Dcreate2(parent, name, type.get(), space.get(), H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT), H5Dclose);
    return set.valid() && H5Dwrite(set.get(), type.get(), H5S_ALL, H5S_ALL, H5P_DEFAULT, buffer.c_str()) >= 0;
}

// A one-element dataset holding a single-precision real.
bool write_float_dataset(hid_t parent, const char* name, float value) {
    const hsize_t dims[1] = {1};
    Id space(H5Screate_simple(1, dims, nullptr), H5Sclose);
    if (!space.valid()) return false;
    Id set(H5Dcreate2(parent, name, H5T_IEEE_F32LE, space.get(), H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT),
           H5Dclose);
    return set.valid() && H5Dwrite(set.get(), H5T_NATIVE_FLOAT, H5S_ALL, H5S_ALL, H5P_DEFAULT, &value) >= 0;
}

// An empty extendible series of rank 1 to 3: dims {0, inner...}, one chunk per
// chunk_steps time steps, deflated at level compression unless it is NO_COMPRESSION.
hid_t create_series(hid_t parent, const char* name, hid_t file_type, int rank, const hsize_t* inner,
                    hsize_t chunk_steps, int compression) {
    // The caller owns the returned identifier, which is negative on failure. inner holds rank - 1
    // extents and may be null for rank 1, where the loop does not run. With rank 3, inner {1000,
    // 2} and chunk_steps 1, dims is {0, 1000, 2}, max_dims is {unlimited, 1000, 2} and chunk is
    // {1, 1000, 2}.
    hsize_t dims[3] = {0, 0, 0};
    hsize_t max_dims[3] = {H5S_UNLIMITED, 0, 0};
    hsize_t chunk[3] = {chunk_steps, 0, 0};
    for (int d = 1; d < rank; ++d) dims[d] = max_dims[d] = chunk[d] = inner[d - 1];
    Id space(H5Screate_simple(rank, dims, max_dims), H5Sclose);
    Id props(H5Pcreate(H5P_DATASET_CREATE), H5Pclose);
    if (!space.valid() || !props.valid()) return H5I_INVALID_HID;
    // HDF5 allows an unlimited dimension only in a chunked dataset, so this is needed even without
    // compression.
    if (H5Pset_chunk(props.get(), rank, chunk) < 0) return H5I_INVALID_HID;
    // Level 0 still installs the deflate filter; only NO_COMPRESSION leaves it out.
    if (compression != NO_COMPRESSION && H5Pset_deflate(props.get(), static_cast<unsigned>(compression)) < 0)
        return H5I_INVALID_HID;
    return H5Dcreate2(parent, name, file_type, space.get(), H5P_DEFAULT, props.get(), H5P_DEFAULT);
}

// Grows a series to steps + 1 time steps and writes the last one from memory of memory_type.
bool append_step(hid_t set, hid_t memory_type, int rank, const hsize_t* inner, hsize_t steps,
                 const void* data) {
    // steps is the number of time steps already stored and so also the zero-based index of the new
    // one. With steps = 4 the extent becomes 5, and the selection starts at 4 and covers one step.
    // rank and inner must be those the series was created with, and data must hold the product of
    // the inner extents, or one element for rank 1.
    hsize_t new_dims[3] = {steps + 1, 0, 0};
    hsize_t start[3] = {steps, 0, 0};
    hsize_t count[3] = {1, 0, 0};
    for (int d = 1; d < rank; ++d) new_dims[d] = count[d] = inner[d - 1];
    if (H5Dset_extent(set, new_dims) < 0) return false;
    // Fetch the file space after the extent has grown: H5Dget_space returns a copy, and one taken
    // earlier would still have the old extent, leaving the new step outside it.
    Id file_space(H5Dget_space(set), H5Sclose);
    Id memory_space(H5Screate_simple(rank, count, nullptr), H5Sclose);
    if (!file_space.valid() || !memory_space.valid()) return false;
    if (H5Sselect_hyperslab(file_space.get(), H5S_SELECT_SET, start, nullptr, count, nullptr) < 0) return false;
    return H5Dwrite(set, memory_type, memory_space.get(), file_space.get(), H5P_DEFAULT, data) >= 0;
}

// Sets the first dimension of a series back to steps (after a failed append).
void shrink_to(hid_t set, int rank, const hsize_t* inner, hsize_t steps) {
    // Has the same rank and inner rules as append_step. For a series that had not grown yet, the
    // extent is simply set to the value it already has.
    if (set < 0) return;
    hsize_t dims[3] = {steps, 0, 0};
    for (int d = 1; d < rank; ++d) dims[d] = inner[d - 1];
    H5Dset_extent(set, dims);
}

// Closes an identifier of the given kind, keeping the first failure in status.
void close_into(hid_t& id, herr_t (*closer)(hid_t), int code, const std::string& what, Status& status) {
    if (id < 0) return;
    const herr_t result = closer(id);
    // The identifier is dropped even when closing failed, so the handle counts as closed and a
    // later close or destructor does not try it again.
    id = H5I_INVALID_HID;
    // Later failures do not replace the first one, which lets a caller close several identifiers
    // in a row and report one status.
    if (result < 0 && status.ok()) status = failure(code, what);
    H5Eclear2(H5E_DEFAULT);
}

}  // namespace

// ---------------------------------------------------------------- handle plumbing

struct Access {
    static Status create_file(const std::filesystem::path& name, bool overwrite, File& file);
    static Status create_generic_group(File& file, std::string_view path, Group& group);
    // Serves both the scalar and the vector call; vector selects the Grouptype text and is
    // remembered in the dataset for checking its time steps.
    static Status create_dataset(Group& group, std::string_view name, std::string_view units,
                                 std::string_view time_units, int compression, bool vector, Dataset& dataset);
    static Status write_timestep(Dataset& dataset, double time, std::int64_t number_of_values,
                                 int number_of_components, bool vector, std::span<const float> values);
    static Status flush(File& file);
    static Status close(Dataset& dataset);
    static Status close(Group& group);
    static Status close(File& file);
};

// A destructor cannot return the Status, so a failure here goes unnoticed. Callers who need to
// know whether closing worked must call close themselves first.
File::~File() { Access::close(*this); }
File::File(File&& other) noexcept
    : id_(std::exchange(other.id_, H5I_INVALID_HID)), path_(std::move(other.path_)) {}
File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        // Whatever this handle had open is closed before it takes the other identifier, which
        // would otherwise overwrite it and leave it open. The self-assignment test keeps the
        // handle from closing its own file.
        Access::close(*this);
        id_ = std::exchange(other.id_, H5I_INVALID_HID);
        path_ = std::move(other.path_);
    }
    return *this;
}

Group::~Group() { Access::close(*this); }
Group::Group(Group&& other) noexcept
    : id_(std::exchange(other.id_, H5I_INVALID_HID)),
      name_(std::move(other.name_)),
      file_label_(std::move(other.file_label_)) {}
Group& Group::operator=(Group&& other) noexcept {
    if (this != &other) {
        Access::close(*this);
        id_ = std::exchange(other.id_, H5I_INVALID_HID);
        name_ = std::move(other.name_);
        file_label_ = std::move(other.file_label_);
    }
    return *this;
}

Dataset::~Dataset() { Access::close(*this); }
// The default member initializers have already set each identifier to -1, so the close inside the
// assignment returns at once.
Dataset::Dataset(Dataset&& other) noexcept { *this = std::move(other); }
Dataset& Dataset::operator=(Dataset&& other) noexcept {
    if (this != &other) {
        Access::close(*this);
        group_id_ = std::exchange(other.group_id_, H5I_INVALID_HID);
        times_id_ = std::exchange(other.times_id_, H5I_INVALID_HID);
        values_id_ = std::exchange(other.values_id_, H5I_INVALID_HID);
        mins_id_ = std::exchange(other.mins_id_, H5I_INVALID_HID);
        maxs_id_ = std::exchange(other.maxs_id_, H5I_INVALID_HID);
        vector_ = other.vector_;
        compression_ = other.compression_;
        components_ = other.components_;
        // The counts of the source are reset along with its identifiers, so a moved-from dataset
        // reports no values and no time steps.
        values_per_step_ = std::exchange(other.values_per_step_, 0);
        steps_ = std::exchange(other.steps_, 0);
        name_ = std::move(other.name_);
    }
    return *this;
}

// ---------------------------------------------------------------- operations

Status Access::create_file(const std::filesystem::path& name, bool overwrite, File& file) {
    QuietErrors quiet;
    // The old file is closed before the arguments are checked, so a refused or failed call also
    // leaves the handle not open. The other create operations do the same with their handles.
    close(file);
    const std::string what = "cannot create HDF5 file " + in_quotes(name.string());
    if (name.empty()) return argument_error(what + ": empty file name");
    // H5F_ACC_TRUNC empties an existing file, while H5F_ACC_EXCL makes the call fail if the file
    // exists.
    Id id(H5Fcreate(name.c_str(), overwrite ? H5F_ACC_TRUNC : H5F_ACC_EXCL, H5P_DEFAULT, H5P_DEFAULT), H5Fclose);
    if (!id.valid()) return failure(ERROR_FILE, what);
    if (!write_string_dataset(id.get(), FILE_TYPE_NAME, FILE_TYPE) ||
        !write_float_dataset(id.get(), FILE_VERSION_NAME, FILE_VERSION))
        return failure(ERROR_FILE, what);
    // Ownership passes to the handle only after both root datasets are written. On the error
    // returns above, Id closes the file and the handle stays closed.
    file.id_ = id.release();
    file.path_ = name;
    return {};
}

Status Access::create_generic_group(File& file, std::string_view path, Group& group) {
    QuietErrors quiet;
    close(group);
    const std::string what = "cannot create group " + in_quotes(path) + " in HDF5 file " + in_quotes(file.path_.string());
    if (!file.is_open()) return argument_error(what + ": the file is not open");
    if (!valid_name(path)) return argument_error(what + ": bad group name");
    Id id(H5Gcreate2(file.id_, std::string(path).c_str(), H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT), H5Gclose);
    if (!id.valid() || !write_string_attribute(id.get(), GROUP_TYPE_ATTR, GROUP_TYPE_GENERIC))
        return failure(ERROR_GROUP, what);
    group.id_ = id.release();
    group.name_ = std::string(path);
    // The file name is copied because the group keeps no reference to its File, yet its own
    // messages and those of its datasets name the file.
    group.file_label_ = file.path_.string();
    return {};
}

Status Access::create_dataset(Group& group, std::string_view name, std::string_view units,
                              std::string_view time_units, int compression, bool vector, Dataset& dataset) {
    QuietErrors quiet;
    close(dataset);
    // For file run.h5, group Results and dataset depth the label is "run.h5": Results/depth, with
    // the quotes around the file name only.
    const std::string label = in_quotes(group.file_label_) + ": " + group.name_ + "/" + std::string(name);
    const std::string what = "cannot create dataset " + label;
    if (!group.is_open()) return argument_error(what + ": the group is not open");
    if (!valid_name(name)) return argument_error(what + ": bad dataset name");
    // NO_COMPRESSION is itself negative, so it has to be let through before the range test. Thus
    // -1 and 0 to 9 pass, while -2 and 10 are refused.
    if (compression != NO_COMPRESSION && (compression < 0 || compression > 9))
        return argument_error(what + ": compression " + std::to_string(compression) +
                              " is neither -1 nor a level 0 to 9");
    // Checked here because Values, the one series that uses the filter, is not created until the
    // first time step. A libhdf5 build can also have deflate for reading only, hence the test of
    // the encode flag.
    if (compression != NO_COMPRESSION) {
        unsigned int config = 0;
        if (H5Zfilter_avail(H5Z_FILTER_DEFLATE) <= 0 || H5Zget_filter_info(H5Z_FILTER_DEFLATE, &config) < 0 ||
            (config & H5Z_FILTER_CONFIG_ENCODE_ENABLED) == 0)
            return failure(ERROR_DATASET, what + ": the deflate filter is not available");
    }

    Id id(H5Gcreate2(group.id_, std::string(name).c_str(), H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT), H5Gclose);
    if (!id.valid() ||
        !write_string_attribute(id.get(), GROUP_TYPE_ATTR, vector ? GROUP_TYPE_VECTOR : GROUP_TYPE_SCALAR) ||
        !write_string_attribute(id.get(), TIME_UNITS_ATTR, time_units) ||
        !write_string_attribute(id.get(), DATASET_UNITS_ATTR, units) ||
        !write_int_attribute(id.get(), COMPRESSION_ATTR, compression))
        return failure(ERROR_DATASET, what);
    // Times, Mins and Maxs stay uncompressed whatever the dataset's level. A chunk of 64 steps
    // takes 512 bytes for Times and 256 for Mins or Maxs, and step 65 starts a second chunk.
    Id times(create_series(id.get(), TIMES_NAME, H5T_IEEE_F64LE, 1, nullptr, SERIES_CHUNK_STEPS, NO_COMPRESSION),
             H5Dclose);
    Id mins(create_series(id.get(), MINS_NAME, H5T_IEEE_F32LE, 1, nullptr, SERIES_CHUNK_STEPS, NO_COMPRESSION),
            H5Dclose);
    Id maxs(create_series(id.get(), MAXS_NAME, H5T_IEEE_F32LE, 1, nullptr, SERIES_CHUNK_STEPS, NO_COMPRESSION),
            H5Dclose);
    if (!times.valid() || !mins.valid() || !maxs.valid()) return failure(ERROR_DATASET, what);

    // Nothing below can fail in HDF5, so the handle receives its identifiers together. is_open
    // looks at group_id_ alone and relies on this.
    dataset.group_id_ = id.release();
    dataset.times_id_ = times.release();
    dataset.mins_id_ = mins.release();
    dataset.maxs_id_ = maxs.release();
    // A negative values_id_ marks a dataset whose shape is not fixed yet; write_timestep tests it
    // to decide whether to create Values.
    dataset.values_id_ = H5I_INVALID_HID;
    dataset.vector_ = vector;
    dataset.compression_ = compression;
    dataset.components_ = 0;
    dataset.values_per_step_ = 0;
    dataset.steps_ = 0;
    dataset.name_ = label;
    return {};
}

Status Access::write_timestep(Dataset& dataset, double time, std::int64_t number_of_values,
                              int number_of_components, bool vector, std::span<const float> values) {
    QuietErrors quiet;
    // The message is built only when something fails: this runs at every output.
    const auto what = [&dataset] {
        return "cannot write time step " + std::to_string(dataset.steps_ + 1) + " of dataset " +
               (dataset.name_.empty() ? std::string("(none)") : dataset.name_);
    };
    if (!dataset.is_open()) return argument_error(what() + ": the dataset is not open");
    if (vector != dataset.vector_)
        return argument_error(what() + (vector ? ": vector values for a scalar dataset"
                                             : ": scalar values for a vector dataset"));
    // Must come before the conversion to unsigned below, where a negative count would turn into a
    // huge one.
    if (number_of_values <= 0) return argument_error(what() + ": number of values must be positive");
    if (vector && (number_of_components < 2 || number_of_components > 3))
        return argument_error(what() + ": a vector has 2 or 3 components, not " +
                              std::to_string(number_of_components));
    const auto components = static_cast<std::uint64_t>(number_of_components);
    const auto count = static_cast<std::uint64_t>(number_of_values);
    // Dividing instead of multiplying avoids overflow, and it guarantees that count * components
    // below cannot wrap. The limit is 1073741823 values for a scalar step and 357913941 cells for
    // three components, which makes 4294967292 bytes in both cases.
    if (count > MAX_CHUNK_BYTES / sizeof(float) / components)
        return argument_error(what() + ": " + std::to_string(number_of_values) +
                              " values are too many for one time step");
    if (values.size() != count * components)
        return argument_error(what() + ": " + std::to_string(values.size()) + " values given for " +
                              std::to_string(number_of_values) + " x " + std::to_string(number_of_components) +
                              " (cells x components)");
    // Applies from the second step on, or whenever Values already exists. The component count is
    // compared as well, because 6 values may be 3 x 2 or 2 x 3.
    if (dataset.values_id_ >= 0 &&
        (number_of_values != dataset.values_per_step_ || number_of_components != dataset.components_)) {
        const auto shape = [vector](std::int64_t n, int c) {
            return vector ? std::to_string(n) + " x " + std::to_string(c) : std::to_string(n);
        };
        return argument_error(what() + ": " + shape(number_of_values, number_of_components) +
                              " values, the earlier time steps have " +
                              shape(dataset.values_per_step_, dataset.components_));
    }

    // The first dimension is time. A scalar series has rank 2, so only inner[0] is read and the
    // component count of 1 adds no dimension to the file.
    const int rank = vector ? 3 : 2;
    const hsize_t inner[2] = {static_cast<hsize_t>(count), static_cast<hsize_t>(components)};
    if (dataset.values_id_ < 0) {
        // With chunk_steps 1, each time step is one chunk: 1000 cells of 2 components give chunks
        // of 8000 bytes.
        const hid_t values_id =
            create_series(dataset.group_id_, VALUES_NAME, H5T_IEEE_F32LE, rank, inner, 1, dataset.compression_);
        if (values_id < 0) return failure(ERROR_DATASET, what());
        // The shape is recorded together with the identifier, because the comparison above takes
        // an existing values_id_ to mean that both counts are set.
        dataset.values_id_ = values_id;
        dataset.values_per_step_ = number_of_values;
        dataset.components_ = number_of_components;
    }

    // Smallest and largest value of the step (vector magnitude for vectors); NaN when none is a number.
    float lowest = std::numeric_limits<float>::quiet_NaN();
    float highest = std::numeric_limits<float>::quiet_NaN();
    for (std::uint64_t i = 0; i < count; ++i) {
        // Components lie cell by cell, so cell i starts at i * components. For scalars this is the
        // value itself; for vectors it is replaced by the magnitude.
        float v = values[i * components];
        if (vector) {
            // Summing in double keeps the squares of large floats from overflowing. A cell holding
            // (3, 4) gives 25 and then the magnitude 5; a NaN component makes the whole cell NaN.
            double sum = 0.0;
            for (std::uint64_t c = 0; c < components; ++c) {
                const double part = values[i * components + c];
                sum += part * part;
            }
            v = static_cast<float>(std::sqrt(sum));
        }
        if (std::isnan(v)) continue;
        // The isnan test lets the first number replace the starting NaN, since v < NaN is false.
        // For the values 3, NaN, -1 the result is lowest -1 and highest 3.
        if (std::isnan(lowest) || v < lowest) lowest = v;
        if (std::isnan(highest) || v > highest) highest = v;
    }

    const auto steps = static_cast<hsize_t>(dataset.steps_);
    // All four appends use the same index, which keeps row k of each series describing the same
    // step. The chain stops at the first failure, so some series may have grown and others not.
    if (!append_step(dataset.values_id_, H5T_NATIVE_FLOAT, rank, inner, steps, values.data()) ||
        !append_step(dataset.times_id_, H5T_NATIVE_DOUBLE, 1, nullptr, steps, &time) ||
        !append_step(dataset.mins_id_, H5T_NATIVE_FLOAT, 1, nullptr, steps, &lowest) ||
        !append_step(dataset.maxs_id_, H5T_NATIVE_FLOAT, 1, nullptr, steps, &highest)) {
        // Built before the shrinking, because those HDF5 calls can reset the error stack that
        // failure reads.
        Status status = failure(ERROR_DATASET, what());
        // Keep the four series at the same number of time steps.
        shrink_to(dataset.values_id_, rank, inner, steps);
        shrink_to(dataset.times_id_, 1, nullptr, steps);
        shrink_to(dataset.mins_id_, 1, nullptr, steps);
        shrink_to(dataset.maxs_id_, 1, nullptr, steps);
        H5Eclear2(H5E_DEFAULT);
        return status;
    }
    // Counted only after all four series hold the step. Until then steps_ is still the index to
    // write at and the extent to shrink back to.
    ++dataset.steps_;
    return {};
}

Status Access::flush(File& file) {
    QuietErrors quiet;
    const std::string what = "cannot flush HDF5 file " + in_quotes(file.path_.string());
    if (!file.is_open()) return argument_error(what + ": the file is not open");
    // Local scope flushes this file only, not other files mounted with it.
    if (H5Fflush(file.id_, H5F_SCOPE_LOCAL) < 0) return failure(ERROR_FILE, what);
    return {};
}

Status Access::close(Dataset& dataset) {
    if (!dataset.is_open()) return {};
    QuietErrors quiet;
    Status status;
    const std::string what = "cannot close dataset " + dataset.name_;
    // Every identifier is tried even after one fails, and the status keeps the first failure.
    // Values is skipped if no step created it. The step and value counts are left alone, so they
    // can still be read after closing.
    close_into(dataset.values_id_, H5Dclose, ERROR_DATASET, what, status);
    close_into(dataset.times_id_, H5Dclose, ERROR_DATASET, what, status);
    close_into(dataset.mins_id_, H5Dclose, ERROR_DATASET, what, status);
    close_into(dataset.maxs_id_, H5Dclose, ERROR_DATASET, what, status);
    close_into(dataset.group_id_, H5Gclose, ERROR_DATASET, what, status);
    return status;
}

Status Access::close(Group& group) {
    if (!group.is_open()) return {};
    QuietErrors quiet;
    Status status;
    close_into(group.id_, H5Gclose, ERROR_GROUP,
               "cannot close group " + in_quotes(group.name_) + " of HDF5 file " + in_quotes(group.file_label_), status);
    return status;
}

Status Access::close(File& file) {
    if (!file.is_open()) return {};
    QuietErrors quiet;
    Status status;
    // With HDF5's default close degree, groups and datasets still open in the file keep it open
    // underneath, and it is really closed only when the last of them is. Close those handles as
    // well before relying on the file being finished.
    close_into(file.id_, H5Fclose, ERROR_FILE, "cannot close HDF5 file " + in_quotes(file.path_.string()), status);
    return status;
}

// ---------------------------------------------------------------- public calls

Status create_file(const std::filesystem::path& name, bool overwrite, File& file) {
    return Access::create_file(name, overwrite, file);
}

Status create_generic_group(File& file, std::string_view path, Group& group) {
    return Access::create_generic_group(file, path, group);
}

Status create_scalar_dataset(Group& group, std::string_view name, std::string_view units,
                             std::string_view time_units, int compression, Dataset& dataset) {
    return Access::create_dataset(group, name, units, time_units, compression, false, dataset);
}

Status create_vector_dataset(Group& group, std::string_view name, std::string_view units,
                             std::string_view time_units, int compression, Dataset& dataset) {
    return Access::create_dataset(group, name, units, time_units, compression, true, dataset);
}

Status write_scalar_timestep(Dataset& dataset, double time, std::span<const float> values) {
    // The count comes from the span itself, so the size check always agrees, and an empty span is
    // refused as a count of 0.
    return Access::write_timestep(dataset, time, static_cast<std::int64_t>(values.size()), 1, false, values);
}

Status write_vector_timestep(Dataset& dataset, double time, std::int64_t number_of_values,
                             int number_of_components, std::span<const float> values) {
    // The caller gives both counts because the span's length alone cannot tell 3 cells of 2
    // components from 2 cells of 3; write_timestep checks that their product matches it.
    return Access::write_timestep(dataset, time, number_of_values, number_of_components, true, values);
}

Status flush(File& file) { return Access::flush(file); }
Status close(Dataset& dataset) { return Access::close(dataset); }
Status close(Group& group) { return Access::close(group); }
Status close(File& file) { return Access::close(file); }

}  // namespace rivula::hdf5
