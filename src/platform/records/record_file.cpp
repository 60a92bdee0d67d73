// Sequential text files: line index, free-format and whole-line reading,
// buffered writing with step-back and rewind.
//
// The file is seen as a sequence of lines. Reading loads the data once and
// indexes the line starts; writing appends to a buffer that goes to the disk
// in large blocks. The line starts of written lines are recorded too, so that
// a step back can put the next write over the last line, and a rewound file
// reads back what was written.
//
// An existing file opened as unknown is neither read nor indexed at open: its
// old content is only replaced by the first write (the file is then positioned
// at line 1), and loaded only when it is read first. An appended file has its
// line starts indexed from the disk in blocks, without keeping the data. So a
// rerun in a folder full of old reports does not hold them in memory.
//
// Write failures stick: the first one is kept with the file and every later
// write is refused with it, so that the first cause is the one reported.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/records/free_format.h"
#include "platform/records/io_results.h"
#include "platform/records/records.h"

namespace rivula::records {

namespace fs = std::filesystem;

namespace {

using detail::failure;
using detail::NO_SPACE_LIMIT;
using detail::system_message;

constexpr std::size_t WRITE_BLOCK_BYTES = 1 << 20;  // buffered output goes to the disk in blocks of this size
constexpr std::size_t READ_BLOCK_BYTES = 1 << 20;   // block size of the line index of an appended file
constexpr std::size_t TAIL_BYTES = 4096;            // bytes looked at for a DOS end-of-file mark
// A file being written keeps a copy of its data for reads only up to this size:
// a long report is written once and rarely read, and a copy of all of it would
// double its memory and copying; a read after that loads the data again.
constexpr std::size_t WRITTEN_COPY_BYTES = 1 << 20;

// Reads the first `limit` bytes of a file (all of it when limit is npos).
bool read_file(const fs::path& path, std::size_t limit, std::string& out, std::string& message) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        message = system_message(path, "open");
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        message = system_message(path, "read");
        ::close(fd);
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        message = "cannot read " + path.string() + ": it is a folder";
        ::close(fd);
        return false;
    }
    std::size_t size = static_cast<std::size_t>(st.st_size);
    if (limit != std::string::npos) size = std::min(size, limit);
    out.resize(size);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, out.data() + done, size - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            message = system_message(path, "read");
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    out.resize(done);
    return true;
}

}  // namespace

struct RecordFile::Impl final : detail::LineSource {
    fs::path path;
    bool open = false;
    int fd = -1;  // descriptor for writing; -1 until the first write (or at open for created files)

    // The data: line starts (byte offsets) and the end of the data, which
    // excludes a trailing Ctrl-Z.
    std::vector<std::uint64_t> starts;
    std::uint64_t data_end = 0;
    bool last_unterminated = false;  // the last line has no line end
    bool bom = false;                // the first line begins with a UTF-8 byte-order mark
    bool indexed = true;             // false: an existing file opened as unknown, not read yet

    std::string failure_message;              // first write failure (sticky)
    std::uint64_t space_left = NO_SPACE_LIMIT;  // test seam: bytes the "disk" still takes

    // Disk state: bytes on the disk, and written bytes waiting in the buffer
    // (they belong at offset pending_at, the end of the disk data).
    std::uint64_t disk_size = 0;
    std::string pending;
    std::uint64_t pending_at = 0;

    // The data [0, data_end) for reading, loaded when a read needs it.
    std::string cache;
    bool cache_valid = false;

    // 0-based index of the line the next read or write starts at;
    // starts.size() is the end of the data, starts.size() + 1 is past the
    // end-of-file record (after a read met the end of the file).
    std::size_t pos = 0;

    ~Impl() override { close_descriptor(); }

    std::size_t line_count() const override { return starts.size(); }

    std::string_view line(std::size_t i) const override {
        std::uint64_t b = starts[i];
        std::uint64_t e = i + 1 < starts.size() ? starts[i + 1] : data_end;
        if (e > b && cache[e - 1] == '\n') --e;
        if (e > b && cache[e - 1] == '\r') --e;
        if (i == 0 && bom) b = std::min<std::uint64_t>(b + 3, e);
        return std::string_view(cache.data() + b, e - b);
    }

    void close_descriptor() {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }

