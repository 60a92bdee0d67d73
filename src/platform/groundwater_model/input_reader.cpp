// Comment, word, field and array readers of the groundwater input files.
#include "platform/groundwater_model/input_reader.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "platform/groundwater_model/groundwater_model.h"

namespace rivula::groundwater {

// Turns the text of the groundwater input files into numbers and arrays, and turns bad input into
// an InputError that carries file and line. InputFile hands out lines and keeps the count that the
// messages use; Words and the field functions cut a line into tokens, which parse_integer and
// parse_real convert. The array readers sit on top: control_record decides where the values come
// from, read_row fetches them row by row, and read_array stores and scales them. Reading moves the
// shared InputFile forward, so callers must ask for records in file order.
std::string InputError::text() const {
    std::string t = file;
    if (line > 0) t += ", line " + std::to_string(line);
    return t + ": " + message;
}

void fail(std::string file, long line, std::string message) {
    throw InputError{std::move(file), line, std::move(message)};
}

// line_ moves on only after a successful read, so a failure is reported at line_ + 1, the line
// that could not be had.
std::string InputFile::next(std::string_view expected) {
    std::string line;
    auto r = file_->read_line(line);
    // End of file is tested before the general failure, so a file that is too short gets the
    // message naming the expected record.
    if (r.eof()) fail(name_, line_ + 1, "the file ends where " + std::string(expected) + " was expected");
    if (!r.ok()) fail(name_, line_ + 1, "the file cannot be read: " + r.message);
    line_ = r.line;
    return line;
}

std::string InputFile::next_data(std::string_view expected, Listing* listing) {
    for (;;) {
        std::string line = next(expected);
        // Only a '#' in the first column marks a comment. An empty line goes back to the caller as
        // data, where fixed fields read it as zeros.
        if (line.empty() || line[0] != '#') return line;
        if (listing) listing->line(" " + line);
    }
}

// ---------------------------------------------------------------- numbers

bool parse_integer(std::string_view token, long& value) {
    // std::from_chars does not accept a leading '+', so it is taken off first.
    if (!token.empty() && token[0] == '+') token.remove_prefix(1);
    if (token.empty()) return false;
    auto [p, ec] = std::from_chars(token.data(), token.data() + token.size(), value);
    // The whole token must be used up: "12x" and "12.0" are refused, although from_chars has by
    // then stored 12. The caller may use value only when the result is true.
    return ec == std::errc() && p == token.data() + token.size();
}

bool parse_real(std::string_view token, double& value) {
    std::string t(token);
    if (!t.empty() && t[0] == '+') t.erase(0, 1);
    if (t.empty()) return false;
    // from_chars knows only the exponent letter E, so 1.5D3 becomes 1.5E3. The search for a bare
    // exponent sign then starts at the second character, so that a leading minus is left alone:
    // -1.5+3 becomes -1.5E+3, which is -1500.
    for (char& c : t)
        if (c == 'd' || c == 'D') c = 'E';
    // A Fortran exponent with its sign alone ("1.5+3").
    for (std::size_t i = 1; i < t.size(); ++i)
        if ((t[i] == '+' || t[i] == '-') && t[i - 1] != 'E' && t[i - 1] != 'e') { t.insert(i, "E"); break; }
    auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
    // from_chars also accepts "inf" and "nan"; the finite test keeps them out of the model data.
    return ec == std::errc() && p == t.data() + t.size() && std::isfinite(value);
}

// ---------------------------------------------------------------- words

static bool is_separator(char c) { return c == ' ' || c == '\t' || c == ',' || c == '\r'; }

// Besides answering the question, this moves pos_ to the start of the next word, which word() and
// rest() rely on. A run of separators counts as one, so "1,,2" holds two words and no empty one
// between them.
bool Words::done() {
    while (pos_ < record_.size() && is_separator(record_[pos_])) ++pos_;
    return pos_ >= record_.size();
}

std::string Words::word(std::string_view what) {
    if (done()) in_->error("missing " + std::string(what));
    std::size_t start = pos_;
    // A word that starts with a quote runs to the same quote again, so file names may contain
    // blanks and commas. The quotes themselves are dropped.
    if (record_[pos_] == '\'' || record_[pos_] == '"') {
        char q = record_[pos_++];
        std::size_t end = record_.find(q, pos_);
        // Without a closing quote the word takes the remainder of the record; the min below then
        // keeps pos_ from passing the end.
        if (end == std::string::npos) end = record_.size();
        std::string w = record_.substr(pos_, end - pos_);
        pos_ = std::min(end + 1, record_.size());
        return w;
    }
    while (pos_ < record_.size() && !is_separator(record_[pos_])) ++pos_;
    return record_.substr(start, pos_ - start);
}

std::string Words::upper_word(std::string_view what) { return records::upper(word(what)); }

long Words::integer(std::string_view what) {
    std::string w = word(what);
    long v = 0;
    if (!parse_integer(w, v)) in_->error("\"" + w + "\" is not an integer (" + std::string(what) + ")");
    return v;
}

double Words::real(std::string_view what) {
    std::string w = word(what);
    double v = 0;
    if (!parse_real(w, v)) in_->error("\"" + w + "\" is not a number (" + std::string(what) + ")");
    return v;
}

std::string Words::rest() {
    // Called for its side effect of skipping the separators before the remainder; the result is
    // not needed.
    done();
    return record_.substr(std::min(pos_, record_.size()));
}

// ---------------------------------------------------------------- fields

static std::string field(const std::string& record, int first, int width) {
    // A record may be shorter than its fields: a field that starts past the end is blank, and
    // substr cuts one that is partly there. With first 11 and width 10, a record of 15 characters
    // yields columns 11 to 15.
    if (static_cast<std::size_t>(first - 1) >= record.size()) return {};
    std::string f = record.substr(first - 1, width);
    auto b = f.find_first_not_of(" \t\r");
    if (b == std::string::npos) return {};
    auto e = f.find_last_not_of(" \t\r");
    return f.substr(b, e - b + 1);
}

long field_integer(const InputFile& in, const std::string& record, int first, int width, std::string_view what) {
    std::string f = field(record, first, width);
    long v = 0;
    // A blank or absent field keeps v at 0 without an error. Blanks inside the field are not
    // removed, so "1 2" is refused here.
    if (!f.empty() && !parse_integer(f, v))
        in.error("\"" + f + "\" in columns " + std::to_string(first) + "-" + std::to_string(first + width - 1) +
                 " is not an integer (" + std::string(what) + ")");
    return v;
}

double field_real(const InputFile& in, const std::string& record, int first, int width, std::string_view what) {
    std::string f = field(record, first, width);
    double v = 0;
    if (!f.empty() && !parse_real(f, v))
        in.error("\"" + f + "\" in columns " + std::to_string(first) + "-" + std::to_string(first + width - 1) +
                 " is not a number (" + std::string(what) + ")");
    return v;
}

std::vector<long> record_integers(const InputFile& in, const std::string& record, bool free, int count,
                                  std::string_view what) {
    std::vector<long> values(count);
    Words w(in, record);
    // Field i starts in column 1 + 10 * i, so the third value (i = 2) is in columns 21 to 30. A
    // missing value is an error in free form but 0 in fixed form.
    for (int i = 0; i < count; ++i)
        values[i] = free ? w.integer(what) : field_integer(in, record, 1 + 10 * i, 10, what);
    return values;
}

// ---------------------------------------------------------------- arrays

namespace {

// An edit descriptor of the array-control record: FREE, or one repeated
// descriptor nFw.d, nEw.d, nGw.d or nIw (a leading scale factor "1P" is allowed).
struct EditDescriptor {
    bool free = true;
    int per_line = 0;
    int width = 0;
    int decimals = 0;
};

// Reduces the format to repeat count, width and decimals. "(10F8.2)" gives per_line 10, width 8
// and decimals 2; an empty text means free format.
EditDescriptor parse_format(const InputFile& in, std::string text) {
    text = records::upper(text);
    text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
    EditDescriptor d;
    if (text.empty() || text == "(FREE)" || text == "FREE" || text == "(*)") return d;
    std::string s = text;
    if (s.front() == '(' && s.back() == ')') s = s.substr(1, s.size() - 2);
    // A scale factor is cut off together with its P, so "1P10E12.4" goes on as "10E12.4". The
    // digit before the P is required, and a comma after it is dropped next.
    auto p = s.find('P');
    if (p != std::string::npos && p + 1 < s.size() && p > 0 && std::isdigit(static_cast<unsigned char>(s[p - 1])))
        s = s.substr(p + 1);
    if (!s.empty() && s.front() == ',') s.erase(0, 1);
    std::size_t i = 0;
    long n = 0;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) n = n * 10 + (s[i++] - '0');
    // This stops formats with several descriptors or nested groups early: after the count, exactly
    // one of the four letters must follow.
    if (i >= s.size() || std::string_view("FEGI").find(s[i]) == std::string_view::npos)
        in.error("array format \"" + text + "\" is not FREE or one repeated descriptor nFw.d, nEw.d, nGw.d or nIw");
    char kind = s[i++];
    long w = 0, dd = 0;
    std::size_t wstart = i;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) w = w * 10 + (s[i++] - '0');
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) dd = dd * 10 + (s[i++] - '0');
    }
    // Anything left over after the decimals is refused, as is a descriptor without a width. The
    // limit of 100 on the width, with the cap on the count below, keeps the column offsets in
    // read_row within int.
    if (i != s.size() || i == wstart || w <= 0 || w > 100 || (kind == 'I' && dd != 0))
        in.error("array format \"" + text + "\" is not FREE or one repeated descriptor nFw.d, nEw.d, nGw.d or nIw");
    d.free = false;
    // No count, or a count of 0, means one value per line, as in "(F10.0)".
    d.per_line = n > 0 ? static_cast<int>(std::min(n, 100000L)) : 1;
    d.width = static_cast<int>(w);
    d.decimals = static_cast<int>(dd);
    return d;
}

