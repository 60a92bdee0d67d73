// Number fields of fixed layouts and list-directed writing.
#include "platform/records/number_format.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/records/records.h"

namespace rivula::records {

namespace detail {

namespace {

// Turns integers and reals into right-aligned text columns of a given width, and a list of mixed
// values into one blank-separated line. The format_ functions build a string and end in fit, which
// pads with blanks or gives up with asterisks. The append_ functions build the same field in stack
// buffers, add it to the caller's string, and hand unusual input back to their format_
// counterparts, so a change to one of a pair must be made in the other. No state is kept between
// calls.
std::string stars(int width) { return std::string(static_cast<std::size_t>(width > 0 ? width : 1), '*'); }

// Right-aligns text in width columns; asterisks when it does not fit.
std::string fit(std::string_view text, int width) {
    const std::size_t w = static_cast<std::size_t>(width);
    if (text.size() > w) return stars(width);
    return std::string(w - text.size(), ' ') + std::string(text);
}

// Picks the longest spelling that fits: positive infinity is "Infinity" from width 8 and "Inf"
// from 3 to 7, while the negative one needs 9 and 4 because of its sign. At width 3 negative
// infinity is therefore "***".
std::string non_finite(double value, int width) {
    if (std::isnan(value)) return width >= 3 ? fit("NaN", width) : stars(width);
    if (value < 0) {
        if (width >= 9) return fit("-Infinity", width);
        if (width >= 4) return fit("-Inf", width);
        return stars(width);
    }
    if (width >= 8) return fit("Infinity", width);
    if (width >= 3) return fit("Inf", width);
    return stars(width);
}

// Correctly rounded decimal text of a finite non-negative value with the
// given number of decimals (fixed) or of digits after the first (scientific).
std::string decimal_text(double value, std::chars_format form, int precision) {
    // Most values fit here. A large one in fixed form does not, since a double can have 309 digits
    // before the point, and to_chars then reports an error.
    char small[64];
    auto r = std::to_chars(small, small + sizeof small, value, form, precision);
    if (r.ec == std::errc()) return std::string(small, r.ptr);
    // 400 bytes beyond the decimals cover those 309 digits and the point, so the second conversion
    // has room for any finite double.
    std::string big(static_cast<std::size_t>(precision) + 400, '\0');
    r = std::to_chars(big.data(), big.data() + big.size(), value, form, precision);
    big.resize(static_cast<std::size_t>(r.ptr - big.data()));
    return big;
}

}  // namespace

// The sign does not count towards min_digits: -7 with width 6 and min_digits 3 becomes "007", then
// "-007", then "  -007".
std::string format_integer(long long value, int width, int min_digits) {
    // Negating in unsigned arithmetic keeps the smallest long long defined; its magnitude does not
    // fit the signed type.
    const unsigned long long magnitude =
        value < 0 ? 0ULL - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
    std::string digits;
    // Zero with min_digits 0 leaves the digits empty, so the field comes out all blank.
    if (!(magnitude == 0 && min_digits == 0)) {
        char buf[32];
        const auto r = std::to_chars(buf, buf + sizeof buf, magnitude);
        digits.assign(buf, r.ptr);
    }
    if (min_digits > 0 && digits.size() < static_cast<std::size_t>(min_digits))
        digits.insert(0, static_cast<std::size_t>(min_digits) - digits.size(), '0');
    if (value < 0) digits.insert(0, 1, '-');
    return fit(digits, width);
}

std::string format_fixed(double value, int width, int decimals) {
    if (!std::isfinite(value)) return non_finite(value, width);
    std::string digits = decimal_text(std::fabs(value), std::chars_format::fixed, decimals);
    // to_chars writes no point at precision 0, but the field has one: 3 is written "3.".
    if (decimals == 0) digits += '.';
    // A negative value keeps its sign when it rounds to zero (-0.004 under F6.2 is
    // " -0.00"); only a true negative zero is written without one.
    std::string text = (value < 0.0 ? "-" : "") + digits;
    if (text.size() > static_cast<std::size_t>(width)) {
        // No room for the leading zero of a value below 1: drop it, unless
        // no digit would be left.
        const std::size_t zero_at = text[0] == '-' ? 1 : 0;
        if (text.compare(zero_at, 2, "0.") == 0 && decimals > 0) text.erase(zero_at, 1);
    }
    return fit(text, width);
}

// Takes its digits from the scientific form and moves the point one place left. 1234.5 with 3
// decimals gives "1.23e+03", so the mantissa is "123", the exponent 4 and the text "0.123E+04".
// Decimals below 1 would leave no mantissa digit and give asterisks.
std::string format_exponent(double value, int width, int decimals) {
    if (!std::isfinite(value)) return non_finite(value, width);
    if (decimals < 1) return stars(width);
    const double magnitude = std::fabs(value);
    // Zero skips the conversion below and keeps these zeros with exponent 0, as in "0.000E+00".
    std::string mantissa(static_cast<std::size_t>(decimals), '0');
    long exponent = 0;
    if (magnitude != 0) {
        // d.ddd...e+xx with d digits in all, then 0.dddd x 10^(xx+1).
        const std::string e = decimal_text(magnitude, std::chars_format::scientific, decimals - 1);
        const std::size_t at = e.find('e');
        std::string m = e.substr(0, at);
        // With one digit there is no point to remove: the text is like "1e+03".
        if (m.size() > 1) m.erase(1, 1);  // the decimal point
        mantissa = m;
        // The exponent is read from the rounded text, so a carry is already in it: 9.996 with 3
        // decimals gives "1.00e+01" and ends as "0.100E+02".
        exponent = std::strtol(e.c_str() + at + 1, nullptr, 10) + 1;
    }
    const long a = exponent < 0 ? -exponent : exponent;
    if (a > 999) return stars(width);
    // A three-digit exponent drops the E, which keeps this part four characters long: "E+04", but
    // "+101" for 1e100.
    std::string exponent_text = a <= 99 ? "E" : "";
    exponent_text += exponent < 0 ? '-' : '+';
    if (a > 99) exponent_text += static_cast<char>('0' + a / 100);
    exponent_text += static_cast<char>('0' + a / 10 % 10);
    exponent_text += static_cast<char>('0' + a % 10);
    std::string text = (std::signbit(value) && magnitude != 0 ? "-0." : "0.") + mantissa + exponent_text;
    // The zero before the point is always there, so it can go without a test; "0.123E+04" in width
    // 8 becomes ".123E+04".
    if (text.size() > static_cast<std::size_t>(width)) {
        const std::size_t zero_at = text[0] == '-' ? 1 : 0;
        text.erase(zero_at, 1);
    }
    return fit(text, width);
}

namespace {

// Appends text right-aligned in width columns, or width asterisks when it does not fit.
void append_fit(std::string& out, const char* text, std::size_t size, int width) {
    const std::size_t w = static_cast<std::size_t>(width > 0 ? width : 1);
    if (size > static_cast<std::size_t>(width)) {
        out.append(w, '*');
        return;
    }
    out.append(w - size, ' ');
    out.append(text, size);
}

}  // namespace

// Works out the full size before writing, so nothing has been added to out when the field turns
// out too wide.
void append_integer(std::string& out, long long value, int width, int min_digits) {
    const unsigned long long magnitude =
        value < 0 ? 0ULL - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
    char digits[24];
    std::size_t n = 0;
    if (!(magnitude == 0 && min_digits == 0)) {
        n = static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, magnitude).ptr - digits);
    }
    const std::size_t zeros =
        min_digits > 0 && n < static_cast<std::size_t>(min_digits) ? static_cast<std::size_t>(min_digits) - n : 0;
    const std::size_t size = n + zeros + (value < 0 ? 1 : 0);
    // format_integer supplies the asterisks here, and also handles long runs of padding zeros.
    if (size > static_cast<std::size_t>(width) || zeros > 64) {
        out += format_integer(value, width, min_digits);
        return;
    }
    out.append(static_cast<std::size_t>(width) - size, ' ');
    if (value < 0) out += '-';
    out.append(zeros, '0');
    out.append(digits, n);
}