    // Builds the line index from the loaded data.
    void index() {
        std::size_t size = cache.size();
        std::size_t e = size;
        while (e > 0 && (cache[e - 1] == '\n' || cache[e - 1] == '\r')) --e;
        if (e > 0 && cache[e - 1] == '\x1a') size = e - 1;  // DOS end-of-file mark
        cache.resize(size);
        bom = size >= 3 && cache.compare(0, 3, "\xEF\xBB\xBF") == 0;
        starts.clear();
        starts.reserve(static_cast<std::size_t>(std::count(cache.begin(), cache.end(), '\n')) + 1);
        last_unterminated = false;
        std::size_t p = 0;
        while (p < size) {
            starts.push_back(p);
            const void* nl = std::memchr(cache.data() + p, '\n', size - p);
            if (!nl) {
                last_unterminated = true;
                break;
            }
            p = static_cast<std::size_t>(static_cast<const char*>(nl) - cache.data()) + 1;
        }
        data_end = size;
        cache_valid = true;
    }

    // Keeps the first write failure and refuses every later write with it.
    IoResult fail_write(std::string message) {
        if (failure_message.empty()) failure_message = std::move(message);
        return failure(failure_message);
    }

    IoResult flush_pending() {
        const IoResult r = write_through(pending);
        if (r.ok()) pending.clear();
        return r;
    }

    // Puts bytes on the disk at the end of the data written so far (the
    // buffer must be empty or be the bytes themselves).
    IoResult write_through(std::string_view bytes) {
        if (!failure_message.empty()) return failure(failure_message);
        std::size_t done = 0;
        while (done < bytes.size()) {
            const std::size_t chunk =
                static_cast<std::size_t>(std::min<std::uint64_t>(bytes.size() - done, space_left));
            ssize_t n = -1;
            if (chunk == 0) {
                errno = ENOSPC;  // the test seam's disk is full
            } else {
                n = ::pwrite(fd, bytes.data() + done, chunk, static_cast<off_t>(pending_at + done));
            }
            if (n < 0) {
                if (errno == EINTR) continue;
                return fail_write(system_message(path, "write"));
            }
            if (space_left != NO_SPACE_LIMIT) space_left -= static_cast<std::uint64_t>(n);
            done += static_cast<std::size_t>(n);
        }
        pending_at += bytes.size();
        disk_size = std::max(disk_size, pending_at);
        return IoResult{};
    }

    IoResult ensure_cache() {
        if (cache_valid) return IoResult{};
        if (!pending.empty()) {
            IoResult r = flush_pending();
            if (!r.ok()) return r;
        }
        std::string message;
        if (!indexed) {
            if (!read_file(path, std::string::npos, cache, message)) return failure(message);
            disk_size = cache.size();  // before the index drops a DOS end-of-file mark
            pending_at = disk_size;
            index();
            indexed = true;
            return IoResult{};
        }
        if (!read_file(path, static_cast<std::size_t>(data_end), cache, message)) return failure(message);
        if (cache.size() != data_end) return failure("cannot read " + path.string() + ": the file was cut short");
        cache_valid = true;
        return IoResult{};
    }

    // Indexes the lines of the file on the disk in blocks, without keeping its
    // data (an appended file). A file that ends in a DOS end-of-file mark is
    // loaded and indexed whole instead, so that the mark is dropped as on reading.
    IoResult index_from_disk() {
        const int in = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (in < 0) return failure(system_message(path, "read"));
        std::string block(READ_BLOCK_BYTES, '\0');
        std::uint64_t offset = 0;
        bool line_open = false;
        starts.clear();
        for (;;) {
            const ssize_t n = ::read(in, block.data(), block.size());
            if (n < 0) {
                if (errno == EINTR) continue;
                IoResult r = failure(system_message(path, "read"));
                ::close(in);
                return r;
            }
            if (n == 0) break;
            const std::size_t size = static_cast<std::size_t>(n);
            std::size_t i = 0;
            while (i < size) {
                if (!line_open) starts.push_back(offset + i);
                const void* nl = std::memchr(block.data() + i, '\n', size - i);
                line_open = nl == nullptr;
                i = nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - block.data()) + 1 : size;
            }
            offset += size;
        }
        // The first bytes (byte-order mark) and the last ones (end-of-file mark).
        char head[3] = {};
        bom = offset >= 3 && ::pread(in, head, 3, 0) == 3 && std::memcmp(head, "\xEF\xBB\xBF", 3) == 0;
        std::string tail(static_cast<std::size_t>(std::min<std::uint64_t>(offset, TAIL_BYTES)), '\0');
        const bool tail_read = ::pread(in, tail.data(), tail.size(), static_cast<off_t>(offset - tail.size())) ==
                               static_cast<ssize_t>(tail.size());
        ::close(in);
        std::size_t e = tail.size();
        while (e > 0 && (tail[e - 1] == '\n' || tail[e - 1] == '\r')) --e;
        if (!tail_read || (e > 0 && tail[e - 1] == '\x1a')) {
            std::string message;
            if (!read_file(path, std::string::npos, cache, message)) return failure(message);
            index();  // the data end before the mark
            disk_size = offset;
            return IoResult{};
        }
        data_end = offset;
        disk_size = offset;
        last_unterminated = line_open;
        return IoResult{};
    }

    // Keeps the data [0, offset) and drops everything after it.
    IoResult truncate_to(std::uint64_t offset) {
        if (!pending.empty() && offset >= pending_at) {
            pending.resize(static_cast<std::size_t>(offset - pending_at));
        } else {
            pending.clear();
            pending_at = offset;
            if (disk_size > offset) {
                if (::ftruncate(fd, static_cast<off_t>(offset)) != 0) return fail_write(system_message(path, "shorten"));
                disk_size = offset;
            }
        }
        data_end = offset;
        if (cache_valid) {
            if (offset == 0) {
                cache.clear();
                cache.shrink_to_fit();
                cache_valid = false;
            } else {
                cache.resize(static_cast<std::size_t>(offset));
            }
        }
        return IoResult{};
    }

    IoResult append(std::string_view bytes) {
        data_end += bytes.size();
        if (cache_valid && cache.size() + bytes.size() <= WRITTEN_COPY_BYTES) {
            cache += bytes;
        } else if (cache_valid) {
            cache.clear();
            cache.shrink_to_fit();
            cache_valid = false;
        }
        // A text of a whole block or more goes to the disk as it is, without a
        // copy through the buffer, once what the buffer holds has gone before it.
        if (bytes.size() >= WRITE_BLOCK_BYTES) {
            if (!pending.empty()) {
                if (IoResult r = flush_pending(); !r.ok()) return r;
            }
            return write_through(bytes);
        }
        pending += bytes;
        if (pending.size() >= WRITE_BLOCK_BYTES) return flush_pending();
        return IoResult{};
    }

    IoResult open_for_writing(int extra_flags) {
        if (fd >= 0) return IoResult{};
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | extra_flags, 0666);
        if (fd < 0) return fail_write(system_message(path, "open"));
        return IoResult{};
    }
};

