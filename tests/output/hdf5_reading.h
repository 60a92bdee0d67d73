// Reading HDF5 result files back through the raw HDF5 C API, for the tests.
#pragma once

#include <gtest/gtest.h>

#include <hdf5.h>

#include <filesystem>
#include <string>
#include <vector>

namespace rivula::testing {

// An HDF5 identifier of the reading side, closed at scope end.
class H5Id {
public:
    // Takes over the identifier, and the closer must fit its kind, such as H5Fclose for a file.
    // HDF5 reports failure with a negative identifier; that is kept for ok() to show and is never
    // passed to the closer.
    H5Id(hid_t id, herr_t (*closer)(hid_t)) : id_(id), closer_(closer) {}
    ~H5Id() {
        if (id_ >= 0) closer_(id_);
    }
    // A copy would close the same identifier twice. open_h5 can still return one by value, because
    // the returned temporary is built directly in the caller's variable.
    H5Id(const H5Id&) = delete;
    H5Id& operator=(const H5Id&) = delete;
    hid_t get() const { return id_; }
    bool ok() const { return id_ >= 0; }

private:
    hid_t id_;
    herr_t (*closer_)(hid_t);
};

inline H5Id open_h5(const std::filesystem::path& path) {
    return H5Id(H5Fopen(path.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT), H5Fclose);
}

// H5Lexists gives a positive value for a link that exists, zero for none and a negative one on
// error, so an error counts as absent.
inline bool h5_has(hid_t parent, const char* name) { return H5Lexists(parent, name, H5P_DEFAULT) > 0; }

// Reads a fixed-length string with the attribute's own type and cuts it at the first null byte,
// which drops any padding. Failures come back as marker texts, so a caller's comparison fails with
// a readable message.
inline std::string h5_string_attribute(hid_t object, const char* name) {
    H5Id attr(H5Aopen(object, name, H5P_DEFAULT), H5Aclose);
    if (!attr.ok()) return "<missing>";
    H5Id type(H5Aget_type(attr.get()), H5Tclose);
    std::string text(H5Tget_size(type.get()), '\0');
    if (H5Aread(attr.get(), type.get(), text.data()) < 0) return "<unreadable>";
    return text.substr(0, text.find('\0'));
}

inline std::string h5_string_dataset(hid_t parent, const char* name) {
    H5Id set(H5Dopen2(parent, name, H5P_DEFAULT), H5Dclose);
    if (!set.ok()) return "<missing>";
    H5Id type(H5Dget_type(set.get()), H5Tclose);
    std::string text(H5Tget_size(type.get()), '\0');
    if (H5Dread(set.get(), type.get(), H5S_ALL, H5S_ALL, H5P_DEFAULT, text.data()) < 0) return "<unreadable>";
    return text.substr(0, text.find('\0'));
}

// A missing dataset gives an empty list, and so does a scalar one, whose rank is 0.
inline std::vector<hsize_t> h5_dims(hid_t parent, const char* name) {
    H5Id set(H5Dopen2(parent, name, H5P_DEFAULT), H5Dclose);
    if (!set.ok()) return {};
    H5Id space(H5Dget_space(set.get()), H5Sclose);
    const int rank = H5Sget_simple_extent_ndims(space.get());
    std::vector<hsize_t> dims(static_cast<std::size_t>(rank));
    H5Sget_simple_extent_dims(space.get(), dims.data(), nullptr);
    return dims;
}

template <typename T>
std::vector<T> h5_read(hid_t parent, const char* name, hid_t memory_type) {
    H5Id set(H5Dopen2(parent, name, H5P_DEFAULT), H5Dclose);
    // gtest's ASSERT macros need a function returning void, so the failure is recorded here and
    // the next line returns empty data.
    EXPECT_TRUE(set.ok()) << name;
    if (!set.ok()) return {};
    std::size_t n = 1;
    // Dimensions of 2 and 3 give 6 values; a zero dimension gives none, and the read is then
    // skipped.
    for (hsize_t d : h5_dims(parent, name)) n *= static_cast<std::size_t>(d);
    std::vector<T> data(n);
    if (n > 0) {
        EXPECT_GE(H5Dread(set.get(), memory_type, H5S_ALL, H5S_ALL, H5P_DEFAULT, data.data()), 0);
    }
    return data;
}

inline std::vector<double> h5_doubles(hid_t parent, const char* name) {
    // HDF5 converts the stored numbers to the requested memory type during the read.
    return h5_read<double>(parent, name, H5T_NATIVE_DOUBLE);
}
inline std::vector<float> h5_floats(hid_t parent, const char* name) {
    return h5_read<float>(parent, name, H5T_NATIVE_FLOAT);
}

// Deflate level of a dataset's Values (-1 without the filter).
inline int h5_deflate_level(hid_t parent, const char* name) {
    H5Id set(H5Dopen2(parent, name, H5P_DEFAULT), H5Dclose);
    H5Id props(H5Dget_create_plist(set.get()), H5Pclose);
    const int filters = H5Pget_nfilters(props.get());
    for (int f = 0; f < filters; ++f) {
        unsigned flags = 0;
        // H5Pget_filter2 takes this as the room in values and overwrites it with the number found,
        // so it is set again for each filter.
        std::size_t n_values = 4;
        unsigned values[4] = {0, 0, 0, 0};
        char filter_name[64];
        unsigned config = 0;
        if (H5Pget_filter2(props.get(), static_cast<unsigned>(f), &flags, &n_values, values, sizeof filter_name,
                           filter_name, &config) == H5Z_FILTER_DEFLATE)
            return static_cast<int>(values[0]);
    }
    return -1;
}

}  // namespace rivula::testing