void append_fixed(std::string& out, double value, int width, int decimals) {
    char buf[96];
    // The limit on decimals keeps ordinary values inside buf; the rest takes the slower path.
    if (!std::isfinite(value) || decimals < 0 || decimals > 40) {
        out += format_fixed(value, width, decimals);
        return;
    }
    char* p = buf;
    if (value < 0.0) *p++ = '-';
    // One byte is held back for the point added below when decimals is 0.
    const auto r = std::to_chars(p, buf + sizeof buf - 1, std::fabs(value), std::chars_format::fixed, decimals);
    if (r.ec != std::errc()) {
        out += format_fixed(value, width, decimals);
        return;
    }
    p = r.ptr;
    if (decimals == 0) *p++ = '.';
    const char* text = buf;
    std::size_t size = static_cast<std::size_t>(p - buf);
    if (size > static_cast<std::size_t>(width) && decimals > 0) {
        // No room for the leading zero of a value below 1: drop it.
        const std::size_t zero_at = buf[0] == '-' ? 1 : 0;
        if (size >= zero_at + 2 && buf[zero_at] == '0' && buf[zero_at + 1] == '.') {
            // The sign is copied over the zero and the start moves up by one, so nothing is
            // shifted: "-0.25" in width 4 becomes "--.25" in buf and is read from its second
            // character as "-.25".
            if (zero_at == 1) buf[1] = '-';
            ++text;
            --size;
        }
    }
    append_fit(out, text, size, width);
}

