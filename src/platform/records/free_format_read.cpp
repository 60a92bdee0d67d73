// Free-format (list-directed) reading: values separated by blanks, tabs or one
// comma, null values, repeat counts, the slash that ends a read, quoted and
// unquoted text, integers and reals in every spelling the data files use.
#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <string>
#include <system_error>
#include <type_traits>
#include <variant>

#include "platform/records/free_format.h"

namespace rivula::records::detail {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool ends_value(char c) { return is_blank(c) || c == ',' || c == '/'; }

// One value slot of the item list (arrays expand to one slot per element).
using Slot = std::variant<int*, long*, float*, double*, char*, Item::TextTarget>;

class Slots {
public:
    explicit Slots(std::span<const Item> items) : items_(items) { skip_empty_arrays(); }

    bool done() const { return item_ >= items_.size(); }
    // 1-based number of the current slot.
    int number() const { return number_; }

    Slot current() const {
        return std::visit(
            [this](const auto& t) -> Slot {
                using T = std::decay_t<decltype(t)>;
                if constexpr (std::is_same_v<T, std::span<int>> || std::is_same_v<T, std::span<float>> ||
                              std::is_same_v<T, std::span<double>>)
                    return &t[sub_];
                else
                    return t;
            },
            items_[item_].target());
    }

    void advance() {
        ++number_;
        ++sub_;
        if (sub_ >= slot_count(items_[item_])) {
            sub_ = 0;
            ++item_;
            skip_empty_arrays();
        }
    }

private:
    static std::size_t slot_count(const Item& item) {
        return std::visit(
            [](const auto& t) -> std::size_t {
                using T = std::decay_t<decltype(t)>;
                if constexpr (std::is_same_v<T, std::span<int>> || std::is_same_v<T, std::span<float>> ||
                              std::is_same_v<T, std::span<double>>)
                    return t.size();
                else
                    return 1;
            },
            item.target());
    }
    void skip_empty_arrays() {
        while (item_ < items_.size() && slot_count(items_[item_]) == 0) ++item_;
    }

    std::span<const Item> items_;
    std::size_t item_ = 0;
    std::size_t sub_ = 0;
    int number_ = 1;
};

struct Token {
    std::string_view text;
    bool quoted = false;
};

// Stores the token in the slot; false when it cannot be converted.
bool assign(const Slot& slot, const Token& token) {
    return std::visit(
        [&token](auto target) -> bool {
            using T = decltype(target);
            if constexpr (std::is_same_v<T, int*>) {
                long long v = 0;
                if (token.quoted || !parse_integer(token.text, v) || v < INT_MIN || v > INT_MAX) return false;
                *target = static_cast<int>(v);
                return true;
            } else if constexpr (std::is_same_v<T, long*>) {
                long long v = 0;
                if (token.quoted || !parse_integer(token.text, v) || v < LONG_MIN || v > LONG_MAX) return false;
                *target = static_cast<long>(v);
                return true;
            } else if constexpr (std::is_same_v<T, float*> || std::is_same_v<T, double*>) {
                return !token.quoted && parse_real(token.text, *target);
            } else if constexpr (std::is_same_v<T, char*>) {
                *target = token.text.empty() ? ' ' : token.text.front();
                return true;
            } else {
                const Item::TextTarget& t = target;
                t.value->assign(token.text.substr(0, std::min(t.length, token.text.size())));
                t.value->resize(t.length, ' ');
                return true;
            }
        },
        slot);
}

// Position in the lines of a read.
class Cursor {
public:
    Cursor(const LineSource& src, std::size_t first)
        : src_(src), count_(src.line_count()), line_(first), text_(src.line(first)) {}

    std::size_t line() const { return line_; }
    bool at_line_end() const { return col_ >= text_.size(); }
    char peek() const { return text_[col_]; }
    void step() { ++col_; }
    std::string_view rest() const { return text_.substr(col_); }
    std::string_view slice(std::size_t from) const { return text_.substr(from, col_ - from); }
    std::size_t column() const { return col_; }

