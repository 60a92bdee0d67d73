// Text and binary record files.
//
// Every project file is read and written through this layer. It behaves as a
// classic formatted-record runtime, and the readers depend on every detail:
//
// Free-format (list-directed) reading
// - Each read starts at the beginning of the next line. When its item list is
//   satisfied the rest of that line is skipped, so reading a tag alone consumes
//   the line; readers step back and read the line again in full.
// - Separators: blanks, tabs, or one comma with optional blanks around it. The
//   end of a line is a separator: a read that needs more values goes on to the
//   next line. Blank lines hold no value.
// - ",," is a null value (the item keeps its old value); "r*c" is r copies of
//   c; "r*" is r nulls. An unquoted "/" ends the read; remaining items keep
//   their values.
// - Text items: quoted with ' or " (a doubled quote is one quote) or unquoted
//   up to a separator, slash or line end; cut or blank-padded to the item's
//   length (a one-character tag read from "O1" is "O").
// - Integers: optional sign and digits; "1.5" or "D" is a read error, and so
//   is a value outside the item's range. Reals: 1, 1., .5, 1.5e3, 1.5E+3,
//   1.5d-3 (and 1.5+3, an exponent with its sign alone); float items are
//   parsed directly to float. A real too large for its item, "Inf" or "NaN"
//   is a read error; one too small to hold becomes 0. C locale always.
// - Read error: items before the failing one keep their new values; the file
//   is positioned after the line of the error. End of file: items read so far
//   stay, the status says end of file.
// - Step back moves back exactly one line, even after a read that spanned
//   several lines; after an end of file the first step back returns to the end
//   of data. Rewind goes to line 1.
// - Lines may end in CRLF; a UTF-8 byte-order mark and a trailing Ctrl-Z are
//   ignored.
//
// Fixed-layout writing: see Layout below.
//
// Files: one open file per unit number; the open modes are those of OpenMode.
// Stepping an output file back one line makes the next write replace that line
// and end the file after it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace rivula::records {

// ---------------------------------------------------------------- status

enum class Status {
    ok,
    end_of_file,  // the data ended before the item list was satisfied
    error,        // a value could not be converted, or the file could not be read or written
};

// Outcome of one read (or write) statement.
struct IoResult {
    Status status = Status::ok;
    long line = 0;       // 1-based number of the line where the read ended or failed
                         // (at an end of file: the number of lines in the file)
    int item = 0;        // 1-based number of the value that failed or was missing
                         // (arrays count element by element; 0 when none)
    std::string token;   // the text that could not be converted (error only)
    std::string message; // system message for an open, read or write failure

    bool ok() const { return status == Status::ok; }
    bool eof() const { return status == Status::end_of_file; }
    bool error() const { return status == Status::error; }
};

// ---------------------------------------------------------------- read items

// One target of a free-format read. Arrays expand to one item per element.
class Item {
public:
    Item(int& v) : target_(&v) {}
    Item(long& v) : target_(&v) {}
    Item(float& v) : target_(&v) {}
    Item(double& v) : target_(&v) {}
    Item(char& v) : target_(&v) {}                 // text of length 1
    Item(std::span<int> v) : target_(v) {}
    Item(std::span<float> v) : target_(v) {}
    Item(std::span<double> v) : target_(v) {}

    // Text of a fixed length: the value read is cut or blank-padded to length.
    static Item text(std::string& v, std::size_t length) { return Item(TextTarget{&v, length}); }

    struct TextTarget {
        std::string* value;
        std::size_t length;
    };
    using Target = std::variant<int*, long*, float*, double*, char*, TextTarget, std::span<int>,
                                std::span<float>, std::span<double>>;
    const Target& target() const { return target_; }

private:
    explicit Item(TextTarget t) : target_(t) {}
    Target target_;
};

// Text item shorthand: records::text(tag, 1).
inline Item text(std::string& v, std::size_t length) { return Item::text(v, length); }

// ---------------------------------------------------------------- fixed layouts

// A value written under a layout. Integers go under Iw, reals under Fw.d and
// Ew.d, text under Aw / A.
using Value = std::variant<long long, float, double, std::string_view>;

// A parsed fixed layout such as ( 5I9, F8.3, F10.2 ) or ( / 2X "text" ).
//
// Items: Iw, Fw.d, Ew.d, Aw, A, nX, /, quoted literals ("..." or '...', a
// doubled quote is one quote), groups n(...) and a repeat count before an
// item (2F15.3). Commas between items are optional.
// - A value that does not fit is written as w asterisks. Fw.d keeps the leading
//   zero when there is room ("   0.500") and drops it when there is not
//   (".500"). Negative zero is written without the sign.
// - Text shorter than w is right-aligned; longer text keeps its first w chars.
// - When no value is left, output ends at the next data item: literals before
//   it are written, and nX at the end of a line writes nothing.
// - Every / ends a line and the end of the layout ends the last one.
// - When values remain after the layout ends, a new line starts and the layout
//   restarts at its last top-level group (the whole layout when it has none).
class Layout {
public:
    // Parses a layout; an invalid layout is a programming error and aborts with
    // a message naming it (layouts are constants of the program).
    explicit Layout(std::string_view text);
    ~Layout();
    Layout(const Layout&);
    Layout& operator=(const Layout&);
    Layout(Layout&&) noexcept;
    Layout& operator=(Layout&&) noexcept;

