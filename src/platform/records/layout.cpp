// Fixed layouts: parsing a layout text and writing values under it.
#include <cassert>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/records/number_format.h"
#include "platform/records/records.h"

namespace rivula::records {

// Parses a layout text once into a tree of nodes, then writes lists of values under that tree as
// lines of text. The Layout constructor runs Parser, whose parse_items and parse_item call each
// other for nested groups, and keeps the resulting root group. format_to walks the tree with a
// Writer, which uses one value index and one count of pending blanks across all nested groups. A
// malformed layout text aborts the program during parsing, so the Writer does no syntax checks of
// its own.
struct Layout::Node {
    // integer, fixed, exponent and text take one value each time they are written; the other kinds
    // take none themselves.
    enum class Kind { group, integer, fixed, exponent, text, blanks, slash, literal };
    Kind kind = Kind::group;
    // At least 1. For blanks it stays 1, because the count before X goes into width.
    int repeat = 1;
    int width = 0;       // w of Iw, Fw.d, Ew.d, Aw (0 for A alone); n of nX
    int digits = -1;     // d of Fw.d and Ew.d; m of Iw.m (-1 when not given)
    std::string literal; // text of a quoted literal
    std::vector<Node> children;  // items of a group
};

namespace {

using Node = Layout::Node;

// Does not return, so the parser needs no error paths. The position is 0-based and printed from 1;
// the text is printed by length because a string_view need not end in a null character.
[[noreturn]] void bad_layout(std::string_view text, std::size_t at, const char* why) {
    std::fprintf(stderr, "internal error: invalid layout \"%.*s\" at column %zu: %s\n", static_cast<int>(text.size()),
                 text.data(), at + 1, why);
    std::abort();
}

class Parser {
public:
    explicit Parser(std::string_view text) : text_(text) {}

