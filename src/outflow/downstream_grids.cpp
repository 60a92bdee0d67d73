// Downstream grid transfer.
#include "outflow/downstream_grids.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>

#include "common/record_values.h"
#include "model/model.h"
#include "platform/records/records.h"

namespace rivula::outflow {

namespace {

using records::Layout;
using records::OpenMode;
using records::Value;

// Brings the output interval, held in hours, to seconds, so that a discharge per second times the
// interval gives a volume.
constexpr double SECONDS_PER_HOUR = 3600.0;

using record_values::I;

// ---------------------------------------------------------------- messages

void message_dry(Model& m, int n, int e) {
    static const Layout l(
        "( / 2X '*** THERE ARE DRY OUTFLOW NODES FOR THE FOLLOWING DOWNSTREAM GRID SYSTEM: ' I1 '*** GRID CELL: ' I12 "
        "'  ***' )");
    m.input.check.write(l, {I(n), I(e)});
}

void message_missing(Model& m, int n) {
    static const Layout l("( / 2X '*** THE FOLLOWING FILE MUST BE PLACED ON THE UPSTREAM GRID FOLDER: CADPTS_DS' I1 "
                          "'.DAT ***' )");
    m.input.check.write(l, {I(n)});
}

// A node that finds no downstream cell: the message of the system, then the node.
void message_no_cell(Model& m, int n, int e) {
    static const Layout l(
        "( / 2X '*** DOWNSTREAM GRID DOES NOT HAVE COINCIDENT COORDINATES WITH THE UPSTREAM GRID, INFLOW GRID ELEMENT "
        "CAN NOT BE FOUND. REVIEW: CADPTS_DS' I1 '.DAT ***' / 2X '*** UPSTREAM OUTFLOW ELEMENT: ' I12 '  ***' )");
    m.input.check.write(l, {I(n), I(e)});
}

// `line` is the position in the file that the reader reports, not an index into the stored
// records; skipped records make the two differ.
void message_unreadable(Model& m, int n, long line) {
    static const Layout l("( / 2X '*** CADPTS_DS' I1 '.DAT LINE ' I9 ' CANNOT BE READ (CELL NUMBER, X, Y). THE RECORD "
                          "IS SKIPPED ***' )");
    m.input.check.write(l, {I(n), I(line)});
}

void message_outside(Model& m, int n, long line, int cell, int last) {
    static const Layout l("( / 2X '*** CADPTS_DS' I1 '.DAT LINE ' I9 ': DOWNSTREAM CELL ' I12 ' IS OUTSIDE THE "
                          "DOWNSTREAM GRID (1 TO ' I12 '). THE RECORD IS SKIPPED ***' )");
    m.input.check.write(l, {I(n), I(line), I(cell), I(last)});
}

// Takes `n` twice because the layout prints the system number in the file name and again in the
// sentence.
void message_no_size(Model& m, int n) {
    static const Layout l("( / 2X '*** CADPTS_DS' I1 '.DAT: THE DOWNSTREAM CELL SIZE CANNOT BE FOUND (NO CELL LIES "
                          "APART FROM CELL 1) OR THE LAST CELL NUMBER IS BELOW 1. DOWNSTREAM GRID SYSTEM ' I1 "
                          "' IS SKIPPED ***' )");
    m.input.check.write(l, {I(n), I(n)});
}

void message_concentration(Model& m, int n, int cell, double time) {
    static const Layout l("( / 2X '*** OUTNQ.TMP: A CONCENTRATION OF 1 OR MORE IN THE OUTFLOW TO DOWNSTREAM CELL ' "
                          "I12 ' OF DOWNSTREAM GRID SYSTEM ' I1 ' AT TIME ' F10.2 '. NO SEDIMENT VOLUME IS PASSED FOR "
                          "THAT RECORD ***' )");
    m.input.check.write(l, {I(cell), I(n), Value(time)});
}

// ---------------------------------------------------------------- the spatial index

// Records of the coordinate file by buckets of the downstream cell size: a
// query returns every record whose centre lies within a given distance of a
// point (and some more); the matching tests are then made exactly.
class CellIndex {
public:
    // Works in two passes because a bucket number needs the final origin: the first finds the
    // smallest x and y of the usable records, the second numbers the buckets from there. `size`
    // must be above 0, since `bucket` divides by it. Unusable records are left out, so no query
    // can return them.
    void build(const std::vector<DownstreamCell>& cells, const std::vector<char>& usable, double size) {
        size_ = size;
        bool any = false;
        for (std::size_t r = 0; r < cells.size(); ++r) {
            if (!usable[r]) continue;
            // The first usable record seeds the origin, which keeps the initial 0 out of the
            // minimum. With centres at x = 500 and 600 the origin is 500, not 0.
            if (!any) {
                x0_ = cells[r].x;
                y0_ = cells[r].y;
                any = true;
            }
            x0_ = std::min(x0_, static_cast<double>(cells[r].x));
            y0_ = std::min(y0_, static_cast<double>(cells[r].y));
        }
        entries_.clear();
        max_bx_ = 0;
        max_by_ = 0;
        for (std::size_t r = 0; r < cells.size(); ++r) {
            if (!usable[r]) continue;
            const std::int64_t bx = bucket(cells[r].x, x0_);
            const std::int64_t by = bucket(cells[r].y, y0_);
            max_bx_ = std::max(max_bx_, bx);
            max_by_ = std::max(max_by_, by);
            entries_.push_back({key(bx, by), static_cast<int>(r)});
        }
        // `near` searches by bisection and needs this order. Pairs sort by bucket key, then by
        // record position.
        std::sort(entries_.begin(), entries_.end());
    }

