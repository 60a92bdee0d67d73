/*
 * Compares result files of the run with earlier copies in the project folder and records where
 * they differ. Members 1 to 7 hold one line per grid element: element_line marks the written ones
 * and element_members compares them in a single pass. Members 8 and 9 are ranked lists, handled by
 * ranked_list. Both paths fill the shared member records and total_, write difference files and
 * add lines to "BATCH.CHK", where summary puts its closing notes. Element lines must be marked
 * before the first ranked_list or summary call, since either one triggers the single pass.
 */
#include "output/comparison.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string_view>
#include <vector>

#include "common/record_values.h"
#include "model/model.h"
#include "platform/records/records.h"

namespace rivula::output {

namespace {

using records::IoResult;
using records::Layout;
using records::OpenMode;
using records::RecordFile;
using records::Value;

constexpr float DIFFERENCE = 0.01f;  // values further apart than this differ
constexpr int HEADER_LINES = 3;      // non-empty header lines of a ranked list
// The LGPLOT value for which summary writes its notes; the lines of single members do not depend
// on it.
constexpr int LGPLOT_BATCH = 3;

struct MemberFile {
    const char* name;   // result file, without ".OUT"
    int unit;           // unit of the result file
    bool velocity;      // velocity values (else depths)
    const char* batch_line;
};

// The position is the member number less 1, and the code tests these numbers directly: up to 7 for
// element files, 8 for the list with three values, 9 for the one with two. Reordering the entries
// would break those tests.
constexpr MemberFile MEMBERS[COMPARISON_MEMBERS] = {
    {"DEPFP", 60, false, "Maximum depths - Please review DIFF_DEPFP.OUT"},
    {"DEPCH", 61, false, "Final depths - Please review DIFF_DEPCH.OUT"},
    {"DEPCHFINAL", 261, false, "Final CH Velocities - Please review DIFF_DEPCHFINAL.OUT"},
    {"FINALDEP", 62, false, "Final depths - Please review DIFF_FINALDEP.OUT"},
    {"VELFP", 64, true, "Final depths - Please review DIFF_VELFP.OUT"},
    {"DEPTH", 20, false, "Max combined CH/FP depths - Please review DIFF_DEPTH.OUT"},
    {"VELOC", 24, true, "Maximum CH velocities - Please review DIFF_VELOC.OUT"},
    {"VELTIMEFP", 118, true, "Maximum depths - Please review DIFF_VELTIMEFP.OUT"},
    {"VELTIMEC", 117, true, "Maximum velocities and time of ocurrence - Please review DIFF_VELTIMEC.OUT"},
};

const MemberFile& file_of(int member) { return MEMBERS[static_cast<std::size_t>(member - 1)]; }

const Layout& batch_line_layout() { static const Layout l("( A100 )"); return l; }
const Layout& element_header() { static const Layout l("( A9 1X 2A14 7X 3A17 )"); return l; }
const Layout& element_row() { static const Layout l("( I9 1X F15.2 1X F15.2 1X 2F18.4 1X F14.4 )"); return l; }
const Layout& fp_list_header() {
    static const Layout l("( A9 1X A15 1X A16 1X A18 1X A13 1X A12 1X A14 1X A12 1X A14 1X 3A14 )");
    return l;
}
const Layout& fp_list_row() { static const Layout l("( I9 1X 2F17.2 1X 3F14.4 1X 3F14.4 1X 3F14.4 )"); return l; }
const Layout& chan_list_header() {
    static const Layout l("( A9 1X A12 1X A16 1X A17 1X A12 1X A14 1X A16 1X A14 1X A12 )");
    return l;
}
const Layout& chan_list_row() { static const Layout l("( I9 1X F15.4 1X F16.4 1X 2F13.4 1X 4F15.4 )"); return l; }

using record_values::S;

// The test is strict: 1.25 against 1.245 counts as equal, against 1.23 as different. A NaN on
// either side makes it false, so such a pair is not counted.
bool differs(float now, double before) { return std::fabs(static_cast<double>(now) - before) > static_cast<double>(DIFFERENCE); }

// An element the table does not hold gets 0.0, so its difference row can still be written.
double coordinate(const Table<double>& t, int element) { return t.holds(element) ? t(element) : 0.0; }

// The result file of a member, complete on disk: the open unit flushed, or the file by its name.
std::filesystem::path result_path(Model& m, int member) {
    const MemberFile& f = file_of(member);
    if (RecordFile* open = m.files.file(f.unit)) {
        // Callers read this path through a second handle, so buffered lines must reach the disk
        // first or the comparison would end too soon.
        open->flush();
        return open->path();
    }
    const auto found = records::find_file(m.files.project_dir(), std::string(f.name) + ".OUT");
    return found.status == records::Lookup::found ? found.path : std::filesystem::path();
}

// Opens the earlier copy of a member (read only); false when it is missing.
bool open_earlier(Model& m, int member, RecordFile& file) {
    const auto found = records::find_file(m.files.project_dir(), comparison_earlier_file(member));
    if (found.status != records::Lookup::found) return false;
    return file.open(found.path, OpenMode::existing).ok();
}

void append_batch_line(Model& m, int member) {
    if (RecordFile* batch = m.files.file(BATCH_CHK_UNIT)) {
        batch->write(batch_line_layout(), {S(file_of(member).batch_line)});
    }
}

// The difference file of a member: created (over an older one) at its first difference.
class DifferenceFile {
public:
    DifferenceFile(Model& m, int member) : m_(m), member_(member) {}
    ~DifferenceFile() { file_.close(); }
    DifferenceFile(const DifferenceFile&) = delete;
    DifferenceFile& operator=(const DifferenceFile&) = delete;