    // The text written for the values, every line ended by '\n'.
    std::string format(std::span<const Value> values) const;
    std::string format(std::initializer_list<Value> values) const {
        return format(std::span<const Value>(values.begin(), values.size()));
    }
    // The same lines appended to `out` (no text of its own is made: the
    // writers of long reports append line after line to one buffer).
    void format_to(std::string& out, std::span<const Value> values) const;
    void format_to(std::string& out, std::initializer_list<Value> values) const {
        format_to(out, std::span<const Value>(values.begin(), values.size()));
    }

    struct Node;  // parsed form, private to the implementation

private:
    std::string source_;
    std::unique_ptr<Node> root_;
};

// List-directed writing: a leading blank, values separated by blanks, reals
// with enough digits to be read back unchanged (float as float, double as
// double), ended by '\n'.
std::string list_directed(std::span<const Value> values);
inline std::string list_directed(std::initializer_list<Value> values) {
    return list_directed(std::span<const Value>(values.begin(), values.size()));
}

// ---------------------------------------------------------------- files

enum class OpenMode {
    existing,  // must exist; positioned at line 1
    unknown,   // created empty when missing; an existing file keeps its content
               // until the first write, which replaces everything from the
               // write position on
    replace,   // truncated (or created) at open
    append,    // created when missing; positioned at the end
};

// A sequential text file, read and written line by line.
class RecordFile {
public:
    RecordFile();
    ~RecordFile();  // closes (flushes) the file
    RecordFile(const RecordFile&) = delete;
    RecordFile& operator=(const RecordFile&) = delete;
    RecordFile(RecordFile&&) noexcept;
    RecordFile& operator=(RecordFile&&) noexcept;

    // Opens the file at path. Lookup of the name is the caller's business
    // (see find_file); the path is used as given.
    IoResult open(const std::filesystem::path& path, OpenMode mode);
    bool is_open() const;
    const std::filesystem::path& path() const;

    // Free-format read of the items, starting at the next line.
    IoResult read(std::initializer_list<Item> items);
    IoResult read(std::span<const Item> items);
    // Reads the next line whole, without its line end (a read of one text item
    // under the layout (A)). End of file when no line is left.
    IoResult read_line(std::string& line);

    // Writes text that holds complete lines (as made by Layout::format or
    // list_directed); a text without a final '\n' is ended with one.
    IoResult write(std::string_view text);
    IoResult write(const Layout& layout, std::initializer_list<Value> values) {
        return write(layout.format(values));
    }
    IoResult write(const Layout& layout, std::span<const Value> values) {
        return write(layout.format(values));
    }
    IoResult write_list(std::initializer_list<Value> values) { return write(list_directed(values)); }

    // Moves back one line (see the rules above). At line 1 it does nothing.
    // After an end of file the first step back returns to the end of the data.
    void backspace();
    // Goes back to line 1 (written data is kept and can be read).
    void rewind();
    // Number of the line the next read starts at (1-based).
    long next_line() const;
    // True when the position is at or after the end of the data.
    bool at_end() const;

    // True while an existing file opened as unknown has been neither written
    // nor read: its old content is still on the disk as it was.
    bool holds_old_content() const;

    // Hands buffered written data to the system, so that other programs see it.
    IoResult flush();
    // Closes the file; with remove the file is deleted.
    IoResult close(bool remove = false);

    // The first failure to write, flush or close the file ("cannot write
    // <path>: <reason>"); empty while there is none. It stays once set: later
    // writes are refused, so the first cause is the one reported.
    const std::string& write_failure() const;
    // Fault-injection seam for tests: the file takes `bytes` more bytes, then
    // every write fails as on a full disk.
    void limit_space_for_testing(std::uint64_t bytes);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// ---------------------------------------------------------------- unformatted files

// An unformatted sequential file: each record carries its length in bytes as a
// 4-byte little-endian integer before and after its data. A record of 2 GiB
// or more is refused.
class BinaryFile {
public:
    BinaryFile();
    ~BinaryFile();
    BinaryFile(const BinaryFile&) = delete;
    BinaryFile& operator=(const BinaryFile&) = delete;
    BinaryFile(BinaryFile&&) noexcept;
    BinaryFile& operator=(BinaryFile&&) noexcept;

    IoResult open(const std::filesystem::path& path, OpenMode mode);
    bool is_open() const;
    const std::filesystem::path& path() const;

    IoResult write_record(std::span<const std::byte> data);
    // Reads the next record. A record cut short, or with markers that do not
    // match, is an error; no record left is end of file.
    IoResult read_record(std::vector<std::byte>& data);
    void rewind();
    IoResult close(bool remove = false);

