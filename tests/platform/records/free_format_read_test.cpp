// Free-format reading: separators, null values, repeat counts, the slash,
// text items, integers and reals, read errors, end of file and step-back.
#include <charconv>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/records/records.h"
#include "testing/project_dir.h"

namespace rivula::records {
namespace {

using testing::ProjectDir;

// A read target of any kind, shown as text for comparison.
struct Target {
    char kind = 'i';  // i int, l long, f float, d double, c char, a text
    // Used only by kind 'a': the width text is padded to, so "ab" read into length 5 compares as
    // "ab" plus three blanks.
    std::size_t length = 0;
    int i = 0;
    long l = 0;
    float f = 0;
    double d = 0;
    char c = ' ';
    std::string a;

    // Puts the starting value in place before the read. Numeric kinds go through std::stoi and its
    // relatives, which throw on an empty string, so a case has to spell a number for them; an
    // empty string is fine for kinds 'c' (one blank) and 'a'.
    void set(const std::string& v) {
        switch (kind) {
        case 'i': i = std::stoi(v); break;
        case 'l': l = std::stol(v); break;
        case 'f': f = std::stof(v); break;
        case 'd': d = std::stod(v); break;
        case 'c': c = v.empty() ? ' ' : v[0]; break;
        default: a = v; break;
        }
    }
    // std::to_chars without a precision gives the shortest text that converts back to the same
    // value, in the value's own type. That is why a float holding 0.1 shows as "0.1" here and not
    // as the longer digits of its double.
    std::string show() const {
        char buf[64];
        switch (kind) {
        case 'i': return std::to_string(i);
        case 'l': return std::to_string(l);
        case 'f': return std::string(buf, std::to_chars(buf, buf + sizeof buf, f).ptr);
        case 'd': return std::string(buf, std::to_chars(buf, buf + sizeof buf, d).ptr);
        case 'c': return std::string(1, c);
        default: return a;
        }
    }
    // The item refers to this object's own member, which is how show() sees the result after the
    // read. The target must therefore stay at the same address while the item is in use.
    Item item() {
        switch (kind) {
        case 'i': return Item(i);
        case 'l': return Item(l);
        case 'f': return Item(f);
        case 'd': return Item(d);
        case 'c': return Item(c);
        default: return text(a, length);
        }
    }
};

// Kinds: "i", "l", "f", "d", "c", "aN" (text of length N), blank separated.
std::vector<Target> make_targets(const std::string& kinds) {
    std::vector<Target> targets;
    std::size_t p = 0;
    while (p < kinds.size()) {
        if (kinds[p] == ' ') {
            ++p;
            continue;
        }
        Target t;
        t.kind = kinds[p++];
        if (t.kind == 'a') {
            // Takes the digits up to the next blank as the length. In "a10 a4" the first 'a'
            // leaves p at 1, q stops at 3, and "10" becomes length 10; p then continues from the
            // blank.
            std::size_t q = p;
            while (q < kinds.size() && kinds[q] != ' ') ++q;
            t.length = std::stoul(kinds.substr(p, q - p));
            p = q;
        }
        targets.push_back(t);
    }
    return targets;
}

// One read, described by the file text, the targets and the state expected afterwards. The before
// and after lists need one entry for every target named in kinds.
struct ReadCase {
    const char* name;
    std::string file;
    std::string kinds;
    std::vector<std::string> before;  // values the targets hold before the read
    std::vector<std::string> after;   // values expected after the read
    Status status;
    long next_line;  // 1-based line the next read starts at
    // Compared only when status is error, so the other cases leave it out.
    std::string token = "";
};

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ReadCase. It makes a failure print the case name instead of raw bytes.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class FreeFormatRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(FreeFormatRead, ReadsValuesUnderTheRules) {
    const ReadCase& c = GetParam();
    ProjectDir dir;
    dir.write("DATA.DAT", c.file);
    RecordFile f;
    ASSERT_TRUE(f.open(dir.file("DATA.DAT"), OpenMode::existing).ok());

    std::vector<Target> targets = make_targets(c.kinds);
    // These checks stop the test before the loops below index before and after with a target's
    // position.
    ASSERT_EQ(targets.size(), c.before.size());
    ASSERT_EQ(targets.size(), c.after.size());
    // Items are taken only from the finished targets vector. Adding a target after this point
    // could move the others and leave their items pointing at freed memory.
    std::vector<Item> items;
    for (std::size_t k = 0; k < targets.size(); ++k) {
        // A known old value makes an untouched target visible: "1 ,, 3" into three sevens must
        // give 1, 7, 3, where a stored zero would show up as a difference.
        targets[k].set(c.before[k]);
        items.push_back(targets[k].item());
    }
    const IoResult r = f.read(items);
    EXPECT_EQ(r.status, c.status) << "token " << r.token;
    // Checked after errors and end of file too: values before the stop are stored, and those from
    // it on keep their old content. "4 1.5 6" into integers gives 4, 0, 0.
    for (std::size_t k = 0; k < targets.size(); ++k) EXPECT_EQ(targets[k].show(), c.after[k]) << "value " << k + 1;
    EXPECT_EQ(f.next_line(), c.next_line);
    if (c.status == Status::error) {
        EXPECT_EQ(r.token, c.token);
    }
}

const ReadCase read_cases[] = {
    {"blank_and_comma_separators", "1,2 3\n9\n", "i i i", {"0", "0", "0"}, {"1", "2", "3"}, Status::ok, 2},
    {"comma_with_blanks_around", "1 , 2 ,3\n", "i i i", {"0", "0", "0"}, {"1", "2", "3"}, Status::ok, 2},
    {"null_keeps_old_value", "1 ,, 3\n", "i i i", {"7", "7", "7"}, {"1", "7", "3"}, Status::ok, 2},
    {"leading_comma_is_null", ",5\n", "i i", {"3", "3"}, {"3", "5"}, Status::ok, 2},
    {"repeat_count", "3*0.5\n", "f f f", {"0", "0", "0"}, {"0.5", "0.5", "0.5"}, Status::ok, 2},
    {"repeat_nulls", "2* 4\n", "i i i", {"9", "9", "9"}, {"9", "9", "4"}, Status::ok, 2},
    {"repeat_of_text", "2*ab\n", "a2 a2", {"", ""}, {"ab", "ab"}, Status::ok, 2},
    {"quoted_text_with_blank", "'A B',x\n", "a5 a3", {"", ""}, {"A B  ", "x  "}, Status::ok, 2},
    {"double_quotes_and_doubled_quote", "\"say \"\"hi\"\"\" 'it''s'\n", "a10 a4", {"", ""},
     {"say \"hi\"  ", "it's"}, Status::ok, 2},
    {"slash_ends_read", "R 1 / 2\n5 6\n", "c i i i", {" ", "0", "8", "8"}, {"R", "1", "8", "8"}, Status::ok, 2},
    {"unquoted_text_ends_at_slash", "ab/cd\n", "a5 i", {"", "4"}, {"ab   ", "4"}, Status::ok, 2},
    {"tabs_separate", "1\t2\t\t3\n", "i i i", {"0", "0", "0"}, {"1", "2", "3"}, Status::ok, 2},
    {"crlf_line_ends", "ab\r\ncd\r\n", "a4 a4", {"", ""}, {"ab  ", "cd  "}, Status::ok, 3},
    {"byte_order_mark", "\xEF\xBB\xBF" "12 3\n", "i i", {"0", "0"}, {"12", "3"}, Status::ok, 2},
    {"ctrl_z_at_end_is_no_data", "1 2\n\x1A", "i i i", {"0", "0", "5"}, {"1", "2", "5"}, Status::end_of_file, 3},
    {"ctrl_z_after_last_line_end", "1 2\r\n\x1A\r\n", "i i i", {"0", "0", "5"}, {"1", "2", "5"},
     Status::end_of_file, 3},
    {"short_line_completed_from_next", "1 2\n3 4\n5\n", "i i i", {"0", "0", "0"}, {"1", "2", "3"}, Status::ok, 3},
    {"blank_lines_hold_no_value", "1 2\n\n   \n3\n", "i i i", {"0", "0", "0"}, {"1", "2", "3"}, Status::ok, 5},
    {"comma_at_line_end_then_comma", "1,\n,2\n", "i i i", {"0", "9", "0"}, {"1", "9", "2"}, Status::ok, 3},
    {"line_end_then_comma_is_one_separator", "1\n,2\n", "i i", {"0", "0"}, {"1", "2"}, Status::ok, 3},
    {"one_character_tag_from_O1", "O1 5\nX\n", "c", {" "}, {"O"}, Status::ok, 2},
    {"text_tag_from_O1", "O1 5\n", "a1", {""}, {"O"}, Status::ok, 2},
    {"rest_of_line_skipped", "1 2 3 4\n5\n", "i", {"0"}, {"1"}, Status::ok, 2},
    {"reals_in_every_spelling", "1 1. .5 1.5e3 1.5E+3 1.5d-3 1.5D-3 +2 -2.5 1.5+3",
     "d d d d d d d d d d", {"0", "0", "0", "0", "0", "0", "0", "0", "0", "0"},
     {"1", "1", "0.5", "1500", "1500", "0.0015", "0.0015", "2", "-2.5", "1500"}, Status::ok, 2},
    {"float_parsed_directly", "0.1 1.00000005960464477625 1e-50\n", "f f f", {"0", "0", "9"},
     {"0.1", "1.0000001", "0"}, Status::ok, 2},
    {"integers_with_sign", "+5 -7 0\n", "i l i", {"0", "0", "9"}, {"5", "-7", "0"}, Status::ok, 2},
    {"integer_given_real_is_error", "4 1.5 6\n7\n", "i i i", {"0", "0", "0"}, {"4", "0", "0"}, Status::error, 2,
     "1.5"},
    {"integer_given_D_is_error", "4\nD 6\n7\n", "i i", {"0", "0"}, {"4", "0"}, Status::error, 3, "D"},
    {"integer_overflow_is_error", "99999999999\n", "i", {"3"}, {"3"}, Status::error, 2, "99999999999"},
    {"real_given_text_is_error", "1 abc\n", "f f", {"0", "0"}, {"1", "0"}, Status::error, 2, "abc"},
    {"real_overflow_is_error", "1e39\n", "f", {"2"}, {"2"}, Status::error, 2, "1e39"},
    {"not_a_number_is_error", "nan\n", "d", {"2"}, {"2"}, Status::error, 2, "nan"},
    {"quoted_value_for_number_is_error", "'5'\n", "i", {"2"}, {"2"}, Status::error, 2, "5"},
    {"zero_repeat_is_error", "0*5\n", "i", {"2"}, {"2"}, Status::error, 2, "0*"},
    {"end_of_file_mid_read", "1 2\n", "i i i", {"0", "0", "5"}, {"1", "2", "5"}, Status::end_of_file, 3},
    {"empty_file", "", "i", {"5"}, {"5"}, Status::end_of_file, 2},
    {"unclosed_quote_is_end_of_file", "'abc\n", "a3", {"x"}, {"x"}, Status::end_of_file, 3},
};

// The case name becomes part of the test name, so it must be unique in the table and use only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, FreeFormatRead, ::testing::ValuesIn(read_cases),
                         [](const auto& info) { return std::string(info.param.name); });

class FreeFormatFile : public ::testing::Test {
protected:
    // Uses EXPECT_TRUE because the ASSERT macros return without a value and cannot be used in a
    // function that returns one. A failed open is reported and the test goes on.
    RecordFile open(const std::string& text) {
        dir_.write("DATA.DAT", text);
        RecordFile f;
        EXPECT_TRUE(f.open(dir_.file("DATA.DAT"), OpenMode::existing).ok());
        return f;
    }
    // A fixture member outlives the RecordFile locals of a test body, so the directory is still
    // there when their destructors close the files.
    ProjectDir dir_;
};

TEST_F(FreeFormatFile, ErrorReportsTokenItemAndLine) {
    RecordFile f = open("1 2\n3 x 5\n");
    int a = 0, b = 0, c = 0, d = 0;
    const IoResult r = f.read({a, b, c, d});
    EXPECT_TRUE(r.error());
    EXPECT_EQ(r.line, 2);
    EXPECT_EQ(r.item, 4);
    EXPECT_EQ(r.token, "x");
    EXPECT_NE(r.message.find("DATA.DAT, line 2: value 4 \"x\""), std::string::npos) << r.message;
    EXPECT_EQ(a, 1);
    EXPECT_EQ(c, 3);
}

TEST_F(FreeFormatFile, ArraysTakeOneValuePerElement) {
    RecordFile f = open("1 2 3\n4.5 5.5\n");
    std::vector<int> n(3, 0);
    std::vector<double> x(2, 0.0);
    ASSERT_TRUE(f.read({std::span<int>(n), std::span<double>(x)}).ok());
    EXPECT_EQ(n, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(x, (std::vector<double>{4.5, 5.5}));
    EXPECT_TRUE(f.at_end());
}

// A read of seven values from a six-value line takes the seventh from the
// next line; two step-backs return to the start of the first line.
TEST_F(FreeFormatFile, ReadSpanningTwoLinesStepsBackOneLineAtATime) {
    RecordFile f = open("1 2 3 4 5 6\n7 8\n9\n");
    std::vector<int> v(7, 0);
    ASSERT_TRUE(f.read({std::span<int>(v)}).ok());
    EXPECT_EQ(v, (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(f.next_line(), 3);
    // A step back moves by one line, not by one read, so undoing a read that spanned two lines
    // takes two calls.
    f.backspace();
    EXPECT_EQ(f.next_line(), 2);
    f.backspace();
    EXPECT_EQ(f.next_line(), 1);
    std::vector<int> six(6, 0);
    ASSERT_TRUE(f.read({std::span<int>(six)}).ok());
    EXPECT_EQ(six, (std::vector<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(f.next_line(), 2);
}

// A record of six values read with seven runs into the next record's tag,
// fails there, and two step-backs return to the start of the record.
TEST_F(FreeFormatFile, FailedLongReadStepsBackToItsRecord) {
    RecordFile f = open("F 10 1 2 3 4 5\nF 11 6 7 8 9 10\n");
    std::string tag;
    int cell = 0;
    std::vector<float> v(6, 0.0f);
    const IoResult r = f.read({text(tag, 1), cell, std::span<float>(v)});
    EXPECT_TRUE(r.error());
    EXPECT_EQ(r.line, 2);
    EXPECT_EQ(r.token, "F");
    // The line that failed counts as consumed, just as after a good read. Callers rely on this
    // when they count step-backs: 3 to 2 to 1.
    EXPECT_EQ(f.next_line(), 3);
    f.backspace();
    f.backspace();
    std::vector<float> five(5, 0.0f);
    ASSERT_TRUE(f.read({text(tag, 1), cell, std::span<float>(five)}).ok());
    EXPECT_EQ(cell, 10);
    EXPECT_EQ(five[4], 5.0f);
    ASSERT_TRUE(f.read({text(tag, 1), cell, std::span<float>(five)}).ok());
    EXPECT_EQ(cell, 11);
}

// End of file in mid-read: the values read stay; the first step back lands
// on the end of the data, the second on the last line.
TEST_F(FreeFormatFile, EndOfFileThenStepBackLandsOnEndOfData) {
    RecordFile f = open("1 2\n3 4\n");
    int a = 0, b = 0, c = 0;
    ASSERT_TRUE(f.read({a, b}).ok());
    // A marker value: it must survive because the data ends before c gets one.
    c = 99;
    const IoResult r = f.read({a, b, c});
    EXPECT_TRUE(r.eof());
    EXPECT_EQ(a, 3);
    EXPECT_EQ(b, 4);
    EXPECT_EQ(c, 99);
    EXPECT_TRUE(f.at_end());
    f.backspace();
    EXPECT_EQ(f.next_line(), 3);  // the end of the data
    EXPECT_TRUE(f.at_end());
    EXPECT_TRUE(f.read({a}).eof());
    f.backspace();
    f.backspace();
    EXPECT_EQ(f.next_line(), 2);
    ASSERT_TRUE(f.read({a, b}).ok());
    EXPECT_EQ(a, 3);
}

// Reading a tag consumes the line; the reader steps back and reads it whole.
TEST_F(FreeFormatFile, TagThenStepBackAndReadWhole) {
    RecordFile f = open("H 0.5 10.0\nH 1.0 20.0\nT 5\n");
    std::string tag;
    int count = 0;
    double t = 0, q = 0;
    for (;;) {
        ASSERT_TRUE(f.read({text(tag, 1)}).ok());
        // Steps back before the tag is tested, so the line that ends the loop is left unread as
        // well. After two H lines the T line is read and given back, leaving the next line at 3.
        f.backspace();
        if (tag != "H") break;
        ASSERT_TRUE(f.read({text(tag, 1), t, q}).ok());
        ++count;
    }
    EXPECT_EQ(count, 2);
    EXPECT_EQ(q, 20.0);
    EXPECT_EQ(f.next_line(), 3);
}

TEST_F(FreeFormatFile, RewindGoesToLineOne) {
    RecordFile f = open("1\n2\n3\n");
    int a = 0;
    ASSERT_TRUE(f.read({a}).ok());
    ASSERT_TRUE(f.read({a}).ok());
    f.rewind();
    EXPECT_EQ(f.next_line(), 1);
    ASSERT_TRUE(f.read({a}).ok());
    EXPECT_EQ(a, 1);
}

TEST_F(FreeFormatFile, ReadLineGivesTheWholeLine) {
    // Covers what is stripped and what is kept: the byte order mark, the CR and the final Ctrl-Z
    // do not appear in the lines, while leading blanks, the tab, the comma and the quotes do.
    RecordFile f = open("\xEF\xBB\xBF  first line, with 'quotes'\r\n\tsecond\n\x1A");
    std::string line;
    ASSERT_TRUE(f.read_line(line).ok());
    EXPECT_EQ(line, "  first line, with 'quotes'");
    ASSERT_TRUE(f.read_line(line).ok());
    EXPECT_EQ(line, "\tsecond");
    EXPECT_TRUE(f.read_line(line).eof());
    f.backspace();
    f.backspace();
    ASSERT_TRUE(f.read_line(line).ok());
    EXPECT_EQ(line, "\tsecond");
}

TEST_F(FreeFormatFile, EmptyItemListSkipsOneLine) {
    RecordFile f = open("header text\n5\n");
    // With no items nothing is converted, so the words of a header cannot cause a read error, yet
    // the line is still consumed.
    ASSERT_TRUE(f.read(std::span<const Item>()).ok());
    int a = 0;
    ASSERT_TRUE(f.read({a}).ok());
    EXPECT_EQ(a, 5);
}

TEST_F(FreeFormatFile, LastLineWithoutLineEndIsRead) {
    RecordFile f = open("1 2\n3 4");
    int a = 0, b = 0;
    ASSERT_TRUE(f.read({a, b}).ok());
    // The 4 ends at the end of the file instead of at a line end; it must count as a full value
    // and not as end of file.
    ASSERT_TRUE(f.read({a, b}).ok());
    EXPECT_EQ(b, 4);
    EXPECT_TRUE(f.at_end());
}

}  // namespace
}  // namespace rivula::records
