// 1-based tables of the model state.
//
// Every state table is indexed from 1, as element, cell and node numbers are
// in the data files. Storage is contiguous; a two-dimensional table is stored
// with its first index major, so the eight directions of one cell, or the
// values of one element, lie next to each other. Indices are checked when
// RIVULA_BOUNDS_CHECK is set (the sanitize build); release builds do not check.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <span>
#include <vector>

namespace rivula {

namespace detail {
[[noreturn]] inline void table_index_fault(long index, long size, const char* what) {
    std::fprintf(stderr, "internal error: %s index %ld outside 1..%ld\n", what, index, size);
    std::abort();
}
}  // namespace detail

#ifdef RIVULA_BOUNDS_CHECK
#define RIVULA_TABLE_CHECK(i, n, what) \
    do { if ((i) < 1 || static_cast<std::size_t>(i) > (n)) ::rivula::detail::table_index_fault(static_cast<long>(i), static_cast<long>(n), what); } while (0)
#else
#define RIVULA_TABLE_CHECK(i, n, what) do { } while (0)
#endif

// Storage of the tables. A large table starts at one of 64 offsets within a
// page (the next one for each table allocated): large blocks come page-aligned
// from the system, and the same entry of tens of tables that a pass over the
// cells touches together would otherwise fall into one set of the processor's
// first-level cache and evict each other at every cell. Where a table lies
// never changes a value.
namespace detail {
inline constexpr std::size_t TABLE_STAGGER_FROM = 65536;  // bytes; smaller tables are not moved
inline constexpr std::size_t TABLE_LINE = 64;             // bytes of a cache line
inline constexpr std::size_t TABLE_OFFSETS = 64;          // offsets (lines) within a page
inline std::atomic<unsigned> table_stagger_next{0};

// A new table of this size or more has its pages touched by all threads at once
// before it is filled: the system's work of giving a large project's tables their
// pages (most of its set-up) then runs on every core instead of one. What the
// pages hold is written by the table's own fill after that.
inline constexpr std::size_t TABLE_TOUCH_FROM = std::size_t{1} << 22;  // bytes
void touch_pages(std::byte* block, std::size_t bytes);

template <class T>
struct TableAllocator {
    using value_type = T;
    TableAllocator() = default;
    template <class U>
    TableAllocator(const TableAllocator<U>&) noexcept {}  // NOLINT: converting, as allocators are
    T* allocate(std::size_t n) {
        // A request beyond what memory can hold fails here, before the stagger
        // offset is added to its size (where the sum could wrap round).
        if (n > (PTRDIFF_MAX - TABLE_LINE * (TABLE_OFFSETS + 1)) / sizeof(T)) throw std::bad_array_new_length();
        const std::size_t bytes = n * sizeof(T);
        if (bytes < TABLE_STAGGER_FROM) return static_cast<T*>(::operator new(bytes));
        // The block's base address is kept in the line before the table.
        const std::size_t lines = 1 + table_stagger_next.fetch_add(1, std::memory_order_relaxed) % TABLE_OFFSETS;
        const std::size_t offset = lines * TABLE_LINE;
        auto* base = static_cast<std::byte*>(::operator new(bytes + offset, std::align_val_t{TABLE_LINE}));
        if (bytes + offset >= TABLE_TOUCH_FROM) touch_pages(base, bytes + offset);
        std::byte* start = base + offset;
        std::memcpy(start - sizeof(void*), &base, sizeof(void*));
        return reinterpret_cast<T*>(start);
    }
    void deallocate(T* p, std::size_t n) noexcept {
        if (n * sizeof(T) < TABLE_STAGGER_FROM) {
            ::operator delete(p);
            return;
        }
        std::byte* base = nullptr;
        std::memcpy(&base, reinterpret_cast<std::byte*>(p) - sizeof(void*), sizeof(void*));
        ::operator delete(base, std::align_val_t{TABLE_LINE});
    }
    template <class U>
    bool operator==(const TableAllocator<U>&) const noexcept {
        return true;
    }
};
template <class T>
using TableStorage = std::vector<T, TableAllocator<T>>;
}  // namespace detail

// One-dimensional table, indices 1..size().
template <class T>
class Table {
public:
    Table() = default;
    explicit Table(std::size_t n, const T& value = T()) : data_(n, value) {}

    void assign(std::size_t n, const T& value = T()) { data_.assign(n, value); }
    void resize(std::size_t n, const T& value = T()) { data_.resize(n, value); }
    void fill(const T& value) { std::fill(data_.begin(), data_.end(), value); }
    void clear() { data_.clear(); data_.shrink_to_fit(); }

    std::size_t size() const { return data_.size(); }
    bool empty() const { return data_.empty(); }
    // True when i is a valid index of the table.
    bool holds(long i) const { return i >= 1 && static_cast<std::size_t>(i) <= data_.size(); }