    // Record positions (0-based, file order) of the candidates near (x, y) within `reach`.
    template <class Visit>
    void near(double x, double y, double reach, Visit visit) const {
        if (entries_.empty()) return;
        // One spare bucket on each side covers rounding at bucket edges, and the clamps keep the
        // loops inside the occupied range. With size 100, origin 0, x = 250 and reach 100, the
        // edges fall in buckets 1 and 3, so 0 to 4 are visited if they exist. Visits go bucket by
        // bucket, so a caller that needs file order must restore it.
        const std::int64_t bx_lo = std::max<std::int64_t>(0, bucket(x - reach, x0_) - 1);
        const std::int64_t bx_hi = std::min(max_bx_, bucket(x + reach, x0_) + 1);
        const std::int64_t by_lo = std::max<std::int64_t>(0, bucket(y - reach, y0_) - 1);
        const std::int64_t by_hi = std::min(max_by_, bucket(y + reach, y0_) + 1);
        for (std::int64_t bx = bx_lo; bx <= bx_hi; ++bx) {
            for (std::int64_t by = by_lo; by <= by_hi; ++by) {
                const std::uint64_t k = key(bx, by);
                // Record positions start at 0, so a pair with -1 sorts ahead of every entry of
                // bucket k, and the search lands on its first one.
                auto it = std::lower_bound(entries_.begin(), entries_.end(), std::pair<std::uint64_t, int>{k, -1});
                for (; it != entries_.end() && it->first == k; ++it) visit(it->second);
            }
        }
    }

private:
    // The limits apply before the cast because a double too large for the integer type has no
    // defined conversion. The upper limit, 4.0e9, is below 2^32, so a bucket number still fits its
    // half of the key. Points left of or below the origin give -1 at the lowest.
    std::int64_t bucket(double v, double origin) const {
        const double b = std::floor((v - origin) / size_);
        if (b < -1.0) return -1;
        if (b > 4.0e9) return static_cast<std::int64_t>(4.0e9);
        return static_cast<std::int64_t>(b);
    }
    // Puts bx in the upper 32 bits and by in the lower 32, so different bucket pairs get different
    // keys: (3, 5) becomes 3 * 2^32 + 5.
    static std::uint64_t key(std::int64_t bx, std::int64_t by) {
        return (static_cast<std::uint64_t>(bx) << 32) | static_cast<std::uint64_t>(by & 0xffffffff);
    }

