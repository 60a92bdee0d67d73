// Fixed layouts and list-directed writing.
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/records/records.h"
#include "testing/project_dir.h"

namespace rivula::records {
namespace {

struct LayoutCase {
    const char* name;
    const char* layout;
    std::vector<Value> values;
    std::string expected;
};

void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name << " " << c.layout; }

class LayoutFormat : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(LayoutFormat, WritesTheExpectedLines) {
    const LayoutCase& c = GetParam();
    EXPECT_EQ(Layout(c.layout).format(c.values), c.expected);
}

using namespace std::string_literals;

// Leaves digits in the stack memory the next call will use.
[[gnu::noinline]] void layout_fill_stack_with_digits() {
    volatile char scratch[8192];
    for (char& c : const_cast<char(&)[8192]>(scratch)) c = '7';
}

// The exponent of an E field is read from its own digits only: digits left in
// memory beside them (an earlier call's) must not join it.
TEST(LayoutExponent, DigitsLeftInMemoryDoNotJoinTheExponent) {
    const Layout layout("( E12.4 )");
    for (int k = 0; k < 100; ++k) {
        layout_fill_stack_with_digits();
        ASSERT_EQ(layout.format({1234.5678}), "  0.1235E+04\n") << k;
        layout_fill_stack_with_digits();
        ASSERT_EQ(layout.format({-0.000123}), " -0.1230E-03\n") << k;
    }
}


const LayoutCase layout_cases[] = {
    // Fw.d keeps the leading zero when there is room and drops it when not.
    {"fixed_keeps_leading_zero", "( F8.3 )", {0.5}, "   0.500\n"},
    {"fixed_drops_leading_zero", "( F4.3 )", {0.5}, ".500\n"},
    {"fixed_negative_drops_leading_zero", "( F5.3 )", {-0.5}, "-.500\n"},
    {"fixed_rounds", "( F8.2 )", {2.346}, "    2.35\n"},
    {"fixed_too_wide", "( F5.2 )", {1234.5}, "*****\n"},
    {"fixed_no_decimals", "( F10.0 )", {12345.0}, "    12345.\n"},
    {"fixed_float_widened_exactly", "( F12.9 )", {0.1f}, " 0.100000001\n"},
    {"fixed_negative_zero", "( F6.2 )", {-0.0}, "  0.00\n"},
    {"fixed_negative_rounding_to_zero", "( F6.2 )", {-0.004}, " -0.00\n"},
    {"fixed_negative_rounding_to_zero_no_room", "( F4.2 )", {-0.004}, "-.00\n"},
    {"fixed_negative_rounding_to_zero_no_decimals", "( F4.0 )", {-0.3}, " -0.\n"},
    {"fixed_negative", "( F7.2 )", {-12.5}, " -12.50\n"},
    {"fixed_large", "( F20.2 )", {1.0e15}, " 1000000000000000.00\n"},
    {"exponent_classic_form", "( E12.4 )", {1234.5678}, "  0.1235E+04\n"},
    {"exponent_negative", "( E11.3 )", {-0.000123}, " -0.123E-03\n"},
    {"exponent_zero", "( E10.3 )", {0.0}, " 0.000E+00\n"},
    {"exponent_negative_zero", "( E10.3 )", {-0.0}, " 0.000E+00\n"},
    {"exponent_three_digits", "( E11.4 )", {1.0e-120}, " 0.1000-119\n"},
    {"exponent_rounds_up", "( E10.2 )", {9.999}, "  0.10E+02\n"},
    {"integer", "( I5 )", {42LL}, "   42\n"},
    {"integer_negative", "( I5 )", {-42LL}, "  -42\n"},
    {"integer_too_wide", "( I5 )", {123456LL}, "*****\n"},
    {"integer_min_digits", "( I5.3 )", {7LL}, "  007\n"},
    {"text_short_right_aligned", "( A5 )", {"ab"}, "   ab\n"},
    {"text_long_cut", "( A5 )", {"abcdefg"}, "abcde\n"},
    {"text_own_length", "( A )", {"CONT.DAT"}, "CONT.DAT\n"},
    {"literals_and_blanks", "( 2X \"AB\" 3X 'C''D' )", {}, "  AB   C'D\n"},
    {"commas_optional", "( I3, 2F6.1 )", {1LL, 2.0, 3.0}, "  1   2.0   3.0\n"},
    {"commas_left_out", "( I3 2F6.1 )", {1LL, 2.0, 3.0}, "  1   2.0   3.0\n"},
    {"group", "( 1X 2(I3, F6.2) )", {1LL, 2.5, 3LL, -4.25}, "   1  2.50  3 -4.25\n"},
    {"group_of_literal", "( 5(\"=\") )", {}, "=====\n"},
    {"nested_groups", "( 2(I2 2(\"-\")) )", {1LL, 2LL}, " 1-- 2--\n"},
    // Values left after the layout: a new line, restarting at the last
    // top-level group, or at the start when there is no group.
    {"restart_at_last_group", "( I5, 2(F5.1) )", {1LL, 2.0, 3.0, 4.0, 5.0}, "    1  2.0  3.0\n  4.0  5.0\n"},
    {"restart_whole_layout", "( 5I9, F8.3, F10.2 )",
     {1LL, 2LL, 3LL, 4LL, 5LL, 0.5, 10.0, 6LL, 7LL},
     "        1        2        3        4        5   0.500     10.00\n        6        7\n"},
    {"restart_group_with_repeat", "( \"T\" 2(I2) )", {1LL, 2LL, 3LL, 4LL, 5LL}, "T 1 2\n 3 4\n 5\n"},
    // Output ends at the next data item when no value is left.
    {"message_without_value", "( 2X \"text\" 2X I9 )", {}, "  text\n"},
    {"literals_before_missing_value_written", "( I3 \" A\" / \" B\" I3 \" C\" )", {1LL}, "  1 A\n B\n"},
    {"slashes_and_trailing_slashes", "( / 2X \"A\" / / )", {}, "\n  A\n\n\n"},
    {"trailing_blanks_dropped", "( I3 2X )", {5LL}, "  5\n"},
    {"no_values_no_literal", "( I9 )", {}, "\n"},
    {"message_layout", "( / 2X \"*** THERE ARE POTENTIAL DATA ERROR(S) IN FILE \" A30 \" ***\" )", {"CONT.DAT"},
     "\n  *** THERE ARE POTENTIAL DATA ERROR(S) IN FILE                       CONT.DAT ***\n"},
    {"not_a_number", "( F6.2 )", {std::numeric_limits<double>::quiet_NaN()}, "   NaN\n"},
    {"integer_negative_min_digits", "( I6.3 )", {-7LL}, "  -007\n"},
    {"integer_zero_no_digits", "( I3.0 )", {0LL}, "   \n"},
    {"fixed_huge_too_wide", "( F10.2 )", {1.0e300}, "**********\n"},
    {"exponent_one_decimal", "( E8.1 )", {5.0}, " 0.5E+01\n"},
    {"exponent_negative_drops_leading_zero", "( E9.3 )", {-0.000123}, "-.123E-03\n"},
    {"exponent_too_wide", "( E6.3 )", {1.0}, "******\n"},
};

INSTANTIATE_TEST_SUITE_P(Cases, LayoutFormat, ::testing::ValuesIn(layout_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// A value of the wrong kind for its item is a programming error: debug builds
// stop on it (release builds write asterisks, which no test relies on).
TEST(LayoutWrongKindDeathTest, StopsDebugBuilds) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEBUG_DEATH(Layout("( I5 )").format({2.5}), "wrong kind");
    EXPECT_DEBUG_DEATH(Layout("( F6.2 )").format({3LL}), "wrong kind");
    EXPECT_DEBUG_DEATH(Layout("( E10.3 )").format({3LL}), "wrong kind");
    EXPECT_DEBUG_DEATH(Layout("( A4 )").format({3LL}), "wrong kind");
}

// Fw.d rounds the exact binary value correctly: the C library's conversion
// is the reference (values chosen so that none rounds to zero).
TEST(LayoutFixed, RoundsLikeTheReferenceConversion) {
    std::mt19937_64 random(99);
    std::uniform_real_distribution<double> mantissa(1.0, 10.0);
    std::uniform_int_distribution<int> power(-2, 12);
    for (int k = 0; k < 5000; ++k) {
        const int d = k % 7;
        double v = mantissa(random) * std::pow(10.0, power(random));
        if (k % 2) v = -v;
        if (k % 5 == 0) v = std::nearbyint(v * 8.0) / 8.0;  // exact halves and eighths: ties
        if (std::fabs(v) < std::pow(10.0, -d)) continue;
        const std::string layout = "( F40." + std::to_string(d) + " )";
        char expected[64];
        std::snprintf(expected, sizeof expected, d == 0 ? "%39.*f.\n" : "%40.*f\n", d, v);
        ASSERT_EQ(Layout(layout).format({v}), expected) << v;
    }
}

TEST(LayoutCopy, CopiesFormatAlike) {
    const Layout a("( I3, 2(F5.1) )");
    Layout b = a;
    Layout c("( I1 )");
    c = b;
    const Layout d = std::move(b);
    const std::vector<Value> v{1LL, 2.0, 3.0, 4.0};
    EXPECT_EQ(c.format(v), a.format(v));
    EXPECT_EQ(d.format(v), a.format(v));
}

// format_to appends the same lines to the text it is given.
TEST(LayoutFormatTo, AppendsToTheText) {
    const Layout layout("( I3, F6.2 )");
    std::string text = "head\n";
    layout.format_to(text, {1LL, 2.5});
    layout.format_to(text, {-2LL, -0.25});
    EXPECT_EQ(text, "head\n  1  2.50\n -2 -0.25\n");
}

TEST(ListDirected, LeadingBlankAndBlankSeparated) {
    EXPECT_EQ(list_directed({5LL, 2.5, 1.0f, "abc", -0.0}), " 5 2.5 1.0 abc 0.0\n");
}

// Random reals written list-directed read back unchanged, float as float and
// double as double.
TEST(ListDirected, RealsReadBackUnchanged) {
    testing::ProjectDir dir;
    std::mt19937_64 random(12345);
    std::vector<float> floats;
    std::vector<double> doubles;
    while (floats.size() < 2000) {
        const auto f = std::bit_cast<float>(static_cast<std::uint32_t>(random()));
        const auto d = std::bit_cast<double>(random());
        if (!std::isfinite(f) || !std::isfinite(d)) continue;
        floats.push_back(f);
        doubles.push_back(d);
    }
    // Values of ordinary size and whole numbers as well.
    std::uniform_real_distribution<double> uniform(-1.0e4, 1.0e4);
    for (int k = 0; k < 2000; ++k) {
        floats.push_back(static_cast<float>(uniform(random)));
        doubles.push_back(uniform(random));
    }
    floats.push_back(3.0f);
    doubles.push_back(1.0e22);

    RecordFile f;
    ASSERT_TRUE(f.open(dir.file("SCRATCH.TMP"), OpenMode::replace).ok());
    for (std::size_t k = 0; k < floats.size(); ++k) ASSERT_TRUE(f.write_list({floats[k], doubles[k]}).ok());
    f.rewind();
    for (std::size_t k = 0; k < floats.size(); ++k) {
        float x = 0;
        double y = 0;
        ASSERT_TRUE(f.read({x, y}).ok()) << k;
        EXPECT_EQ(x, floats[k]);
        EXPECT_EQ(y, doubles[k]);
    }
}

}  // namespace
}  // namespace rivula::records
