// Comparison with an earlier run's results (batch-comparison mode, LGPLOT 3).
//
// Nine result files (the members) are compared line by line with copies of an
// earlier run saved as <name>_ANTERIOR.OUT: the seven per-element files of the
// element pass and the two ranked velocity lists. Every line whose values
// differ by more than 0.01 (the new value as written, held in single
// precision) goes to the member's difference file DIFF_<name>.OUT, created at
// its first difference; "BATCH.CHK" names each member at its first difference
// and, in the summary, the members without differences and the earlier copies
// that are missing.
//
// Members: 1 "DEPFP.OUT", 2 "DEPCH.OUT", 3 "DEPCHFINAL.OUT", 4 "FINALDEP.OUT",
// 5 "VELFP.OUT", 6 "DEPTH.OUT", 7 "VELOC.OUT", 8 "VELTIMEFP.OUT", 9 "VELTIMEC.OUT".
//
// The per-element members are compared from the written files once the
// element pass is complete (element_line marks the members the pass wrote);
// their "BATCH.CHK" lines stand in the order of their first differing element,
// as a comparison during the pass would write them. Beyond the plain rules:
// the "No differences were found" line is followed by the list of missing
// earlier copies; an earlier copy that ends before the new file, cannot be
// read, or names other elements at the same line (out of step) is listed as
// compared only in part.
#pragma once

#include <array>
#include <string>

namespace rivula {
struct Model;
}

namespace rivula::output {

inline constexpr int COMPARISON_MEMBERS = 9;
inline constexpr int BATCH_CHK_UNIT = 194;

// Attempt states and special difference counts of a member.
inline constexpr int COMPARE_NOT_TRIED = 0;
inline constexpr int COMPARE_OPEN = 1;
inline constexpr int COMPARE_COPY_MISSING = 9;
inline constexpr long COMPARE_NO_DIFFERENCE = -9;
inline constexpr long COMPARE_OTHER_ELEMENTS = -10;

struct ComparisonMember {
    int attempt = COMPARE_NOT_TRIED;
    long differences = 0;        // differing lines; -9 none, -10 other elements at the same rank
    long first_difference = 0;   // element (per-element members) at the first difference
    bool written = false;        // the element pass wrote lines of this member
    bool in_part = false;        // the earlier copy was short, unreadable or out of step
};

class Comparison {
public:
    // The element pass wrote the line of `element` to member `member` (1..7).
    void element_line(int member, int element);
    // Compares the per-element members the pass wrote (once; the later calls
    // do it when it has not been done).
    void element_members(Model& m);
    // Compares ranked list `member` (8 or 9) once its file is complete.
    void ranked_list(Model& m, int member);
    // The summary lines of "BATCH.CHK".
    void summary(Model& m);

    const ComparisonMember& member(int k) const { return members_[static_cast<std::size_t>(k - 1)]; }
    long total() const { return total_; }

private:
    std::array<ComparisonMember, COMPARISON_MEMBERS> members_{};
    long total_ = 0;
    bool elements_done_ = false;
};

// File names of member k (1..9): the result file, its earlier copy, the difference file.
std::string comparison_result_file(int member);
std::string comparison_earlier_file(int member);
std::string comparison_difference_file(int member);

}  // namespace rivula::output
