// Unformatted sequential files: records framed by their length in bytes as a
// 4-byte little-endian integer before and after the data.
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/records/io_results.h"
#include "platform/records/records.h"

namespace rivula::records {

namespace fs = std::filesystem;

namespace {

using detail::failure;
using detail::NO_SPACE_LIMIT;
using detail::system_message;

// Reads and writes files of length-framed binary records, and packs and unpacks the values inside
// a record. BinaryFile goes by the pos and size kept in its Impl rather than by the stream's own
// position, and moves pos only after a whole record has gone through. The byte-order helpers serve
// both the markers and the record data, so the bytes do not depend on the host's byte order.
// RecordWriter gathers values in a byte vector and RecordReader takes them out again; neither
// touches a file.
constexpr std::size_t MARKER_BYTES = 4;
constexpr std::size_t MAX_RECORD_BYTES = static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());
constexpr std::size_t STREAM_BUFFER_BYTES = 1 << 18;

// Low byte first: 258 (0x0102) is stored as 2, 1, 0, 0.
void put_u32(unsigned char* out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out[i] = static_cast<unsigned char>(v >> (8 * i));
}
std::uint32_t get_u32(const unsigned char* in) {
    std::uint32_t v = 0;
    // Each byte is widened to 32 unsigned bits before the shift; as a plain int, a top byte of 128
    // or more would run into the sign bit.
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(in[i]) << (8 * i);
    return v;
}

template <class U>
void append_le(std::vector<std::byte>& out, U bits) {
    for (std::size_t i = 0; i < sizeof(U); ++i) out.push_back(static_cast<std::byte>(bits >> (8 * i)));
}

// Does no bounds check: the caller makes sure that sizeof(U) bytes are left from at, as the
// RecordReader getters do.
template <class U>
U read_le(std::span<const std::byte> data, std::size_t at) {
    U bits = 0;
    for (std::size_t i = 0; i < sizeof(U); ++i) bits |= static_cast<U>(std::to_integer<unsigned>(data[at + i])) << (8 * i);
    return bits;
}

// Appends values in little-endian order (a plain copy on little-endian hosts).
template <class T, class U>
void append_all(std::vector<std::byte>& out, std::span<const T> values) {
    if constexpr (std::endian::native == std::endian::little) {
        const std::size_t at = out.size();
        out.resize(at + values.size_bytes());
        // An empty span may hold a null pointer, which memcpy must not be given even for zero
        // bytes.
        if (!values.empty()) std::memcpy(out.data() + at, values.data(), values.size_bytes());
    } else {
        for (const T& v : values) append_le(out, std::bit_cast<U>(v));
    }
}

}  // namespace

// State of one opened file. Each open makes a new one, so the failure message and the test limit
// do not carry over. size also counts records that are still in the stream's buffer.
struct BinaryFile::Impl {
    fs::path path;
    std::FILE* file = nullptr;
    bool writable = true;
    std::uint64_t pos = 0;   // offset of the next record
    std::uint64_t size = 0;  // bytes in the file
    // none means that the stream may not stand at pos, so the next operation has to seek.
    enum class Last { none, reading, writing } last = Last::none;
    // The stream's buffer, made at open and left uninitialised: the stream
    // fills what it uses, and zeroing it cost more than many a small file's
    // whole writing (a file object is made for each snapshot file and report).
    std::unique_ptr<char[]> buffer;
    std::string failure_message;                // first write failure (sticky)
    std::uint64_t space_left = NO_SPACE_LIMIT;  // test seam: bytes the "disk" still takes

    // Returns the first message for later failures too, so the original cause is not hidden by
    // errors that follow from it.
    IoResult fail_write(std::string message) {
        if (failure_message.empty()) failure_message = std::move(message);
        return failure(failure_message);
    }

    // The body runs before the members are destroyed, so the stream is closed while its buffer
    // still exists.
    ~Impl() {
        if (file) std::fclose(file);
    }

    // Puts the stream at pos before a change between reading and writing.
    bool position(Last next) {
        // Operations of one kind in a row find the stream already at pos. A change of kind needs
        // the seek, which the C library requires between writing and reading.
        if (last == next) return true;
        last = next;
        return ::fseeko(file, static_cast<off_t>(pos), SEEK_SET) == 0;
    }
};

BinaryFile::BinaryFile() : impl_(std::make_unique<Impl>()) {}
// The result of close is dropped here, so a caller who must know whether the last bytes were
// written calls close first.
BinaryFile::~BinaryFile() {
    if (impl_) close();
}
BinaryFile::BinaryFile(BinaryFile&&) noexcept = default;
BinaryFile& BinaryFile::operator=(BinaryFile&& other) noexcept {
    if (this != &other) {
        if (impl_) close();
        impl_ = std::move(other.impl_);
    }
    return *this;
}