    // The outer parentheses are optional: "(I5,A)" and "I5,A" give the same tree. A text that
    // starts with a parenthesis must end with its partner, so "(I5),(A)" is rejected at the comma.
    Node parse() {
        Node root;
        skip_blanks();
        if (pos_ < text_.size() && text_[pos_] == '(') {
            ++pos_;
            root.children = parse_items(true);
        } else {
            root.children = parse_items(false);
        }
        skip_blanks();
        if (pos_ != text_.size()) bad_layout(text_, pos_, "text after the layout");
        return root;
    }

private:
    void skip_blanks() {
        while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t')) ++pos_;
    }
    // The cast is needed because isdigit is undefined for negative char values.
    bool at_digit() const { return pos_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_])); }
    // Gives 0 when no digit is there, so each caller tests at_digit first.
    int number() {
        long v = 0;
        while (at_digit()) {
            v = v * 10 + (text_[pos_++] - '0');
            // Tested after every digit, so v stops growing long before it could overflow; 1000000
            // itself is still accepted.
            if (v > 1000000) bad_layout(text_, pos_, "number too large");
        }
        return static_cast<int>(v);
    }
    int required_number(const char* why) {
        skip_blanks();
        if (!at_digit()) bad_layout(text_, pos_, why);
        return number();
    }

    // closed tells that an opening parenthesis was consumed, so the list must end at its partner
    // rather than at the end of the text. Commas and blanks are skipped in any number: "I5 A" and
    // "I5,,A" read like "I5,A".
    std::vector<Node> parse_items(bool closed) {
        std::vector<Node> items;
        for (;;) {
            skip_blanks();
            while (pos_ < text_.size() && (text_[pos_] == ',' || text_[pos_] == ' ' || text_[pos_] == '\t')) ++pos_;
            if (pos_ >= text_.size()) {
                if (closed) bad_layout(text_, pos_, "missing ')'");
                return items;
            }
            if (text_[pos_] == ')') {
                if (!closed) bad_layout(text_, pos_, "unmatched ')'");
                ++pos_;
                return items;
            }
            items.push_back(parse_item());
        }
    }

    // Starts on a character that is neither a blank nor a comma. The optional count applies to
    // whatever follows: "3(I5,A)" is one group node with repeat 3, and "2/" ends two lines.
    Node parse_item() {
        Node node;
        const std::size_t start = pos_;
        bool counted = false;
        if (at_digit()) {
            node.repeat = number();
            counted = true;
            if (node.repeat < 1) bad_layout(text_, start, "repeat count below 1");
            skip_blanks();
        }
        if (pos_ >= text_.size()) bad_layout(text_, pos_, "item missing after a repeat count");
        // Item letters may be in either case; literals are read from the text itself and keep
        // theirs.
        const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(text_[pos_])));
        switch (c) {
        case '(':
            ++pos_;
            node.kind = Node::Kind::group;
            node.children = parse_items(true);
            break;
        case '/':
            ++pos_;
            node.kind = Node::Kind::slash;
            break;
        case '"':
        case '\'':
            node.kind = Node::Kind::literal;
            node.literal = quoted();
            break;
        case 'X':
            ++pos_;
            node.kind = Node::Kind::blanks;
            // "3X" becomes one node of width 3. The repeat goes back to 1, or the Writer would add
            // the three blanks three times.
            node.width = counted ? node.repeat : 1;
            node.repeat = 1;
            break;
        case 'I':
            ++pos_;
            node.kind = Node::Kind::integer;
            node.width = required_number("width missing after I");
            // "I6.3" gives width 6 and digits 3; "I6" leaves digits at -1. The point must follow
            // the width directly.
            if (pos_ < text_.size() && text_[pos_] == '.') {
                ++pos_;
                node.digits = required_number("digits missing after '.'");
            }
            if (node.width < 1) bad_layout(text_, start, "width below 1");
            break;
        case 'F':
        case 'E':
            ++pos_;
            node.kind = c == 'F' ? Node::Kind::fixed : Node::Kind::exponent;
            node.width = required_number("width missing");
            if (pos_ >= text_.size() || text_[pos_] != '.') bad_layout(text_, pos_, "'.d' missing");
            ++pos_;
            node.digits = required_number("digits missing after '.'");
            if (node.width < 1) bad_layout(text_, start, "width below 1");
            break;
        case 'A':
            ++pos_;
            node.kind = Node::Kind::text;
            // No blanks are skipped before the width, unlike after I, F and E: "A 3X" is A alone
            // followed by three blanks. "A0" means the same as A alone.
            node.width = at_digit() ? number() : 0;
            break;
        default:
            bad_layout(text_, pos_, "unknown item");
        }
        return node;
    }

    // Starts on the opening quote and ends past the closing one. A doubled quote stands for one,
    // so 'it''s' gives it's; the other quote character is ordinary text.
    std::string quoted() {
        const char quote = text_[pos_++];
        std::string out;
        for (;;) {
            if (pos_ >= text_.size()) bad_layout(text_, pos_, "literal without its closing quote");
            const char c = text_[pos_++];
            if (c == quote) {
                if (pos_ < text_.size() && text_[pos_] == quote) {
                    out += quote;
                    ++pos_;
                    continue;
                }
                return out;
            }
            out += c;
        }
    }

    std::string_view text_;
    std::size_t pos_ = 0;
};

// Writes values under the items of a layout into text lines, appended to `out`.
class Writer {
public:
    // Keeps references to the caller's values and string, so both must outlive the Writer.
    Writer(std::span<const Value> values, std::string& out) : values_(values), out_(out) {}

    enum class Flow { go_on, stop };

    // Runs the items from index from on, each as often as its repeat says. A stop in a nested
    // group ends all levels at once: under "3(I3,',')" the values 1 and 2 give "  1,  2,", and the
    // third round stops at I3.
    Flow run(const std::vector<Node>& items, std::size_t from) {
        for (std::size_t i = from; i < items.size(); ++i) {
            const Node& node = items[i];
            for (int r = 0; r < node.repeat; ++r) {
                if (item(node) == Flow::stop) return Flow::stop;
            }
        }
        return Flow::go_on;
    }

    bool values_left() const { return next_ < values_.size(); }
    std::size_t values_used() const { return next_; }
    // Drops pending blanks, so X items at the end of a line leave no trailing blanks.
    void end_line() {
        pending_blanks_ = 0;
        out_ += '\n';
    }

private:
    Flow item(const Node& node) {
        switch (node.kind) {
        case Node::Kind::group:
            return run(node.children, 0);
        case Node::Kind::slash:
            end_line();
            return Flow::go_on;
        case Node::Kind::blanks:
            // Blanks are written only when something follows them on the line.
            pending_blanks_ += static_cast<std::size_t>(node.width);
            return Flow::go_on;
        case Node::Kind::literal:
            put_blanks();
            out_ += node.literal;
            return Flow::go_on;
        default:
            break;
        }
        // Tested only at an item that needs a value, so literals after the last value are still
        // written up to that item. Blanks pending at the stop are dropped by end_line.
        if (!values_left()) return Flow::stop;
        const Value& v = values_[next_++];
        put_blanks();
        put_value(node, v);
        return Flow::go_on;
    }