void append_exponent(std::string& out, double value, int width, int decimals) {
    // At most 40 decimals keeps the digits within mantissa, and the whole text within e and buf.
    if (!std::isfinite(value) || decimals < 1 || decimals > 40) {
        out += format_exponent(value, width, decimals);
        return;
    }
    const double magnitude = std::fabs(value);
    char mantissa[48];
    std::size_t digits = static_cast<std::size_t>(decimals);
    long exponent = 0;
    if (magnitude != 0) {
        // d.ddd...e+xx with d digits in all, then 0.dddd x 10^(xx+1).
        char e[64];
        const auto r = std::to_chars(e, e + sizeof e, magnitude, std::chars_format::scientific, decimals - 1);
        if (r.ec != std::errc()) {
            out += format_exponent(value, width, decimals);
            return;
        }
        const char* at = static_cast<const char*>(std::memchr(e, 'e', static_cast<std::size_t>(r.ptr - e)));
        digits = 0;
        for (const char* c = e; c < at; ++c) {
            if (*c != '.') mantissa[digits++] = *c;
        }
        // The exponent ends where the conversion ended: the buffer holds no terminator.
        const char* end = r.ptr;
        const char* digit = at + 1;
        const bool negative = digit < end && *digit == '-';
        // from_chars does not accept a plus sign, so the sign is stepped over and applied
        // afterwards.
        if (digit < end && (*digit == '-' || *digit == '+')) ++digit;
        long power = 0;
        std::from_chars(digit, end, power);
        exponent = (negative ? -power : power) + 1;
    } else {
        std::memset(mantissa, '0', digits);
    }
    const long a = exponent < 0 ? -exponent : exponent;
    if (a > 999) {
        out.append(static_cast<std::size_t>(width > 0 ? width : 1), '*');
        return;
    }
    char buf[64];
    char* p = buf;
    // A zero gets no sign, even a negative one, as in format_exponent.
    if (std::signbit(value) && magnitude != 0) *p++ = '-';
    *p++ = '0';
    *p++ = '.';
    std::memcpy(p, mantissa, digits);
    p += digits;
    if (a <= 99) *p++ = 'E';
    *p++ = exponent < 0 ? '-' : '+';
    if (a > 99) *p++ = static_cast<char>('0' + a / 100);
    *p++ = static_cast<char>('0' + a / 10 % 10);
    *p++ = static_cast<char>('0' + a % 10);
    const char* text = buf;
    std::size_t size = static_cast<std::size_t>(p - buf);
    if (size > static_cast<std::size_t>(width)) {
        // the leading zero goes first
        if (buf[0] == '-') buf[1] = '-';
        ++text;
        --size;
    }
    append_fit(out, text, size, width);
}

}  // namespace detail

namespace {

// Shortest text that reads back as the same value, always in a real's form.
template <class T>
void append_real(std::string& out, T value) {
    if (value == 0) {
        out += "0.0";  // negative zero is written without its sign
        return;
    }
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    const std::string_view text(buf, static_cast<std::size_t>(r.ptr - buf));
    out += text;
    // A whole number such as 5 comes out as "5" and needs ".0" to read as a real. An exponent
    // already marks one, and the n keeps "inf" and "nan" unchanged.
    if (text.find_first_of(".eEn") == std::string_view::npos) out += ".0";
}

}  // namespace

// A blank goes before each value, not between them: 3, 2.5 and "ab" give " 3 2.5 ab" and a line
// end. Text is copied without quotes or escapes.
std::string list_directed(std::span<const Value> values) {
    std::string out;
    out.reserve(values.size() * 12 + 2);
    for (const Value& v : values) {
        out += ' ';
        if (const auto* i = std::get_if<long long>(&v)) {
            char buf[32];
            const auto r = std::to_chars(buf, buf + sizeof buf, *i);
            out.append(buf, r.ptr);
        } else if (const auto* f = std::get_if<float>(&v)) {
            append_real(out, *f);
        } else if (const auto* d = std::get_if<double>(&v)) {
            append_real(out, *d);
        } else {
            out += std::get<std::string_view>(v);
        }
    }
    // An empty list still gives a line holding one blank.
    if (values.empty()) out += ' ';
    out += '\n';
    return out;
}

}  // namespace rivula::records