    double size_ = 1.0;
    double x0_ = 0.0;
    double y0_ = 0.0;
    std::int64_t max_bx_ = 0;
    std::int64_t max_by_ = 0;
    std::vector<std::pair<std::uint64_t, int>> entries_;
};

// ---------------------------------------------------------------- one system

enum class SizeCase { equal, coarser, finer };
// The coordinate file stays `unread` until the first node with flow needs it. `failed` ends the
// node loop and suppresses the later output.
enum class FileState { unread, ready, failed };

// Passes the outflow hydrographs of one downstream grid system to the cells of that grid. `run`
// goes through the outflow nodes and hands those with flow to `match`, whose first call reads and
// sizes the downstream grid through `prepare`. Equal grids are written as they match; for coarser
// or finer ones `match` only collects cells and slots, and the writers run after the loop. The
// match state is never reset, so an object serves one run.
class SystemTransfer {
public:
    SystemTransfer(Model& m, const OutflowHydrographs& h, int n) : m_(m), h_(h), n_(n) {}

    void run() {
        const OutflowState& o = m_.outflow;
        const int count = o.OUTFLOW_DS_NODE_COUNT[static_cast<std::size_t>(n_)];
        // Returning before the open means a system without outflow nodes leaves its inflow file
        // untouched.
        if (count < 1) return;
        const std::string inflow_name = "Inflow" + std::to_string(n_) + "_DS.DAT";
        if (!m_.files.open(INFLOW_DS_UNIT, inflow_name, OpenMode::replace).ok()) return;
        inflow_ = m_.files.file(INFLOW_DS_UNIT);
        const Table<int>& nodes = o.OUTFLOW_DS_NODES[static_cast<std::size_t>(n_)];
        node_count_ = std::min(count, static_cast<int>(nodes.size()));
        // The node arrays have one extra element so that they can be indexed by the 1-based node
        // number; element 0 is unused.
        node_element_.assign(static_cast<std::size_t>(node_count_ + 1), 0);
        node_cell_.assign(static_cast<std::size_t>(node_count_ + 1), 0);
        node_cells_.assign(static_cast<std::size_t>(node_count_ + 1), {});
        node_slot_.assign(static_cast<std::size_t>(node_count_ + 1), 0);

        // The first node slot of every element of "OUTNQ.TMP".
        std::unordered_map<int, int> slot_of;
        // Counting down lets the lowest slot overwrite the higher ones. An element in slots 2 and
        // 5 ends up with slot 2.
        for (int k = h_.N; k >= 1; --k) slot_of[h_.OUTHYD_ELEM(k)] = k;

        const int filled = std::min(h_.R, h_.K);
        for (int i = 1; i <= node_count_ && state_ != FileState::failed; ++i) {
            const int e = nodes(i);
            node_element_[static_cast<std::size_t>(i)] = e;
            const auto found = slot_of.find(e);
            // An element of 0, or one without a hydrograph slot, is passed over without a message.
            if (e == 0 || found == slot_of.end()) continue;
            const int k = found->second;
            bool dry = true;
            // Stops at the first discharge that is not exactly zero; a negative value also counts
            // as flow.
            for (int j = 1; j <= h_.R && dry; ++j) dry = h_.OUTHYD_Q(k, j) == 0.0f;
            if (dry) {
                message_dry(m_, n_, e);
                continue;
            }
            wet_ = true;
            match(i, e, k, filled);
        }
        // The equal case has no writer here because `match` has already written its cells. The
        // other two must wait until every node is matched: a coarser cell may still gain
        // contributors.
        if (state_ == FileState::ready && wet_) {
            if (case_ == SizeCase::coarser) write_coarser(filled);
            if (case_ == SizeCase::finer) write_finer(filled);
        }
        if (state_ == FileState::ready) write_connectivity();
        // Both units are closed however the loop ended, as the next system opens the same unit
        // numbers.
        m_.files.close(CONNECTIVITY_DS_UNIT);
        m_.files.close(INFLOW_DS_UNIT);
    }

private:
    // ---- the coordinate file, read and sized once
    bool prepare() {
        const std::string name = "CADPTS_DS" + std::to_string(n_) + ".DAT";
        if (!m_.files.open(CADPTS_DS_UNIT, name, OpenMode::existing).ok()) {
            message_missing(m_, n_);
            return false;
        }
        records::RecordFile* f = m_.files.file(CADPTS_DS_UNIT);
        std::vector<long> lines;
        // A fresh record is declared on each pass, so values from a failed read cannot carry over.
        // `lines` grows together with `cells_`, which lets later messages name the file line of
        // record r.
        for (;;) {
            DownstreamCell c;
            const records::IoResult r = f->read({c.number, c.x, c.y});
            if (r.eof()) break;
            if (r.error()) {
                message_unreadable(m_, n_, r.line);
                continue;
            }
            cells_.push_back(c);
            lines.push_back(r.line);
        }
        m_.files.close(CADPTS_DS_UNIT);
        // Sizing uses all the records read, since the range test below needs the last cell number
        // it finds.
        sizing_ = size_downstream_grid(cells_);
        // The negated test rejects a size of zero and also a NaN, which a plain `<= 0` would let
        // through.
        if (!(sizing_.DS_CELL_SIZE > 0.0f) || sizing_.DS_LAST_CELL < 1) {
            message_no_size(m_, n_);
            return false;
        }
        usable_.assign(cells_.size(), 1);
        // The record count stands for "not found yet", so only the first match is kept. The search
        // succeeds, because the final record carries DS_LAST_CELL itself.
        first_last_ = static_cast<int>(cells_.size());
        for (std::size_t r = 0; r < cells_.size(); ++r) {
            const int c = cells_[r].number;
            if (c < 1 || c > sizing_.DS_LAST_CELL) {
                message_outside(m_, n_, lines[r], c, sizing_.DS_LAST_CELL);
                usable_[r] = 0;
            } else if (c == sizing_.DS_LAST_CELL && first_last_ == static_cast<int>(cells_.size())) {
                first_last_ = static_cast<int>(r);
            }
        }
        scan_limit_ = static_cast<int>(std::min<std::size_t>(cells_.size(), static_cast<std::size_t>(sizing_.DS_LAST_CELL)));
        const float up = m_.grid.CELL_SIZE;
        const float ds = sizing_.DS_CELL_SIZE;
        // The sizes are compared exactly. Upstream 50 and downstream 100 is `coarser`; upstream
        // 100 and downstream 50 is `finer`.
        case_ = up == ds ? SizeCase::equal : ds > up ? SizeCase::coarser : SizeCase::finer;
        cell_taken_.assign(cells_.size(), 0);
        node_taken_.assign(static_cast<std::size_t>(h_.N + 11), 0);
        index_.build(cells_, usable_, static_cast<double>(ds));
        const std::string connectivity = "Ups-Dows-Connectivity_DS" + std::to_string(n_) + ".OUT";
        m_.files.open(CONNECTIVITY_DS_UNIT, connectivity, OpenMode::replace);
        return true;
    }