    void put_value(const Node& node, const Value& v) {
        // A value of the wrong kind for its item (an integer under F or E, a real
        // under I, a number under A) is a fault of the caller, not of the data:
        // debug builds stop on it; release builds fill the field with asterisks.
        const auto stars = [this](int w) {
            // The negated string literal is false, so the assertion fails whenever it is compiled
            // in. A width of 0 still gives one asterisk.
            assert(!"a value of the wrong kind for its layout item");
            out_.append(static_cast<std::size_t>(w > 0 ? w : 1), '*');
        };
        switch (node.kind) {
        case Node::Kind::integer:
            if (const auto* i = std::get_if<long long>(&v)) return detail::append_integer(out_, *i, node.width, node.digits);
            return stars(node.width);
        case Node::Kind::fixed:
        case Node::Kind::exponent: {
            double x = 0;
            // Widening a float to double is exact, so both share the formatting below.
            if (const auto* f = std::get_if<float>(&v))
                x = static_cast<double>(*f);
            else if (const auto* d = std::get_if<double>(&v))
                x = *d;
            else
                return stars(node.width);
            if (node.kind == Node::Kind::fixed) return detail::append_fixed(out_, x, node.width, node.digits);
            return detail::append_exponent(out_, x, node.width, node.digits);
        }
        case Node::Kind::text: {
            const auto* s = std::get_if<std::string_view>(&v);
            if (!s) return stars(node.width);
            if (node.width == 0) {
                out_ += *s;
                return;
            }
            const std::size_t w = static_cast<std::size_t>(node.width);
            // A text that is too long keeps its left part, a shorter one is set to the right:
            // under A4, "abcdef" gives "abcd" and "ab" gives "  ab".
            if (s->size() >= w) {
                out_ += s->substr(0, w);
                return;
            }
            out_.append(w - s->size(), ' ');
            out_ += *s;
            return;
        }
        // Not reached from item, which handles the kinds without a value before it calls here.
        default:
            return;
        }
    }

    void put_blanks() {
        out_.append(pending_blanks_, ' ');
        pending_blanks_ = 0;
    }

    std::span<const Value> values_;
    std::string& out_;
    std::size_t next_ = 0;
    std::size_t pending_blanks_ = 0;
};

}  // namespace

Layout::Layout(std::string_view text) : source_(text), root_(std::make_unique<Node>(Parser(text).parse())) {}
Layout::~Layout() = default;
// Copies the whole tree, so the two layouts share no nodes.
Layout::Layout(const Layout& other) : source_(other.source_), root_(std::make_unique<Node>(*other.root_)) {}
Layout& Layout::operator=(const Layout& other) {
    if (this != &other) {
        source_ = other.source_;
        root_ = std::make_unique<Node>(*other.root_);
    }
    return *this;
}
// A moved-from layout has no tree: assign to it before formatting with it or copying it.
Layout::Layout(Layout&&) noexcept = default;
Layout& Layout::operator=(Layout&&) noexcept = default;

std::string Layout::format(std::span<const Value> values) const {
    std::string out;
    format_to(out, values);
    return out;
}

// Appends to out and keeps what is there. With four values, "(I3,2(F6.1))" writes three on the
// first line, then starts again at the inner group and writes the fourth on a second line.
void Layout::format_to(std::string& out, std::span<const Value> values) const {
    Writer writer(values, out);
    const std::vector<Node>& items = root_->children;
    // Values left after the layout ends start a new line at the last
    // top-level group (the whole layout when it has none).
    std::size_t restart = 0;
    // The last group found wins. A restart runs from there to the end of the layout, so items
    // after the group are repeated too.
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i].kind == Node::Kind::group) restart = i;

    std::size_t used = 0;
    Writer::Flow flow = writer.run(items, 0);
    // A pass that takes no value would repeat for ever: the values left are
    // not written (a layout without data items given values).
    while (flow == Writer::Flow::go_on && writer.values_left() && writer.values_used() > used) {
        // Remembers the count before this pass, so the loop condition can tell whether the pass
        // took a value.
        used = writer.values_used();
        writer.end_line();
        flow = writer.run(items, restart);
    }
    // Ends the last line in every case; an empty layout without values gives one empty line.
    writer.end_line();
}

}  // namespace rivula::records
