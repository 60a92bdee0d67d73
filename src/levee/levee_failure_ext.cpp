/*
 * Two breach ends are walked outwards by table lookup: the row for the side an end lies on lists
 * the sides that may continue the line, and the first one that is a levee side and has no breach
 * yet is claimed. Claims are kept in arrays shared by all breaches, so two breaches growing
 * towards each other cannot take the same side. The ends move one after the other, so the second
 * already sees what the first has claimed.
 */
#include "levee/levee_failure_ext.h"

#include <array>
#include <vector>

#include "model/model.h"

namespace rivula::levee {

namespace {

// A candidate side for a breach end: the levee element of the end's own cell
// (across 0) or of the neighbour across `across`, and its side.
struct ExtCandidate {
    int across;
    int side;
};

// Candidates by the side at which the end lies, in the order they are tried.
const std::vector<ExtCandidate>& ext_candidates(int s) {
    // Row 0 is a filler because sides count from 1; the subscript is unchecked, so s must lie in 0
    // to 8.
    static const std::array<std::vector<ExtCandidate>, 9> table = {{
        {},
        {{0, 1}, {0, 5}, {0, 8}, {1, 3}, {1, 6}, {1, 7}},
        {{0, 2}, {0, 5}, {0, 6}, {2, 4}, {2, 7}, {2, 8}},
        {{0, 3}, {0, 6}, {0, 7}, {3, 1}, {3, 5}, {3, 8}},
        {{0, 4}, {0, 7}, {0, 8}, {4, 2}, {4, 5}, {4, 6}},
        {{0, 5}, {0, 1}, {0, 2}, {5, 7}, {1, 3}, {1, 6}, {2, 4}, {2, 8}},
        {{0, 6}, {0, 2}, {0, 3}, {6, 8}, {2, 4}, {2, 7}, {3, 1}, {3, 5}},
        {{0, 7}, {0, 3}, {0, 4}, {7, 5}, {3, 1}, {3, 8}, {4, 2}, {4, 6}},
        {{0, 8}, {0, 4}, {0, 1}, {8, 6}, {1, 3}, {1, 7}, {4, 2}, {4, 5}},
    }};
    return table[static_cast<std::size_t>(s)];
}

}  // namespace

void LEVEE_FAILURE_EXT(Model& m, int l, int d) {
    auto& lv = m.levee;
    auto& b = lv.breach;
    if (b.BREACH_EXT_MEMBER(l, d) == 0) {
        b.BREACH_EXT_MEMBER(l, d) = 1;
        // The starting side packed into one number: l = 3, d = 2 gives 2 * 8 + 2 = 18.
        b.BREACH_EXT_OWNER(l, d) = (l - 1) * 8 + d;
    }
    for (int i = 1; i <= 2; ++i) {
        const int e = lv.BREACH_EXT_END_ELEMENT(l, i);
        if (e == 0) {
            lv.BREACH_EXT_END_ELEMENT(l, i) = l;
            lv.BREACH_EXT_END_SIDE(l, i) = d;
            continue;
        }
        const int g = lv.LEVEE_GRID(e);
        for (const ExtCandidate& c : ext_candidates(lv.BREACH_EXT_END_SIDE(l, i))) {
            int mm = e;
            if (c.across != 0) {
                const int n = m.grid.NEIGHBOR(g, c.across);
                mm = n != 0 ? lv.LEVEE_OF_CELL(n) : 0;
            }
            // The member test also keeps an end from turning back onto its own breach. When no
            // candidate passes, the end stays put and tries again at the next call.
            if (mm <= 0 || lv.LEVEE_SIDE(mm, c.side) != 1 || b.BREACH_EXT_MEMBER(mm, c.side) != 0) continue;
            lv.BREACH_EXT_END_ELEMENT(l, i) = mm;
            lv.BREACH_EXT_END_SIDE(l, i) = c.side;
            lv.LEVEE_SIDE_LENGTH(l, d) += static_cast<float>(m.floodplain.OVR_FLOW_WIDTH_DIR(lv.LEVEE_GRID(mm), c.side));
            b.BREACH_EXT_MEMBER(mm, c.side) = 1;
            b.BREACH_EXT_OWNER(mm, c.side) = (l - 1) * 8 + d;
            lv.BREACH_EXT_COUNT(l, d) += 1.0f;
            b.BREACH_EXT_ORDER(mm, c.side) = lv.BREACH_EXT_COUNT(l, d);
            break;
        }
    }
}

}  // namespace rivula::levee