    // The upstream centre lies in the downstream cell (bounds formed in single precision).
    bool holds_centre(const DownstreamCell& c, double x, double y) const {
        // Both edges belong to the cell. With size 100, a cell centred on 250 holds 200 to 300,
        // and x = 300 also lies in the cell centred on 350; `first_holding` settles such ties by
        // file order.
        const float h = sizing_.DS_CELL_SIZE / 2.0f;
        return static_cast<double>(c.x - h) <= x && x <= static_cast<double>(c.x + h) &&
               static_cast<double>(c.y - h) <= y && y <= static_cast<double>(c.y + h);
    }

    // The first record in file order, below `end`, that holds the upstream centre; -1 none.
    int first_holding(double x, double y, int end) const {
        // The index does not visit in file order, so the smallest position is kept instead of the
        // first one seen. The reach of a full cell size exceeds the half cell that the exact test
        // allows.
        int best = -1;
        index_.near(x, y, static_cast<double>(sizing_.DS_CELL_SIZE), [&](int r) {
            if (r < end && (best < 0 || r < best) && holds_centre(cells_[static_cast<std::size_t>(r)], x, y)) best = r;
        });
        return best;
    }

    void match(int i, int e, int k, int filled) {
        // Reading on demand means that a system whose nodes are all dry never opens the coordinate
        // file.
        if (state_ == FileState::unread) {
            if (!prepare()) {
                state_ = FileState::failed;
                return;
            }
            state_ = FileState::ready;
        }
        const double x = at(m_.grid.CELL_X, e);
        const double y = at(m_.grid.CELL_Y, e);
        switch (case_) {
            case SizeCase::equal: {
                // The scan ends at the first record numbered as the last cell.
                const int r = first_holding(x, y, std::min(first_last_ + 1, static_cast<int>(cells_.size())));
                if (r < 0) {
                    message_no_cell(m_, n_, e);
                    return;
                }
                const int c = cells_[static_cast<std::size_t>(r)].number;
                matched_ = true;
                node_cell_[static_cast<std::size_t>(i)] = c;
                std::vector<float> q(static_cast<std::size_t>(filled));
                std::vector<float> conc(static_cast<std::size_t>(filled));
                for (int j = 1; j <= filled; ++j) {
                    q[static_cast<std::size_t>(j - 1)] = h_.OUTHYD_Q(k, j);
                    conc[static_cast<std::size_t>(j - 1)] = h_.with_conc ? h_.OUTHYD_CONC(k, j) : 0.0f;
                }
                // `true` leaves out a hydrograph row at time 0, because `write_cell` has already
                // put a zero row there.
                write_cell(c, q, conc, true);
                // The pair goes to the connectivity file now, in node order.
                write_pair(e, c);
                return;
            }
            case SizeCase::coarser: {
                // A node list that repeats an element leads to the same slot twice; without this
                // test its discharge would be added twice to the cell.
                if (node_taken_[static_cast<std::size_t>(k)]) return;  // the slot went downstream already
                int end = scan_limit_;
                // `end` is exclusive, so adding 1 keeps the record at `first_last_` in the scan.
                // After the first match only `scan_limit_` applies.
                if (!matched_) end = std::min(end, first_last_ + 1);
                const int r = first_holding(x, y, end);
                if (r < 0) {
                    message_no_cell(m_, n_, e);
                    return;
                }
                const int c = cells_[static_cast<std::size_t>(r)].number;
                node_taken_[static_cast<std::size_t>(k)] = 1;
                matched_ = true;
                cell_slots_[c].push_back(k);
                node_cell_[static_cast<std::size_t>(i)] = c;
                return;
            }
            case SizeCase::finer: {
                // The test is the reverse of the coarser case: downstream centres are sought
                // inside the upstream cell. With upstream size 100 centred on 200 and downstream
                // size 50, centres at 175 and 225 fit on each axis, giving four cells.
                const double hp = static_cast<double>(m_.grid.CELL_SIZE / 2.0f);
                std::vector<int> inside;
                index_.near(x, y, hp, [&](int r) {
                    const DownstreamCell& c = cells_[static_cast<std::size_t>(r)];
                    // The bounds include both edges, so a centre on the line between two upstream
                    // cells fits both. The taken mark gives it to the node matched first.
                    if (r < scan_limit_ && !cell_taken_[static_cast<std::size_t>(r)] &&
                        x - hp <= static_cast<double>(c.x) && static_cast<double>(c.x) <= x + hp &&
                        y - hp <= static_cast<double>(c.y) && static_cast<double>(c.y) <= y + hp) {
                        inside.push_back(r);
                    }
                });
                // Restores file order, which makes `front()` the earliest record for the test
                // below and fixes the order in which the cells are written.
                std::sort(inside.begin(), inside.end());
                // Before any match the scan ends at the first record numbered as the last cell.
                if (inside.empty() || (!matched_ && inside.front() > first_last_)) {
                    message_no_cell(m_, n_, e);
                    return;
                }
                matched_ = true;
                for (const int r : inside) {
                    cell_taken_[static_cast<std::size_t>(r)] = 1;
                    node_cells_[static_cast<std::size_t>(i)].push_back(cells_[static_cast<std::size_t>(r)].number);
                }
                node_slot_[static_cast<std::size_t>(i)] = k;
                return;
            }
        }
    }