    // As for RecordFile: the first write failure (sticky), and the test seam.
    const std::string& write_failure() const;
    void limit_space_for_testing(std::uint64_t bytes);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Builds the data of an unformatted record from values in little-endian order.
class RecordWriter {
public:
    RecordWriter& put(std::int32_t v);
    RecordWriter& put(float v);
    RecordWriter& put(double v);
    RecordWriter& put(std::span<const std::int32_t> v);
    RecordWriter& put(std::span<const float> v);
    RecordWriter& put(std::span<const double> v);
    std::span<const std::byte> bytes() const { return data_; }
    void clear() { data_.clear(); }

private:
    std::vector<std::byte> data_;
};

// Takes values out of the data of an unformatted record in order. Reading past
// the end sets the failure flag and yields zeros.
class RecordReader {
public:
    explicit RecordReader(std::span<const std::byte> data) : data_(data) {}
    std::int32_t get_int32();
    float get_float();
    double get_double();
    bool failed() const { return failed_; }
    std::size_t remaining() const { return data_.size() - pos_; }

private:
    std::span<const std::byte> data_;
    std::size_t pos_ = 0;
    bool failed_ = false;
};

// ---------------------------------------------------------------- unit numbers

// The open files of a run by unit number: one open file per unit. Relative
// paths are taken from the project folder given at construction.
class UnitTable {
public:
    explicit UnitTable(std::filesystem::path project_dir = ".");
    const std::filesystem::path& project_dir() const { return project_dir_; }

    // Opens a text file on a unit (closing what was open there). With
    // OpenMode::existing the name is looked up case-insensitively (find_file);
    // otherwise it is used exactly as given.
    IoResult open(int unit, std::string_view name, OpenMode mode);
    IoResult open_binary(int unit, std::string_view name, OpenMode mode);

    // The file on a unit; nullptr when none is open there.
    RecordFile* file(int unit);
    BinaryFile* binary(int unit);
    bool is_open(int unit) const;

    IoResult close(int unit, bool remove = false);
    // Closes every file; the result is that of write_failure() afterwards.
    IoResult close_all();

    // Keeping the previous results while a run may still be refused (a
    // continued run before its snapshot is checked against the project): from
    // hold_replacements on, a text file opened in OpenMode::replace is opened
    // as OpenMode::unknown (its old content stays until its first write);
    // release_replacements empties those still holding their old content, as
    // the replace would have, and ends the hold. Files closed under the hold
    // without a write keep their old content.
    void hold_replacements();
    IoResult release_replacements();

    // Output files and failures. An output file that cannot be opened, or whose
    // write, flush or close fails, is remembered: the first such failure of the
    // run is kept (sticky), so that the run can end with it instead of reporting
    // success over a cut or missing report.
    // Hands the buffered data of every open file to the system (so that a hard
    // stop loses at most what was written since); returns write_failure().
    IoResult flush_all();
    // The first failure of an output file of this table; ok when none.
    IoResult write_failure() const;
    // Fault-injection seam for tests: the file named `name` (as given to open)
    // takes `bytes` bytes from every opening, then its writes fail as on a full disk.
    void limit_space_for_testing(std::string name, std::uint64_t bytes);

private:
    void remember(const IoResult& r);
    void remember_file(const std::string& failure);
    template <class File>
    void apply_limit(std::string_view name, File& file) const;

    std::filesystem::path project_dir_;
    std::map<int, RecordFile> text_;
    std::map<int, BinaryFile> binary_;
    IoResult failure_;
    std::map<std::string, std::uint64_t, std::less<>> space_limits_;
    bool holding_ = false;
    std::map<int, std::string> held_;  // unit -> name of the files opened under the hold
};

// ---------------------------------------------------------------- project folder

enum class Lookup { found, missing, ambiguous };

struct FoundFile {
    Lookup status = Lookup::missing;
    std::filesystem::path path;                   // the file found (found only)
    std::vector<std::filesystem::path> matches;   // every name that matched (ambiguous)
};

// Looks a file name up in a folder: an exact match first, then a match that
// differs only in letter case. Two or more case-only matches without an exact
// one are ambiguous. A folder of the name is found as well (opening it fails
// with a message naming it).
FoundFile find_file(const std::filesystem::path& dir, std::string_view name);
// True when find_file finds the file.
bool file_exists(const std::filesystem::path& dir, std::string_view name);

// Puts a new copy in place of a file: renames new_copy over target in one
// step. On failure target is untouched and the result says why.
IoResult replace_file(const std::filesystem::path& new_copy, const std::filesystem::path& target);

// Path read from a project file: backslashes become '/', a drive letter
// ("C:") is refused (nullopt).
std::optional<std::string> project_path(std::string_view text);

// Text helpers for fixed-length text items.
std::string_view trim_right(std::string_view s);
// A token read from a file, fit to be echoed in a message: control and
// non-ASCII bytes as \xNN, cut to `limit` characters (then "...").
inline constexpr std::size_t ECHOED_TOKEN_LENGTH = 40;
std::string printable(std::string_view token, std::size_t limit = ECHOED_TOKEN_LENGTH);
std::string upper(std::string_view s);

}  // namespace rivula::records