RecordFile::RecordFile() : impl_(std::make_unique<Impl>()) {}
RecordFile::~RecordFile() {
    if (impl_) close();
}
RecordFile::RecordFile(RecordFile&&) noexcept = default;
RecordFile& RecordFile::operator=(RecordFile&& other) noexcept {
    if (this != &other) {
        if (impl_) close();
        impl_ = std::move(other.impl_);
    }
    return *this;
}

IoResult RecordFile::open(const fs::path& path, OpenMode mode) {
    if (!impl_) impl_ = std::make_unique<Impl>();
    if (impl_->open) close();
    impl_ = std::make_unique<Impl>();
    Impl& f = *impl_;
    f.path = path;

    struct stat st {};
    const bool exists = ::stat(path.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) return failure("cannot open " + path.string() + ": it is a folder");
    if (mode == OpenMode::existing && !exists) return failure("file not found: " + path.string());

    if (mode == OpenMode::replace || mode == OpenMode::append || (mode == OpenMode::unknown && !exists)) {
        IoResult r = f.open_for_writing(mode == OpenMode::replace ? O_TRUNC : 0);
        if (!r.ok()) return failure(r.message);
    }
    if (mode == OpenMode::existing) {
        std::string message;
        if (!read_file(path, std::string::npos, f.cache, message)) return failure(message);
        f.disk_size = f.cache.size();
        f.pending_at = f.disk_size;
        f.index();
    } else if (mode == OpenMode::unknown && exists) {
        // The old content stays on the disk until the first write replaces it.
        f.indexed = false;
        f.data_end = static_cast<std::uint64_t>(st.st_size);
        f.disk_size = f.data_end;
        f.pending_at = f.disk_size;
    } else if (mode == OpenMode::append) {
        if (IoResult r = f.index_from_disk(); !r.ok()) {
            f.close_descriptor();
            return r;
        }
        f.pending_at = f.disk_size;
        f.pos = f.starts.size();
        // An appended file is mostly written; its data is loaded again if it is read.
        f.cache.clear();
        f.cache.shrink_to_fit();
        f.cache_valid = false;
    } else {
        f.cache_valid = true;  // empty
    }
    f.open = true;
    return IoResult{};
}

bool RecordFile::is_open() const { return impl_ && impl_->open; }

const fs::path& RecordFile::path() const {
    static const fs::path none;  // constant, shared by every closed file
    return impl_ ? impl_->path : none;
}

IoResult RecordFile::read(std::initializer_list<Item> items) {
    return read(std::span<const Item>(items.begin(), items.size()));
}