// A real in a fixed field: without a decimal point the last d digits are decimals.
double fixed_real(const InputFile& in, const std::string& text, int decimals) {
    std::string t = text;
    // Blanks are removed wherever they stand, so "1 2" reads as 12 here, unlike in field_real. A
    // field of blanks alone is 0.
    t.erase(std::remove(t.begin(), t.end(), ' '), t.end());
    if (t.empty()) return 0;
    double v = 0;
    if (!parse_real(t, v)) in.error("\"" + t + "\" is not a number in the array");
    bool has_point = t.find('.') != std::string::npos;
    bool has_exp = t.find_first_of("EeDd") != std::string::npos;
    // With two decimals, "1234" becomes 12.34, while "1234." stays 1234 because the written point
    // wins.
    if (!has_point && !has_exp && decimals > 0) v /= std::pow(10.0, decimals);
    return v;
}

// Reads count values of one row from the source, starting on a new line.
template <class Store>
void read_row(InputFile& src, const EditDescriptor& d, int count, Store store) {
    int got = 0;
    if (d.free) {
        // In free format a row may run over several lines. What remains on the line after the last
        // value is dropped, because the next row starts with a new line.
        while (got < count) {
            std::string line = src.next("array values");
            Words w(src, line);
            while (got < count && !w.done()) {
                std::string tok = w.word("array value");
                // A slash ends the row early; store is not called for the remaining values, so
                // they keep what the caller's array held before.
                if (tok == "/") return;
                long repeat = 1;
                // "3*1.5" stores 1.5 three times. Repeats beyond the end of the row are ignored by
                // the loop below.
                auto star = tok.find('*');
                if (star != std::string::npos) {
                    if (!parse_integer(tok.substr(0, star), repeat) || repeat < 1)
                        src.error("\"" + tok + "\" is not a repeat count and value");
                    tok = tok.substr(star + 1);
                }
                double v = 0;
                if (!parse_real(tok, v)) src.error("\"" + tok + "\" is not a number in the array");
                for (long r = 0; r < repeat && got < count; ++r) store(got++, v, tok);
            }
        }
        return;
    }
    while (got < count) {
        std::string line = src.next("array values");
        // With ten fields per line and 25 values, the row takes three lines of 10, 10 and 5
        // fields. Fields past the end of a short line are passed on as blank and become 0.
        for (int f = 0; f < d.per_line && got < count; ++f) {
            std::string text = static_cast<std::size_t>(f * d.width) < line.size()
                                   ? line.substr(static_cast<std::size_t>(f) * d.width, d.width)
                                   : std::string();
            store(got++, fixed_real(src, text, d.decimals), text);
        }
    }
}