// A failed open leaves the object closed, but path() already gives the new path.
IoResult BinaryFile::open(const fs::path& path, OpenMode mode) {
    if (impl_ && impl_->file) close();
    impl_ = std::make_unique<Impl>();
    Impl& f = *impl_;
    f.path = path;
    std::error_code ec;
    const bool exists = fs::exists(path, ec);
    if (mode == OpenMode::existing && !exists) return failure("file not found: " + path.string());

    if (mode == OpenMode::replace || !exists) {
        f.file = std::fopen(path.c_str(), "w+b");
    } else {
        f.file = std::fopen(path.c_str(), "r+b");
        if (!f.file && (errno == EACCES || errno == EROFS) && mode != OpenMode::append) {
            f.file = std::fopen(path.c_str(), "rb");  // readable only: writes fail
            f.writable = false;
        }
    }
    if (!f.file) return failure(system_message(path, "open"));
    f.buffer = std::make_unique_for_overwrite<char[]>(STREAM_BUFFER_BYTES);
    // Must come before the first read or write on the stream.
    std::setvbuf(f.file, f.buffer.get(), _IOFBF, STREAM_BUFFER_BYTES);
    struct stat st {};
    if (::fstat(::fileno(f.file), &st) != 0) {
        // The message is built before fclose, which may change errno.
        IoResult r = failure(system_message(path, "open"));
        std::fclose(f.file);
        f.file = nullptr;
        return r;
    }
    f.size = static_cast<std::uint64_t>(st.st_size);
    f.pos = mode == OpenMode::append ? f.size : 0;
    return IoResult{};
}

bool BinaryFile::is_open() const { return impl_ && impl_->file; }

const fs::path& BinaryFile::path() const {
    static const fs::path none;  // constant, shared by every closed file
    return impl_ ? impl_->path : none;
}

// Puts the length on both sides of the data: 10 bytes of data take 18 in the file, an empty record
// 8. After a write failure, later writes return the same message and write nothing; an over-long
// record is refused without becoming such a lasting failure.
IoResult BinaryFile::write_record(std::span<const std::byte> data) {
    if (!is_open()) return failure("write to a file that is not open");
    Impl& f = *impl_;
    if (data.size() > MAX_RECORD_BYTES)
        return failure("cannot write " + f.path.string() + ": a record of " + std::to_string(data.size()) +
                       " bytes is too long (2 GiB or more)");
    if (!f.failure_message.empty()) return failure(f.failure_message);
    if (!f.writable) return f.fail_write("cannot write " + f.path.string() + ": the file is read-only");
    const std::uint64_t bytes = data.size() + 2 * MARKER_BYTES;
    // With a limit of 30, a record of 10 bytes takes 18 and leaves 12; a second one is refused
    // before any of it is written.
    if (f.space_left != NO_SPACE_LIMIT) {
        if (f.space_left < bytes) {
            errno = ENOSPC;  // the test seam's disk is full
            return f.fail_write(system_message(f.path, "write"));
        }
        f.space_left -= bytes;
    }
    // A write ends the file after the record it writes.
    if (f.pos < f.size) {
        // The flush comes first, or buffered bytes could reach the file after the cut. With two
        // 12-byte records and pos at 12, the file shrinks from 24 to 12 bytes before the new
        // record goes in.
        if (std::fflush(f.file) != 0 || ::ftruncate(::fileno(f.file), static_cast<off_t>(f.pos)) != 0)
            return f.fail_write(system_message(f.path, "shorten"));
        f.size = f.pos;
        f.last = Impl::Last::none;
    }
    if (!f.position(Impl::Last::writing)) return f.fail_write(system_message(f.path, "write"));
    unsigned char marker[MARKER_BYTES];
    put_u32(marker, static_cast<std::uint32_t>(data.size()));
    bool ok = std::fwrite(marker, 1, MARKER_BYTES, f.file) == MARKER_BYTES;
    if (ok && !data.empty()) ok = std::fwrite(data.data(), 1, data.size(), f.file) == data.size();
    if (ok) ok = std::fwrite(marker, 1, MARKER_BYTES, f.file) == MARKER_BYTES;
    if (!ok) {
        // Part of the record may have gone out, so the stream no longer stands at pos.
        f.last = Impl::Last::none;
        return f.fail_write(system_message(f.path, "write"));
    }
    f.pos += data.size() + 2 * MARKER_BYTES;
    f.size = f.pos;
    return IoResult{};
}