    // Moves to the start of the next line; false when there is none.
    bool next_line() {
        if (line_ + 1 >= count_) return false;
        ++line_;
        text_ = src_.line(line_);
        col_ = 0;
        return true;
    }
    // Skips blanks, going on to later lines (a line end is a blank); false at
    // the end of the file.
    bool skip_blanks() {
        for (;;) {
            while (col_ < text_.size() && is_blank(text_[col_])) ++col_;
            if (col_ < text_.size()) return true;
            if (!next_line()) return false;
        }
    }
    // Takes characters up to a separator, slash or line end.
    std::string_view take_unquoted() {
        const std::size_t from = col_;
        while (col_ < text_.size() && !ends_value(text_[col_])) ++col_;
        return text_.substr(from, col_ - from);
    }
    // Takes a quoted text (the cursor is on its opening quote); a doubled
    // quote is one quote, and a line end inside the quotes joins the next
    // line. False when the file ends inside the quotes.
    bool take_quoted(std::string& out) {
        const char quote = text_[col_++];
        for (;;) {
            while (col_ < text_.size()) {
                const char c = text_[col_];
                if (c == quote) {
                    if (col_ + 1 < text_.size() && text_[col_ + 1] == quote) {
                        out += quote;
                        col_ += 2;
                        continue;
                    }
                    ++col_;
                    return true;
                }
                out += c;
                ++col_;
            }
            if (!next_line()) return false;
        }
    }

private:
    const LineSource& src_;
    std::size_t count_;
    std::size_t line_;
    std::string_view text_;
    std::size_t col_ = 0;
};

template <class T>
bool parse_real_as(std::string_view s, T& value) {
    // Rewrite the token in the form std::from_chars takes: no '+' sign, 'e'
    // as the exponent letter ('d' and 'D' are exponent letters too, and an
    // exponent may follow the digits with its sign alone: 1.5+3).
    std::string buf;
    buf.reserve(s.size() + 2);
    std::size_t i = 0;
    const std::size_t n = s.size();
    if (i < n && (s[i] == '+' || s[i] == '-')) {
        if (s[i] == '-') buf += '-';
        ++i;
    }
    std::size_t digits = 0;
    while (i < n && is_digit(s[i])) {
        buf += s[i++];
        ++digits;
    }
    if (i < n && s[i] == '.') {
        buf += s[i++];
        while (i < n && is_digit(s[i])) {
            buf += s[i++];
            ++digits;
        }
    }
    if (digits == 0) return false;
    bool exponent_negative = false;
    if (i < n) {
        const char c = s[i];
        if (c == 'e' || c == 'E' || c == 'd' || c == 'D')
            ++i;
        else if (c != '+' && c != '-')
            return false;
        buf += 'e';
        if (i < n && (s[i] == '+' || s[i] == '-')) {
            exponent_negative = s[i] == '-';
            buf += s[i++];
        }
        std::size_t exponent_digits = 0;
        while (i < n && is_digit(s[i])) {
            buf += s[i++];
            ++exponent_digits;
        }
        if (exponent_digits == 0 || i != n) return false;
    }
    const char* const first = buf.data();
    const char* const last = buf.data() + buf.size();
    T v{};
    const auto [end, ec] = std::from_chars(first, last, v, std::chars_format::general);
    if (end != last) return false;
    if (ec == std::errc::result_out_of_range) {
        // Too large is an error; too small to hold is zero.
        long double wide = 0;
        const auto r = std::from_chars(first, last, wide, std::chars_format::general);
        const bool overflow = r.ec == std::errc() ? std::fabs(wide) > 1.0L : !exponent_negative;
        if (overflow) return false;
        v = buf.front() == '-' ? -T(0) : T(0);
    } else if (ec != std::errc()) {
        return false;
    }
    value = v;
    return true;
}

}  // namespace

bool parse_integer(std::string_view s, long long& value) {
    std::size_t i = 0;
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) i = 1;
    if (i >= s.size()) return false;
    for (std::size_t j = i; j < s.size(); ++j)
        if (!is_digit(s[j])) return false;
    const char* first = s.data() + (s[0] == '+' ? 1 : 0);
    const char* last = s.data() + s.size();
    long long v = 0;
    const auto [end, ec] = std::from_chars(first, last, v);
    if (ec != std::errc() || end != last) return false;
    value = v;
    return true;
}

bool parse_real(std::string_view token, float& value) { return parse_real_as(token, value); }
bool parse_real(std::string_view token, double& value) { return parse_real_as(token, value); }

FreeReadOutcome read_free_format(const LineSource& lines, std::size_t first, std::span<const Item> items) {
    FreeReadOutcome out;
    const std::size_t count = lines.line_count();
    Slots slots(items);

    const auto end_of_file = [&]() {
        out.result.status = Status::end_of_file;
        out.result.line = static_cast<long>(count);
        out.result.item = slots.done() ? 0 : slots.number();
        out.next_line = count + 1;
        return out;
    };
    if (first >= count) return end_of_file();

    Cursor cur(lines, first);
    const auto failure = [&](std::string_view token) {
        out.result.status = Status::error;
        out.result.line = static_cast<long>(cur.line() + 1);
        out.result.item = slots.number();
        out.result.token = std::string(token);
        out.next_line = cur.line() + 1;
        return out;
    };

    std::string quoted;
    while (!slots.done()) {
        if (!cur.skip_blanks()) return end_of_file();
        char c = cur.peek();
        if (c == ',') {  // nothing between two separators: a null value
            cur.step();
            slots.advance();
            continue;
        }
        if (c == '/') break;  // the slash ends the read

        // A repeat count r*: digits followed by '*'.
        std::size_t repeat = 1;
        {
            const std::string_view rest = cur.rest();
            std::size_t j = 0;
            while (j < rest.size() && is_digit(rest[j])) ++j;
            if (j > 0 && j < rest.size() && rest[j] == '*') {
                long long r = 0;
                if (!parse_integer(rest.substr(0, j), r) || r < 1) return failure(rest.substr(0, j + 1));
                repeat = static_cast<std::size_t>(r);
                for (std::size_t k = 0; k <= j; ++k) cur.step();
            }
        }

        if (cur.at_line_end() || ends_value(cur.peek())) {
            // r* with nothing after it: r null values.
            for (std::size_t k = 0; k < repeat && !slots.done(); ++k) slots.advance();
        } else {
            Token token;
            if (cur.peek() == '\'' || cur.peek() == '"') {
                quoted.clear();
                if (!cur.take_quoted(quoted)) return end_of_file();
                if (!cur.at_line_end() && !ends_value(cur.peek())) {
                    const std::string_view tail = cur.take_unquoted();
                    return failure(quoted + std::string(tail));
                }
                token.text = quoted;
                token.quoted = true;
            } else {
                token.text = cur.take_unquoted();
            }
            for (std::size_t k = 0; k < repeat && !slots.done(); ++k) {
                if (!assign(slots.current(), token)) return failure(token.text);
                slots.advance();
            }
        }
        if (slots.done()) break;

        // The separator after a value: blanks (line ends count as blanks)
        // and at most one comma.
        if (!cur.skip_blanks()) return end_of_file();
        if (cur.peek() == ',') cur.step();
    }

    out.result.status = Status::ok;
    out.result.line = static_cast<long>(cur.line() + 1);
    out.next_line = cur.line() + 1;
    return out;
}

}  // namespace rivula::records::detail