// Says where an array comes from. For a constant, cnstnt is the value and source stays null;
// otherwise cnstnt is a multiplier. source is borrowed from ctx, except for OPEN/CLOSE, where
// opened and opened_input own the file and its reader for as long as this record lives.
struct ControlRecord {
    enum Kind { constant, read } kind = constant;
    double cnstnt = 0;
    InputFile* source = nullptr;
    std::unique_ptr<records::RecordFile> opened;  // OPEN/CLOSE
    std::unique_ptr<InputFile> opened_input;
    EditDescriptor format;
    std::string where;
};

// Tells the keyword forms from the fixed form by the first word alone. Anything that is not one of
// the four keywords, a blank record included, is taken as the fixed form.
ControlRecord control_record(ArrayContext ctx, std::string_view label) {
    ControlRecord c;
    std::string record = ctx.in.next("the array-control record of " + std::string(label));
    Words w(ctx.in, record);
    std::string first = w.done() ? std::string() : records::upper(w.word("array control"));
    // The multiplier and the format may both be missing and then default to 1 and free format.
    // Words after the format are not read.
    auto read_tail = [&](Words& words) {
        c.cnstnt = words.done() ? 1.0 : words.real("array multiplier");
        c.format = parse_format(ctx.in, words.done() ? std::string("(FREE)") : words.word("array format"));
    };
    if (first == "CONSTANT") {
        c.cnstnt = w.real("array constant");
        return c;
    }
    c.kind = ControlRecord::read;
    if (first == "INTERNAL") {
        c.source = &ctx.in;
        read_tail(w);
    } else if (first == "EXTERNAL") {
        long unit = w.integer("array unit");
        // The unit's own InputFile is used, so a second array from the same unit goes on where the
        // first one stopped. OPEN/CLOSE, in contrast, opens the file anew for each array.
        c.source = ctx.units.input_on_unit(static_cast<int>(unit));
        if (!c.source) ctx.in.error("array unit " + std::to_string(unit) + " is not a DATA file of the name file");
        read_tail(w);
    } else if (first == "OPEN/CLOSE") {
        std::string name = w.word("array file name");
        auto found = records::find_file(ctx.units.unit_table().project_dir(), name);
        if (found.status != records::Lookup::found) ctx.in.error("the array file \"" + name + "\" does not exist");
        c.opened = std::make_unique<records::RecordFile>();
        auto r = c.opened->open(found.path, records::OpenMode::existing);
        if (!r.ok()) ctx.in.error("the array file \"" + name + "\" cannot be opened: " + r.message);
        c.opened_input = std::make_unique<InputFile>(c.opened.get(), name);
        // The raw pointer stays valid when the ControlRecord is moved, since the InputFile itself
        // lives on the heap.
        c.source = c.opened_input.get();
        read_tail(w);
    } else {
        // LOCAT is in columns 1 to 10, CNSTNT in 11 to 20 and the format in 21 to 40. LOCAT 0
        // makes CNSTNT the value of the whole array, and a positive LOCAT is the unit to read
        // from.
        long locat = field_integer(ctx.in, record, 1, 10, "LOCAT");
        c.cnstnt = field_real(ctx.in, record, 11, 10, "CNSTNT");
        if (locat == 0) {
            c.kind = ControlRecord::constant;
            return c;
        }
        if (locat < 0) ctx.in.error("binary arrays (LOCAT " + std::to_string(locat) + ") are not supported");
        c.source = ctx.units.input_on_unit(static_cast<int>(locat));
        if (!c.source) ctx.in.error("array unit " + std::to_string(locat) + " is not a file of the name file");
        std::string fmt = record.size() > 20 ? record.substr(20, 20) : std::string();
        c.format = parse_format(ctx.in, fmt);
    }
    return c;
}