    // Writes one row, opening the file with its header first.
    void row(const Layout& layout, std::initializer_list<Value> values) {
        if (!file_.is_open()) open();
        file_.write(layout, values);
    }
    bool is_open() const { return file_.is_open(); }

private:
    void open() {
        file_.open(m_.files.project_dir() / comparison_difference_file(member_), OpenMode::replace);
        // The header has to suit the row layout the caller passes to row(): six columns for
        // element files, twelve for member 8 and nine for member 9.
        if (member_ <= 7) {
            const bool vel = file_of(member_).velocity;
            file_.write(element_header(), {S("GRID"), S("X COORD"), S("Y COORD"), S(vel ? "VEL (New)" : "DEPTH (New)"),
                                           S(vel ? "VEL (Old)" : "DEPTH (Old)"), S(vel ? "VEL DIFF" : "DEPTH DIFF")});
        } else if (member_ == 8) {
            file_.write(fp_list_header(),
                        {S("GRID"), S("X COORD"), S("Y COORD"), S("VEL (New)"), S("VEL (Old)"), S("VEL DIFF"),
                         S("DEPTH (New)"), S("DEPTH (Old)"), S("DEPTH DIFF"), S("TIME (New)"), S("TIME (Old)"),
                         S("TIME DIFF")});
        } else {
            file_.write(chan_list_header(), {S("GRID"), S("X COORD"), S("Y COORD"), S("VEL (New)"), S("VEL (Old)"),
                                             S("VEL DIFF"), S("TIME (New)"), S("TIME (Old)"), S("TIME DIFF")});
        }
    }