IoResult RecordFile::read(std::span<const Item> items) {
    if (!is_open()) return failure("read from a file that is not open");
    Impl& f = *impl_;
    IoResult r = f.ensure_cache();
    if (!r.ok()) return r;
    detail::FreeReadOutcome outcome = detail::read_free_format(f, f.pos, items);
    f.pos = outcome.next_line;
    if (outcome.result.error())
        outcome.result.message = f.path.string() + ", line " + std::to_string(outcome.result.line) + ": value " +
                                 std::to_string(outcome.result.item) + " \"" + printable(outcome.result.token) +
                                 "\" cannot be read";
    return outcome.result;
}

IoResult RecordFile::read_line(std::string& line) {
    if (!is_open()) return failure("read from a file that is not open");
    Impl& f = *impl_;
    IoResult r = f.ensure_cache();
    if (!r.ok()) return r;
    const std::size_t n = f.starts.size();
    if (f.pos >= n) {
        f.pos = n + 1;
        r.status = Status::end_of_file;
        r.line = static_cast<long>(n);
        return r;
    }
    line.assign(f.line(f.pos));
    r.line = static_cast<long>(++f.pos);
    return r;
}

IoResult RecordFile::write(std::string_view text) {
    if (!is_open()) return failure("write to a file that is not open");
    Impl& f = *impl_;
    if (!f.failure_message.empty()) return failure(f.failure_message);
    IoResult r = f.open_for_writing(0);
    if (!r.ok()) return r;
    if (!f.indexed) {
        // The first write to an existing file not read: it replaces everything.
        r = f.truncate_to(0);
        if (!r.ok()) return r;
        f.indexed = true;
        f.last_unterminated = false;
    }

    // The write goes at the current line and ends the file after it.
    const std::size_t n = f.starts.size();
    const std::size_t at = std::min(f.pos, n);
    std::uint64_t offset = f.data_end;
    if (at < n) {
        offset = f.starts[at];
        f.starts.resize(at);
        f.last_unterminated = false;
    }
    if (offset == 0) f.bom = false;
    r = f.truncate_to(offset);
    if (!r.ok()) return r;
    if (f.last_unterminated) {
        r = f.append("\n");  // the old last line keeps its own line
        if (!r.ok()) return r;
        f.last_unterminated = false;
    }

    if (text.empty()) {
        f.starts.push_back(f.data_end);
    } else {
        std::size_t q = 0;
        while (q < text.size()) {
            f.starts.push_back(f.data_end + q);
            const void* nl = std::memchr(text.data() + q, '\n', text.size() - q);
            q = nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - text.data()) + 1 : text.size();
        }
    }
    r = f.append(text);
    if (r.ok() && (text.empty() || text.back() != '\n')) r = f.append("\n");
    f.pos = f.starts.size();
    r.line = static_cast<long>(f.pos);
    return r;
}

void RecordFile::backspace() {
    if (is_open() && impl_->pos > 0) --impl_->pos;
}

void RecordFile::rewind() {
    if (is_open()) impl_->pos = 0;
}

long RecordFile::next_line() const { return is_open() ? static_cast<long>(impl_->pos) + 1 : 0; }

bool RecordFile::at_end() const {
    if (!is_open()) return true;
    if (!impl_->indexed) return impl_->data_end == 0;  // at line 1 of a file not read yet
    return impl_->pos >= impl_->starts.size();
}

bool RecordFile::holds_old_content() const { return is_open() && !impl_->indexed; }

IoResult RecordFile::flush() {
    if (!is_open()) return IoResult{};
    return impl_->flush_pending();  // nothing waiting: ok, unless a write failed before
}

IoResult RecordFile::close(bool remove) {
    if (!is_open()) return IoResult{};
    Impl& f = *impl_;
    IoResult r;
    if (!f.pending.empty()) r = f.flush_pending();
    if (f.fd >= 0 && ::close(f.fd) != 0 && r.ok()) r = f.fail_write(system_message(f.path, "close"));
    f.fd = -1;
    if (r.ok() && !f.failure_message.empty()) r = failure(f.failure_message);
    if (remove) {
        std::error_code ec;
        if (!fs::remove(f.path, ec) && ec && r.ok()) r = failure("cannot delete " + f.path.string() + ": " + ec.message());
    }
    f.open = false;
    f.cache.clear();
    f.cache.shrink_to_fit();
    f.cache_valid = false;
    f.starts.clear();
    f.starts.shrink_to_fit();
    f.pending.clear();
    f.pos = 0;
    return r;
}

const std::string& RecordFile::write_failure() const {
    static const std::string none;  // constant, shared by every file without a failure
    return impl_ ? impl_->failure_message : none;
}

void RecordFile::limit_space_for_testing(std::uint64_t bytes) {
    if (impl_) impl_->space_left = bytes;
}

}  // namespace rivula::records