void echo(ArrayContext ctx, std::string_view label, const ControlRecord& c) {
    if (!ctx.listing) return;
    char buf[160];
    if (c.kind == ControlRecord::constant)
        std::snprintf(buf, sizeof buf, " %24.24s =%15.6G", std::string(label).c_str(), c.cnstnt);
    else
        std::snprintf(buf, sizeof buf, " %24.24s READ FROM %s", std::string(label).c_str(), c.source->name().c_str());
    ctx.listing->line(buf);
}

template <class T>
void read_array(ArrayContext ctx, std::string_view label, int nrow, int ncol, std::span<T> values, bool integer) {
    // The ControlRecord must outlive the row loop, because c.source may point to a reader that it
    // owns.
    ControlRecord c = control_record(ctx, label);
    echo(ctx, label, c);
    if (c.kind == ControlRecord::constant) {
        if (integer && c.cnstnt != std::floor(c.cnstnt)) ctx.in.error("the integer array constant is not whole");
        std::fill(values.begin(), values.end(), static_cast<T>(c.cnstnt));
        return;
    }
    for (int i = 0; i < nrow; ++i) {
        read_row(*c.source, c.format, ncol, [&](int j, double v, const std::string& tok) {
            if constexpr (std::is_same_v<T, int>) {
                // The limit of 2e9 lies just below the largest 32-bit int, so the cast that
                // follows cannot overflow. The error goes to c.source, so it names the file and
                // line that hold the value, not those of the control record.
                if (v != std::floor(v) || std::abs(v) > 2e9) c.source->error("\"" + tok + "\" is not an integer in the array");
            }
            // Values are stored row after row: with 10 columns, row i = 2 and column j = 3 go to
            // index 23. The span must hold nrow * ncol values.
            values[static_cast<std::size_t>(i) * ncol + j] = static_cast<T>(v);
        });
    }
    // A multiplier of 0 leaves the values as read. A blank CNSTNT field reads as 0, so it means no
    // scaling rather than an array of zeros.
    if (c.cnstnt != 0)
        for (auto& v : values) v = static_cast<T>(v * c.cnstnt);
}

}  // namespace

void read_real_array(ArrayContext ctx, std::string_view label, int nrow, int ncol, std::span<double> values) {
    read_array(ctx, label, nrow, ncol, values, false);
}

void read_int_array(ArrayContext ctx, std::string_view label, int nrow, int ncol, std::span<int> values) {
    read_array(ctx, label, nrow, ncol, values, true);
}

// Treats the vector as a single row, so its values may run on over as many lines as they need.
void read_real_vector(ArrayContext ctx, std::string_view label, int count, std::span<double> values) {
    read_array(ctx, label, 1, count, values, false);
}

}  // namespace rivula::groundwater
