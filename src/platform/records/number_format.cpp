// Number fields of fixed layouts and list-directed writing.
#include "platform/records/number_format.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/records/records.h"

namespace rivula::records {

namespace detail {

namespace {

std::string stars(int width) { return std::string(static_cast<std::size_t>(width > 0 ? width : 1), '*'); }

// Right-aligns text in width columns; asterisks when it does not fit.
std::string fit(std::string_view text, int width) {
    const std::size_t w = static_cast<std::size_t>(width);
    if (text.size() > w) return stars(width);
    return std::string(w - text.size(), ' ') + std::string(text);
}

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
    char small[64];
    auto r = std::to_chars(small, small + sizeof small, value, form, precision);
    if (r.ec == std::errc()) return std::string(small, r.ptr);
    std::string big(static_cast<std::size_t>(precision) + 400, '\0');
    r = std::to_chars(big.data(), big.data() + big.size(), value, form, precision);
    big.resize(static_cast<std::size_t>(r.ptr - big.data()));
    return big;
}

}  // namespace

std::string format_integer(long long value, int width, int min_digits) {
    const unsigned long long magnitude =
        value < 0 ? 0ULL - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
    std::string digits;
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

std::string format_exponent(double value, int width, int decimals) {
    if (!std::isfinite(value)) return non_finite(value, width);
    if (decimals < 1) return stars(width);
    const double magnitude = std::fabs(value);
    std::string mantissa(static_cast<std::size_t>(decimals), '0');
    long exponent = 0;
    if (magnitude != 0) {
        // d.ddd...e+xx with d digits in all, then 0.dddd x 10^(xx+1).
        const std::string e = decimal_text(magnitude, std::chars_format::scientific, decimals - 1);
        const std::size_t at = e.find('e');
        std::string m = e.substr(0, at);
        if (m.size() > 1) m.erase(1, 1);  // the decimal point
        mantissa = m;
        exponent = std::strtol(e.c_str() + at + 1, nullptr, 10) + 1;
    }
    const long a = exponent < 0 ? -exponent : exponent;
    if (a > 999) return stars(width);
    std::string exponent_text = a <= 99 ? "E" : "";
    exponent_text += exponent < 0 ? '-' : '+';
    if (a > 99) exponent_text += static_cast<char>('0' + a / 100);
    exponent_text += static_cast<char>('0' + a / 10 % 10);
    exponent_text += static_cast<char>('0' + a % 10);
    std::string text = (std::signbit(value) && magnitude != 0 ? "-0." : "0.") + mantissa + exponent_text;
    if (text.size() > static_cast<std::size_t>(width)) {
        const std::size_t zero_at = text[0] == '-' ? 1 : 0;
        text.erase(zero_at, 1);
    }
    return fit(text, width);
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
    if (text.find_first_of(".eEn") == std::string_view::npos) out += ".0";
}

}  // namespace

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
    if (values.empty()) out += ' ';
    out += '\n';
    return out;
}

}  // namespace rivula::records