    // The records of one receiving cell: its "F" record, the zero "H" record and
    // its hydrograph rows, with the volumes of every row.
    void write_cell(int cell, const std::vector<float>& q, const std::vector<float>& conc, bool skip_zero_time) {
        static const Layout first("( '0' 7X I10 )");
        static const Layout node("( 'F' 10X '0' 10X I14 )");
        static const Layout row("( 'H' F16.2 F16.3 )");
        static const Layout row_conc("( 'H' F16.2 F16.3 F16.4 )");
        std::string text;
        // The '0' record opens the inflow file once, with the number of the first cell written.
        if (!first_record_) {
            text += first.format({I(cell)});
            first_record_ = true;
        }
        text += node.format({I(cell)});
        if (h_.with_conc) {
            text += row_conc.format({Value(0.0), Value(0.0), Value(0.0)});
        } else {
            text += row.format({Value(0.0), Value(0.0)});
        }
        const double delta = SECONDS_PER_HOUR * m_.clock.OUTPUT_INTERVAL;
        // These references point to the system's totals in the model, so the volumes of successive
        // cells add up there.
        double& volume = m_.outflow.OUTFLOW_DS_VOLUME[static_cast<std::size_t>(n_)];
        double& sediment = m_.outflow.OUTFLOW_DS_SED_VOLUME[static_cast<std::size_t>(n_)];
        bool conc_reported = false;
        for (std::size_t j = 0; j < q.size(); ++j) {
            const float time = h_.OUTHYD_TIME(static_cast<long>(j + 1));
            const float qj = q[j];
            const float cj = conc[j];
            // Only the printed row is left out; its discharge still counts in the volumes below.
            if (!(skip_zero_time && time == 0.0f)) {
                if (h_.with_conc) {
                    text += row_conc.format({Value(time), Value(qj), Value(qj == 0.0f ? 0.0f : cj)});
                } else {
                    text += row.format({Value(time), Value(qj)});
                }
            }
            // Each row is taken to last a full output interval: 10 per second over 0.1 h adds 10 *
            // 360 = 3600.
            volume += static_cast<double>(qj) * delta;
            if (h_.with_conc) {
                const double c = static_cast<double>(cj);
                if (c >= 1.0) {
                    if (!conc_reported) message_concentration(m_, n_, cell, static_cast<double>(time));
                    conc_reported = true;
                } else {
                    // Treats the discharge as water and the concentration as the sediment share of
                    // the mixture. With c = 0.2 and 3600 of water the sediment is 0.2 * 3600 / 0.8
                    // = 900, and 900 / 4500 is 0.2 again. The branch above keeps the divisor
                    // positive.
                    sediment += c * static_cast<double>(qj) * delta / (1.0 - c);
                }
            }
        }
        if (inflow_ != nullptr) inflow_->write(text);
    }