    Model& m_;
    int member_;
    RecordFile file_;
};

// Passes the header of a ranked list: lines until three non-empty ones are passed.
void skip_list_header(RecordFile& f) {
    // Lines holding only spaces or tabs are passed without being counted. A failed read also ends
    // the loop, so a file with a shorter header cannot keep it running.
    int passed = 0;
    std::string line;
    while (passed < HEADER_LINES && f.read_line(line).ok()) {
        if (line.find_first_not_of(" \t") != std::string::npos) ++passed;
    }
}

// One data row of a ranked list: the element and up to three values.
struct ListRow {
    int element = 0;
    float now[3] = {0.0f, 0.0f, 0.0f};
    double before[3] = {0.0, 0.0, 0.0};
};

// Member 8 rows carry velocity, depth and time; member 9 rows carry velocity and time and leave
// now[2] at 0. This order must agree with the columns of the difference file.
IoResult read_new_row(RecordFile& f, int member, ListRow& r) {
    if (member == 8) return f.read({r.element, r.now[0], r.now[1], r.now[2]});
    return f.read({r.element, r.now[0], r.now[1]});
}

IoResult read_earlier_row(RecordFile& f, int member, int& element, ListRow& r) {
    if (member == 8) return f.read({element, r.before[0], r.before[1], r.before[2]});
    return f.read({element, r.before[0], r.before[1]});
}

}  // namespace

std::string comparison_result_file(int member) { return std::string(file_of(member).name) + ".OUT"; }
std::string comparison_earlier_file(int member) { return std::string(file_of(member).name) + "_ANTERIOR.OUT"; }
std::string comparison_difference_file(int member) { return "DIFF_" + std::string(file_of(member).name) + ".OUT"; }

// One line is enough to mark a file as written, so the second argument is not used. Members 8 and
// 9 need no mark, because ranked_list is called for them directly.
void Comparison::element_line(int member, int) {
    if (member >= 1 && member <= 7) members_[static_cast<std::size_t>(member - 1)].written = true;
}

// Reads both files in step, one pair of lines per grid element, and keeps the outcome in each
// member's record. The flag is set before the work starts, so later calls return at once and no
// difference is counted twice.
void Comparison::element_members(Model& m) {
    if (elements_done_) return;
    elements_done_ = true;
    const int cells = m.grid.GRID_ELEMENT_COUNT;
    for (int k = 1; k <= 7; ++k) {
        ComparisonMember& mem = members_[static_cast<std::size_t>(k - 1)];
        // Without a line from this run, a file on disk could only hold older results, so it is not
        // compared.
        if (!mem.written) continue;
        RecordFile earlier;
        if (!open_earlier(m, k, earlier)) {
            mem.attempt = COMPARE_COPY_MISSING;
            continue;
        }
        mem.attempt = COMPARE_OPEN;
        RecordFile now;
        const std::filesystem::path path = result_path(m, k);
        if (path.empty() || !now.open(path, OpenMode::existing).ok()) {
            mem.in_part = true;
            continue;
        }
        DifferenceFile diff(m, k);
        for (int i = 1; i <= cells; ++i) {
            int element = 0;
            double x = 0.0;
            double y = 0.0;
            float value = 0.0f;
            if (!now.read({element, x, y, value}).ok()) break;
            int old_element = 0;
            double ox = 0.0;
            double oy = 0.0;
            double old_value = 0.0;
            if (!earlier.read({old_element, ox, oy, old_value}).ok()) {
                mem.in_part = true;  // the earlier copy ends here, or its line cannot be read
                break;
            }
            // Both files have moved on by one line, so the next pair is still tried. If the
            // earlier copy lacks element 2, the pairs become 2 with 3, 3 with 4 and so on, and
            // none of them is compared.
            if (old_element != element) {
                mem.in_part = true;  // out of step: the line is not compared
                continue;
            }
            if (!differs(value, old_value)) continue;
            // Holds the row number, not the element number; it serves to order the batch lines
            // below.
            if (mem.differences == 0) mem.first_difference = i;
            ++mem.differences;
            ++total_;
            // Coordinates come from the grid; the x and y read from the files only step over their
            // columns.
            diff.row(element_row(), {Value(static_cast<long long>(element)), Value(coordinate(m.grid.CELL_X, element)),
                                     Value(coordinate(m.grid.CELL_Y, element)), Value(value), Value(old_value),
                                     Value(std::fabs(static_cast<double>(value) - old_value))});
        }
        // The marker shares its field with the count, so it is set only after a pass with no
        // difference and no gap. It must not be positive, or the test for differences below would
        // take it for a count.
        if (mem.differences == 0 && !mem.in_part) mem.differences = COMPARE_NO_DIFFERENCE;
    }
    // "BATCH.CHK" names the members in the order their first differences came.
    std::vector<std::pair<long, int>> order;
    for (int k = 1; k <= 7; ++k) {
        const ComparisonMember& mem = members_[static_cast<std::size_t>(k - 1)];
        if (mem.differences > 0) order.emplace_back(mem.first_difference, k);
    }
    // Pairs sort by row, then by member: member 4 first differing at row 12 is named before member
    // 2 at row 30. The lines wait until here because members are compared one after another, which
    // is not the order of their rows.
    std::sort(order.begin(), order.end());
    for (const auto& [element, k] : order) append_batch_line(m, k);
}

// Pairs the rows of both lists by position, which works only while they name the same elements in
// the same order. The new list must be complete, and one call per member is expected, because
// differences and total_ are added to. The element pass goes first, so its batch lines precede
// those of the lists.
void Comparison::ranked_list(Model& m, int member) {
    element_members(m);
    if (member != 8 && member != 9) return;
    ComparisonMember& mem = members_[static_cast<std::size_t>(member - 1)];
    RecordFile earlier;
    if (!open_earlier(m, member, earlier)) {
        mem.attempt = COMPARE_COPY_MISSING;
        return;
    }
    mem.attempt = COMPARE_OPEN;
    RecordFile now;
    const std::filesystem::path path = result_path(m, member);
    if (path.empty() || !now.open(path, OpenMode::existing).ok()) {
        mem.in_part = true;
        return;
    }
    // The data lines of the new list.
    skip_list_header(now);
    // Counting stops at the first line that cannot be read as a row, so text after the data is not
    // taken for data. The count then bounds the comparison.
    long rows = 0;
    for (ListRow r; read_new_row(now, member, r).ok();) ++rows;
    now.rewind();
    // The rewind brings the header back, so it must be passed again or the first row read would
    // meet heading text.
    skip_list_header(now);
    skip_list_header(earlier);

    DifferenceFile diff(m, member);
    long compared = 0;
    const int values = member == 8 ? 3 : 2;
    while (compared < rows) {
        ListRow r;
        if (!read_new_row(now, member, r).ok()) break;
        int old_element = 0;
        if (!read_earlier_row(earlier, member, old_element, r).ok()) {
            mem.in_part = true;  // the earlier list is shorter
            break;
        }
        // A different element means the ranking has shifted and later pairs no longer belong
        // together, so the comparison ends. The marker replaces the count, while rows already
        // written and their share of total_ remain.
        if (old_element != r.element) {
            mem.differences = COMPARE_OTHER_ELEMENTS;
            return;
        }
        ++compared;
        bool different = false;
        for (int v = 0; v < values; ++v) different = different || differs(r.now[v], r.before[v]);
        if (!different) continue;
        // Tested before the increment, so the batch line goes out once, at the first difference.
        if (mem.differences == 0) append_batch_line(m, member);
        ++mem.differences;
        ++total_;
        auto d = [&r](int v) { return std::fabs(static_cast<double>(r.now[v]) - r.before[v]); };
        const Value e(static_cast<long long>(r.element));
        const Value x(coordinate(m.grid.CELL_X, r.element));
        const Value y(coordinate(m.grid.CELL_Y, r.element));
        if (member == 8) {
            diff.row(fp_list_row(), {e, x, y, Value(r.now[0]), Value(r.before[0]), Value(d(0)), Value(r.now[1]),
                                     Value(r.before[1]), Value(d(1)), Value(r.now[2]), Value(r.before[2]),
                                     Value(d(2))});
        } else {
            diff.row(chan_list_row(), {e, x, y, Value(r.now[0]), Value(r.before[0]), Value(d(0)), Value(r.now[1]),
                                       Value(r.before[1]), Value(d(1))});
        }
    }
    // A comparison cut short cannot show equality, hence the in_part test. A new list without data
    // rows ends here with nothing compared and gets the marker.
    if (mem.differences == 0 && !mem.in_part) mem.differences = COMPARE_NO_DIFFERENCE;
}

// Runs the element pass if no ranked list has triggered it, then sorts members into notes by the
// markers in their records. The markers exclude one another, so a member appears under at most one
// note; one compared in full with differences appears under none, having its own batch line
// already.
void Comparison::summary(Model& m) {
    element_members(m);
    if (m.control.LGPLOT != LGPLOT_BATCH) return;
    static const Layout no_differences("( A110 )");
    static const Layout equal_heading("( / A115 / )");
    static const Layout name_line("( 2X A100 )");
    static const Layout missing_heading("( / A100 / )");
    static const Layout missing_line("( 2X A100 / )");
    static const Layout other_elements("( / 2X A100 )");

    if (total_ == 0) {
        // The file is made anew with the one line (the driver's heading goes).
        m.files.close(BATCH_CHK_UNIT);
        // Replacing the file loses no member line: with total_ at 0, none was appended.
        m.files.open(BATCH_CHK_UNIT, "BATCH.CHK", OpenMode::replace);
        if (RecordFile* batch = m.files.file(BATCH_CHK_UNIT)) {
            batch->write(no_differences, {S("No differences were found with previous verified executable. Check than "
                                            "_ANTERIOR files exist for comparison.")});
        }
    }
    // Looked up again because the unit may just have been closed and reopened.
    RecordFile* batch = m.files.file(BATCH_CHK_UNIT);
    if (batch == nullptr) return;
    auto any = [this](auto test) {
        return std::any_of(members_.begin(), members_.end(), test);
    };
    if (any([](const ComparisonMember& c) { return c.differences == COMPARE_NO_DIFFERENCE; })) {
        batch->write(equal_heading, {S("No differences have been found in the following output files between "
                                       "current and previous versions:")});
        for (int k = 1; k <= COMPARISON_MEMBERS; ++k) {
            if (member(k).differences != COMPARE_NO_DIFFERENCE) continue;
            const std::string name = comparison_result_file(k) + ".";
            batch->write(name_line, {S(name)});
        }
    }
    // Missing earlier copies are listed only when some member found a difference.
    if (total_ >= 1 && any([](const ComparisonMember& c) { return c.attempt == COMPARE_COPY_MISSING; })) {
        batch->write(missing_heading, {S("The following files do not exist in the project folder. No comparison was "
                                         "performed.")});
        for (int k = 1; k <= COMPARISON_MEMBERS; ++k) {
            if (member(k).attempt != COMPARE_COPY_MISSING) continue;
            const std::string name = comparison_earlier_file(k);
            batch->write(missing_line, {S(name)});
        }
    }
    if (member(8).differences == COMPARE_OTHER_ELEMENTS) {
        batch->write(other_elements, {S("Listed nodes in VELTIMEFP.OUT are different between new and old versions.")});
    }
    if (member(9).differences == COMPARE_OTHER_ELEMENTS) {
        batch->write(other_elements, {S("Listed nodes in VELTIMEC.OUT are different between new and old versions.")});
    }
    if (any([](const ComparisonMember& c) { return c.in_part; })) {
        batch->write(missing_heading,
                     {S("These earlier files are short, unreadable or out of step; they were compared only in part:")});
        for (int k = 1; k <= COMPARISON_MEMBERS; ++k) {
            if (!member(k).in_part) continue;
            const std::string name = comparison_earlier_file(k);
            batch->write(missing_line, {S(name)});
        }
    }
    batch->flush();
}

}  // namespace rivula::output