    T& operator()(long i) { RIVULA_TABLE_CHECK(i, data_.size(), "table"); return data_[static_cast<std::size_t>(i - 1)]; }
    const T& operator()(long i) const { RIVULA_TABLE_CHECK(i, data_.size(), "table"); return data_[static_cast<std::size_t>(i - 1)]; }

    T* data() { return data_.data(); }
    const T* data() const { return data_.data(); }
    std::span<T> span() { return data_; }
    std::span<const T> span() const { return data_; }
    auto begin() { return data_.begin(); }
    auto end() { return data_.end(); }
    auto begin() const { return data_.begin(); }
    auto end() const { return data_.end(); }

private:
    detail::TableStorage<T> data_;
};

// Two-dimensional table, indices (1..rows(), 1..cols()), first index major.
template <class T>
class Table2 {
public:
    Table2() = default;
    Table2(std::size_t rows, std::size_t cols, const T& value = T()) { assign(rows, cols, value); }

    void assign(std::size_t rows, std::size_t cols, const T& value = T()) {
        rows_ = rows;
        cols_ = cols;
        data_.assign(rows * cols, value);
    }
    void fill(const T& value) { std::fill(data_.begin(), data_.end(), value); }
    void clear() { rows_ = cols_ = 0; data_.clear(); data_.shrink_to_fit(); }

    std::size_t rows() const { return rows_; }
    std::size_t cols() const { return cols_; }
    std::size_t size() const { return data_.size(); }
    bool empty() const { return data_.empty(); }

    T& operator()(long i, long j) { return data_[offset(i, j)]; }
    const T& operator()(long i, long j) const { return data_[offset(i, j)]; }

    // The cols() values of row i, contiguous.
    std::span<T> row(long i) { RIVULA_TABLE_CHECK(i, rows_, "table row"); return {data_.data() + (i - 1) * cols_, cols_}; }
    std::span<const T> row(long i) const { RIVULA_TABLE_CHECK(i, rows_, "table row"); return {data_.data() + (i - 1) * cols_, cols_}; }

    T* data() { return data_.data(); }
    const T* data() const { return data_.data(); }

private:
    std::size_t offset(long i, long j) const {
        RIVULA_TABLE_CHECK(i, rows_, "table row");
        RIVULA_TABLE_CHECK(j, cols_, "table column");
        return static_cast<std::size_t>(i - 1) * cols_ + static_cast<std::size_t>(j - 1);
    }

    std::size_t rows_ = 0;
    std::size_t cols_ = 0;
    detail::TableStorage<T> data_;
};

// Three-dimensional table, indices (1..n1, 1..n2, 1..n3), first index major.
template <class T>
class Table3 {
public:
    Table3() = default;
    Table3(std::size_t n1, std::size_t n2, std::size_t n3, const T& value = T()) { assign(n1, n2, n3, value); }

    void assign(std::size_t n1, std::size_t n2, std::size_t n3, const T& value = T()) {
        n1_ = n1;
        n2_ = n2;
        n3_ = n3;
        data_.assign(n1 * n2 * n3, value);
    }
    void fill(const T& value) { std::fill(data_.begin(), data_.end(), value); }
    void clear() { n1_ = n2_ = n3_ = 0; data_.clear(); data_.shrink_to_fit(); }

    std::size_t extent1() const { return n1_; }
    std::size_t extent2() const { return n2_; }
    std::size_t extent3() const { return n3_; }
    std::size_t size() const { return data_.size(); }
    bool empty() const { return data_.empty(); }
    T* data() { return data_.data(); }
    const T* data() const { return data_.data(); }

    T& operator()(long i, long j, long k) { return data_[offset(i, j, k)]; }
    const T& operator()(long i, long j, long k) const { return data_[offset(i, j, k)]; }

private:
    std::size_t offset(long i, long j, long k) const {
        RIVULA_TABLE_CHECK(i, n1_, "table index 1");
        RIVULA_TABLE_CHECK(j, n2_, "table index 2");
        RIVULA_TABLE_CHECK(k, n3_, "table index 3");
        return (static_cast<std::size_t>(i - 1) * n2_ + static_cast<std::size_t>(j - 1)) * n3_ +
               static_cast<std::size_t>(k - 1);
    }

    std::size_t n1_ = 0, n2_ = 0, n3_ = 0;
    detail::TableStorage<T> data_;
};

// Entry i of a 1-based table, or 0 where the table does not hold i: for reading
// the tables of a component that may not be sized in this project.
template <class T>
inline T value_or_zero(const Table<T>& t, long i) {
    return t.holds(i) ? t(i) : T{};
}

// Entry i of a 0-based view, or 0 past its end.
template <class T>
inline T value_or_zero(std::span<const T> t, std::size_t i) {
    return i < t.size() ? t[i] : T{};
}

// Grows a table to hold at least n entries (new entries take value); keeps what it holds.
template <class T>
inline void ensure_at_least(Table<T>& t, std::size_t n, const T& value = T()) {
    if (t.size() < n) t.resize(n, value);
}

}  // namespace rivula