    void write_coarser(int filled) {
        // The map is ordered by key, so cells are written by ascending number, whatever the node
        // order.
        for (const auto& [cell, slots] : cell_slots_) {
            const int s1 = slots.front();
            std::vector<float> q(static_cast<std::size_t>(filled), 0.0f);
            std::vector<float> conc(static_cast<std::size_t>(filled), 0.0f);
            for (int j = 1; j <= filled; ++j) {
                float sum = 0.0f;
                for (const int s : slots) sum += h_.OUTHYD_Q(s, j);
                q[static_cast<std::size_t>(j - 1)] = sum;
                conc[static_cast<std::size_t>(j - 1)] = h_.with_conc ? h_.OUTHYD_CONC(s1, j) : 0.0f;
            }
            write_cell(cell, q, conc, false);
        }
    }

    void write_finer(int filled) {
        for (int i = 1; i <= node_count_; ++i) {
            const std::vector<int>& cells = node_cells_[static_cast<std::size_t>(i)];
            if (cells.empty()) continue;
            const int s = node_slot_[static_cast<std::size_t>(i)];
            const float share = static_cast<float>(cells.size());
            std::vector<float> q(static_cast<std::size_t>(filled), 0.0f);
            std::vector<float> conc(static_cast<std::size_t>(filled), 0.0f);
            for (int j = 1; j <= filled; ++j) {
                // The discharge is split evenly, so the parts add up to the node's flow: 12 over
                // four cells gives 3 each. The concentration is a ratio and passes undivided.
                q[static_cast<std::size_t>(j - 1)] = h_.OUTHYD_Q(s, j) / share;
                conc[static_cast<std::size_t>(j - 1)] = h_.with_conc ? h_.OUTHYD_CONC(s, j) : 0.0f;
            }
            for (const int cell : cells) write_cell(cell, q, conc, false);
        }
    }

    void write_pair(int e, int c) {
        static const Layout pair("( I9 6X I9 )");
        // When the connectivity file is not open the pair is dropped and the transfer goes on.
        if (records::RecordFile* f = m_.files.file(CONNECTIVITY_DS_UNIT)) f->write(pair.format({I(e), I(c)}));
    }