// pos moves only when the whole record is good, so a call after a failure tries the same record
// again. data may already have been changed by then.
IoResult BinaryFile::read_record(std::vector<std::byte>& data) {
    if (!is_open()) return failure("read from a file that is not open");
    Impl& f = *impl_;
    IoResult r;
    if (f.pos >= f.size) {
        r.status = Status::end_of_file;
        return r;
    }
    const std::uint64_t left = f.size - f.pos;
    if (left < MARKER_BYTES)
        return failure("cannot read " + f.path.string() + ": the last record is cut short");
    if (!f.position(Impl::Last::reading)) return failure(system_message(f.path, "read"));
    const auto read_failed = [&f](const std::string& why) {
        f.last = Impl::Last::none;  // the next operation positions the stream again
        return failure("cannot read " + f.path.string() + ": " + why);
    };
    unsigned char head[MARKER_BYTES];
    if (std::fread(head, 1, MARKER_BYTES, f.file) != MARKER_BYTES) return read_failed("the record is cut short");
    const std::uint32_t length = get_u32(head);
    if (length > MAX_RECORD_BYTES) return read_failed("invalid record length");
    // Compares the claimed length with the bytes left before the resize, so a damaged marker
    // cannot ask for up to 2 GiB of memory. The sum is made in 64 bits and cannot wrap.
    if (left < static_cast<std::uint64_t>(length) + 2 * MARKER_BYTES) return read_failed("the record is cut short");
    data.resize(length);
    if (length > 0 && std::fread(data.data(), 1, length, f.file) != length)
        return read_failed("the record is cut short");
    unsigned char tail[MARKER_BYTES];
    if (std::fread(tail, 1, MARKER_BYTES, f.file) != MARKER_BYTES) return read_failed("the record is cut short");
    if (get_u32(tail) != length) return read_failed("the record length markers do not match");
    f.pos += static_cast<std::uint64_t>(length) + 2 * MARKER_BYTES;
    return r;
}

// Leaves the seek to the next read or write. A write that comes next cuts off all existing
// records, since pos is then below size.
void BinaryFile::rewind() {
    if (!is_open()) return;
    impl_->pos = 0;
    impl_->last = Impl::Last::none;
}

// fclose flushes the buffer, so a full disk may show only here; an earlier write failure is
// reported again even when fclose succeeds. On a closed file nothing happens, also with remove
// set.
IoResult BinaryFile::close(bool remove) {
    if (!is_open()) return IoResult{};
    Impl& f = *impl_;
    IoResult r;
    if (std::fclose(f.file) != 0) r = f.fail_write(system_message(f.path, "close"));
    // The stream is gone even when fclose fails, so it must not be closed again.
    f.file = nullptr;
    if (r.ok() && !f.failure_message.empty()) r = failure(f.failure_message);
    if (remove) {
        std::error_code ec;
        // A file that is already gone is no error: remove returns false and leaves ec clear.
        if (!fs::remove(f.path, ec) && ec && r.ok()) r = failure("cannot delete " + f.path.string() + ": " + ec.message());
    }
    return r;
}

const std::string& BinaryFile::write_failure() const {
    static const std::string none;  // constant, shared by every file without a failure
    return impl_ ? impl_->failure_message : none;
}

// Has to be called after open, which replaces the Impl and the limit with it.
void BinaryFile::limit_space_for_testing(std::uint64_t bytes) {
    if (impl_) impl_->space_left = bytes;
}

// ---------------------------------------------------------------- record data

RecordWriter& RecordWriter::put(std::int32_t v) {
    append_le(data_, static_cast<std::uint32_t>(v));
    return *this;
}
RecordWriter& RecordWriter::put(float v) {
    append_le(data_, std::bit_cast<std::uint32_t>(v));
    return *this;
}
RecordWriter& RecordWriter::put(double v) {
    append_le(data_, std::bit_cast<std::uint64_t>(v));
    return *this;
}
// Adds the elements without a count, so the reader has to know how many to take.
RecordWriter& RecordWriter::put(std::span<const std::int32_t> v) {
    append_all<std::int32_t, std::uint32_t>(data_, v);
    return *this;
}
RecordWriter& RecordWriter::put(std::span<const float> v) {
    append_all<float, std::uint32_t>(data_, v);
    return *this;
}
RecordWriter& RecordWriter::put(std::span<const double> v) {
    append_all<double, std::uint64_t>(data_, v);
    return *this;
}

// Takes four bytes or none. As 0 is also a valid value, only failed_ tells a short record from a
// stored zero.
std::int32_t RecordReader::get_int32() {
    if (remaining() < 4) {
        failed_ = true;
        pos_ = data_.size();
        return 0;
    }
    const auto bits = read_le<std::uint32_t>(data_, pos_);
    pos_ += 4;
    return static_cast<std::int32_t>(bits);
}

float RecordReader::get_float() {
    if (remaining() < 4) {
        failed_ = true;
        pos_ = data_.size();
        return 0.0f;
    }
    const auto bits = read_le<std::uint32_t>(data_, pos_);
    pos_ += 4;
    return std::bit_cast<float>(bits);
}

double RecordReader::get_double() {
    if (remaining() < 8) {
        // With six bytes left, moving to the end keeps a following four-byte get from returning
        // part of the broken value.
        failed_ = true;
        pos_ = data_.size();
        return 0.0;
    }
    const auto bits = read_le<std::uint64_t>(data_, pos_);
    pos_ += 8;
    return std::bit_cast<double>(bits);
}

}  // namespace rivula::records