    // The pairs of the unequal cases, in node order (the equal case wrote its pairs as it matched).
    void write_connectivity() {
        if (case_ == SizeCase::coarser) {
            for (int i = 1; i <= node_count_; ++i) {
                const int c = node_cell_[static_cast<std::size_t>(i)];
                // 0 marks a node without a match; it cannot be a real cell, since numbers below 1
                // never enter the index.
                if (c != 0) write_pair(node_element_[static_cast<std::size_t>(i)], c);
            }
        } else if (case_ == SizeCase::finer) {
            for (int i = 1; i <= node_count_; ++i) {
                for (const int c : node_cells_[static_cast<std::size_t>(i)]) {
                    write_pair(node_element_[static_cast<std::size_t>(i)], c);
                }
            }
        }
    }

    template <class T>
    static T at(const Table<T>& t, long i) {
        // An element outside the table yields zero instead of an out-of-range read.
        return t.holds(i) ? t(i) : T{};
    }

    Model& m_;
    const OutflowHydrographs& h_;
    const int n_;
    // Borrowed from the model's file set, and not to be used once `run` has closed the unit.
    records::RecordFile* inflow_ = nullptr;
    FileState state_ = FileState::unread;
    SizeCase case_ = SizeCase::equal;
    bool first_record_ = false;
    bool matched_ = false;
    bool wet_ = false;
    int node_count_ = 0;
    std::vector<DownstreamCell> cells_;
    std::vector<char> usable_;
    DownstreamSizing sizing_;
    int first_last_ = 0;     // position of the first record numbered DS_LAST_CELL
    int scan_limit_ = 0;     // records the unequal scans read: min(DS_LAST_CELL, records)
    CellIndex index_;
    std::vector<char> cell_taken_;             // DS_CELL_TAKEN, by record position
    std::vector<char> node_taken_;             // DS_NODE_TAKEN, by node slot
    std::map<int, std::vector<int>> cell_slots_;  // DS_CELL_NODES: slots collected by downstream cell
    std::vector<int> node_element_;            // upstream element of node i
    std::vector<int> node_cell_;               // downstream cell of node i (equal and coarser cases)
    std::vector<std::vector<int>> node_cells_; // DS_NODE_CELLS: cells given to node i (finer case)
    std::vector<int> node_slot_;               // DS_NODE_SLOT
};

}  // namespace

// The order of the two sizes does not matter. Sizes 100 and 50 give a ratio of areas of 4 and a
// capacity of 2 * 4 + 1 = 9; a size of zero or less gives 0.
int downstream_list_capacity(float upstream_size, float downstream_size) {
    const float larger = std::max(upstream_size, downstream_size);
    const float smaller = std::min(upstream_size, downstream_size);
    if (!(smaller > 0.0f)) return 0;
    const float r2 = (larger * larger) / (smaller * smaller);
    return static_cast<int>(std::lround(2.0f * r2 + 1.0f));
}

// The size is the distance from cell 1 to the first later-numbered cell that lies apart from it,
// with y tried before x. Cell 1 at (500, 500) and cell 2 at (500, 600) give 100. Cell 1 has to
// come first in the file, as its coordinates count as 0 until it is read.
DownstreamSizing size_downstream_grid(const std::vector<DownstreamCell>& cells) {
    DownstreamSizing s;
    float x1 = 0.0f;
    float y1 = 0.0f;
    for (const DownstreamCell& c : cells) {
        if (c.number == 1) {
            x1 = c.x;
            y1 = c.y;
        } else if (c.number >= 2 && s.DS_CELL_SIZE == 0.0f) {
            const float dy = std::fabs(c.y - y1);
            const float dx = std::fabs(c.x - x1);
            if (dy > 0.0f) {
                s.DS_CELL_SIZE = dy;
            } else if (dx > 0.0f) {
                s.DS_CELL_SIZE = dx;
            }
        }
        // Overwritten by each record, so the result is the number on the final record, not the
        // largest one.
        s.DS_LAST_CELL = c.number;
    }
    return s;
}

// Systems run one after another with a new object each, because they share the same file units.
void downstream_grid_transfer(Model& m, const OutflowHydrographs& h) {
    for (int n = 1; n <= DOWNSTREAM_GRID_SYSTEMS; ++n) {
        SystemTransfer system(m, h, n);
        system.run();
    }
}

}  // namespace rivula::outflow
