// Interior cells of wide channels. A channel element whose bank file gives a
// right bank apart from its left bank spans the cells between the two banks.
// Around each such element the reader lays a quadrilateral on the bank cell
// centres of the element and its neighbours in the segment, grows it by a
// quarter cell and marks the cells whose centres it holds: the floodplain
// routing leaves them out, the display paints them with the channel depth.
//
// The cells near a segment's ends are attached to the end elements (their
// terminus lists), through which the channel ends exchange water with the
// floodplain. A levee cell found inside a channel is warned about.
//
// Segments, elements and cells are visited in order (cells in ascending
// number), so a cell inside two polygons belongs to the first element. The
// tests run in single precision on coordinates measured from the grid origin,
// which keeps the precision of large projected coordinates.
#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "channel/channel_reader.h"
#include "channel/element_setup.h"
#include "common/directions.h"
#include "model/model.h"

namespace rivula::channel {

namespace {

using records::Layout;

constexpr long WIDE_NUMBERING = 10000;  // bank numbers above this widen the scan
constexpr int WIDENING = 10;

const Layout& levee_warning_layout() {
    static const Layout l(R"(( 2X "WARNING: CHECK TO SEE IF THE LEVEE EXTENDS INTO THE CHANNEL INTERIOR: " I9 ))");
    return l;
}


struct Point {
    float x = 0.0f;
    float y = 0.0f;
};
using Quad = std::array<Point, 4>;

// Cross product of (b - a) and (p - a); exact in double for single inputs.
double cross(Point a, Point b, Point p) {
    return (static_cast<double>(b.x) - a.x) * (static_cast<double>(p.y) - a.y) -
           (static_cast<double>(b.y) - a.y) * (static_cast<double>(p.x) - a.x);
}

bool on_edge(Point a, Point b, Point p) {
    if (cross(a, b, p) != 0.0) return false;
    return p.x >= std::min(a.x, b.x) && p.x <= std::max(a.x, b.x) && p.y >= std::min(a.y, b.y) &&
           p.y <= std::max(a.y, b.y);
}

// Point in polygon, a point on an edge or a vertex counting as inside.
bool inside(const Quad& q, Point p) {
    bool in = false;
    for (std::size_t i = 0, j = q.size() - 1; i < q.size(); j = i++) {
        if (on_edge(q[j], q[i], p)) return true;
        const Point a = q[i];
        const Point b = q[j];
        if ((a.y > p.y) != (b.y > p.y)) {
            const double x = static_cast<double>(a.x) + (static_cast<double>(b.x) - a.x) *
                                                            (static_cast<double>(p.y) - a.y) /
                                                            (static_cast<double>(b.y) - a.y);
            if (static_cast<double>(p.x) < x) in = !in;
        }
    }
    return in;
}

// Perpendicular distance from p to the straight line through a and b.
double distance_to_line(Point a, Point b, Point p) {
    const double dx = static_cast<double>(b.x) - a.x;
    const double dy = static_cast<double>(b.y) - a.y;
    const double len = std::hypot(dx, dy);
    if (len == 0.0) return std::hypot(static_cast<double>(p.x) - a.x, static_cast<double>(p.y) - a.y);
    return std::abs(cross(a, b, p)) / len;
}

struct Box {
    float xmin, xmax, ymin, ymax;
    bool holds(Point p) const { return p.x >= xmin && p.x <= xmax && p.y >= ymin && p.y <= ymax; }
};

Box box_of(const Quad& q) {
    Box b{q[0].x, q[0].x, q[0].y, q[0].y};
    for (const Point& v : q) {
        b.xmin = std::min(b.xmin, v.x);
        b.xmax = std::max(b.xmax, v.x);
        b.ymin = std::min(b.ymin, v.y);
        b.ymax = std::max(b.ymax, v.y);
    }
    return b;
}

// Spatial hash of the cell centres: square buckets of about a cell, each
// holding its cells in ascending number. A query returns the cells of a box
// and a number range, ascending; it never misses a cell the box holds.
class CellHash {
public:
    CellHash(const std::vector<Point>& centre, float cell_size) : centre_(centre) {
        const long cells = static_cast<long>(centre.size()) - 1;
        float xmax = 0.0f, ymax = 0.0f;
        for (long k = 1; k <= cells; ++k) {
            xmax = std::max(xmax, centre[static_cast<std::size_t>(k)].x);
            ymax = std::max(ymax, centre[static_cast<std::size_t>(k)].y);
        }
        size_ = cell_size > 0.0f && std::isfinite(cell_size) ? static_cast<double>(cell_size) : 1.0;
        const double limit = 4.0 * static_cast<double>(cells) + 16.0;
        for (;;) {
            nx_ = static_cast<long>(std::min(std::floor(xmax / size_), 1.0e9)) + 1;
            ny_ = static_cast<long>(std::min(std::floor(ymax / size_), 1.0e9)) + 1;
            if (static_cast<double>(nx_) * static_cast<double>(ny_) <= limit) break;
            size_ *= 2.0;
        }
        start_.assign(static_cast<std::size_t>(nx_ * ny_ + 1), 0);
        for (long k = 1; k <= cells; ++k) ++start_[bucket(centre[static_cast<std::size_t>(k)]) + 1];
        for (std::size_t b = 1; b < start_.size(); ++b) start_[b] += start_[b - 1];
        cells_.resize(static_cast<std::size_t>(cells));
        std::vector<std::size_t> fill(start_.begin(), start_.end() - 1);
        for (long k = 1; k <= cells; ++k) cells_[fill[bucket(centre[static_cast<std::size_t>(k)])]++] = static_cast<int>(k);
    }

    // Buckets a query of box b would visit.
    double buckets_in(const Box& b) const {
        return static_cast<double>(index(b.xmax, nx_) - index(b.xmin, nx_) + 1) *
               static_cast<double>(index(b.ymax, ny_) - index(b.ymin, ny_) + 1);
    }

    void query(const Box& b, long lo, long hi, std::vector<int>& out) const {
        out.clear();
        for (long iy = index(b.ymin, ny_); iy <= index(b.ymax, ny_); ++iy) {
            for (long ix = index(b.xmin, nx_); ix <= index(b.xmax, nx_); ++ix) {
                const std::size_t at_bucket = static_cast<std::size_t>(iy * nx_ + ix);
                for (std::size_t i = start_[at_bucket]; i < start_[at_bucket + 1]; ++i) {
                    const int k = cells_[i];
                    if (k >= lo && k <= hi && b.holds(centre_[static_cast<std::size_t>(k)])) out.push_back(k);
                }
            }
        }
        std::sort(out.begin(), out.end());
    }

private:
    long index(float v, long n) const {
        const double i = std::floor(static_cast<double>(v) / size_);
        if (!(i > 0.0)) return 0;
        return i >= static_cast<double>(n - 1) ? n - 1 : static_cast<long>(i);
    }
    std::size_t bucket(Point p) const { return static_cast<std::size_t>(index(p.y, ny_) * nx_ + index(p.x, nx_)); }

    const std::vector<Point>& centre_;
    double size_ = 1.0;
    long nx_ = 1;
    long ny_ = 1;
    std::vector<std::size_t> start_;
    std::vector<int> cells_;
};

// The banks of the network and the cells' centres from the grid origin.
struct Network {
    Model& m;
    long elements;
    long cells;
    float cell_size;
    std::vector<Point> centre;  // by grid element, index 0 unused

    int left(long j) const { return bank(m.channel.CHAN_LEFT_BANK_CELL, j); }
    int right(long j) const { return bank(m.channel.CHAN_RIGHT_BANK_CELL, j); }
    bool has_banks(long j) const { return left(j) != 0 && right(j) != 0; }

private:
    // A bank number outside the grid counts as no bank (reported by the bank reader).
    int bank(const Table<int>& t, long j) const {
        if (j < 1 || j > elements) return 0;
        const int b = value_or_zero(t, j);
        return b >= 1 && b <= cells ? b : 0;
    }
};

// Where an element stands in its segment: p of n elements.
struct Place {
    long j;
    long p;
    long n;
    bool first() const { return p == 0; }
    bool last() const { return p == n - 1; }
};

bool banks_touch_across_a_side(const Model& m, int left, int right) {
    if (static_cast<std::size_t>(left) > m.grid.NEIGHBOR.rows()) return false;
    for (int d = DIR_NORTH; d <= DIR_WEST; ++d) {
        if (m.grid.NEIGHBOR(left, d) == right) return true;
    }
    return false;
}

bool takes_part(const Network& net, const Place& e) {
    const long j = e.j;
    if (!net.has_banks(j)) return false;
    if (!e.first() && !net.has_banks(j - 1)) return false;
    if (!e.last() && !net.has_banks(j + 1)) return false;
    if (e.first() && e.last()) {
        // A one-element segment borrows the polygon of the element before it;
        // the first element of the network has none and gets no polygon.
        if (j == 1 || !net.has_banks(j - 1)) return false;
    }
    return !banks_touch_across_a_side(net.m, net.left(j), net.right(j));
}

// The four polygon corners and the bank numbers bounding the scan.
struct Polygon {
    std::array<int, 4> corner{};
    std::vector<int> range_cells;
};

Polygon polygon_of(const Network& net, const Place& e) {
    const long j = e.j;
    if (e.last()) {
        const std::array<int, 4> c{net.left(j - 1), net.left(j), net.right(j), net.right(j - 1)};
        return {c, {c[0], c[1], c[2], c[3]}};
    }
    if (e.first()) {
        const std::array<int, 4> c{net.left(j), net.left(j + 1), net.right(j + 1), net.right(j)};
        return {c, {c[0], c[1], c[2], c[3]}};
    }
    const std::array<int, 4> c{net.left(j - 1), net.left(j + 1), net.right(j + 1), net.right(j - 1)};
    return {c, {net.left(j - 1), net.left(j), net.left(j + 1), net.right(j), net.right(j - 1), net.right(j + 1)}};
}

// The polygon on the bank centres, each vertex moved a quarter cell away from
// the centre along every axis on which it is not level with it.
Quad grown_quad(const Network& net, const Polygon& poly) {
    Quad q;
    for (std::size_t i = 0; i < q.size(); ++i) q[i] = net.centre[static_cast<std::size_t>(poly.corner[i])];
    const Box b = box_of(q);
    const float cx = 0.5f * (b.xmin + b.xmax);
    const float cy = 0.5f * (b.ymin + b.ymax);
    const float d = 0.25f * net.cell_size;
    for (Point& v : q) {
        if (v.y < cy) v.y -= d;
        if (v.y > cy) v.y += d;
        if (v.x < cx) v.x -= d;
        if (v.x > cx) v.x += d;
    }
    return q;
}

// Grid-element numbers to scan: the bank numbers' span, widened on large
// numberings, clipped to the grid.
std::pair<long, long> number_range(const Network& net, const Polygon& poly) {
    const auto [lo_it, hi_it] = std::minmax_element(poly.range_cells.begin(), poly.range_cells.end());
    long lo = *lo_it;
    long hi = *hi_it;
    if (hi > WIDE_NUMBERING && lo < hi - lo) {
        lo -= WIDENING;
        hi += WIDENING;
    }
    return {std::max(1L, lo), std::min(net.cells, hi)};
}

bool is_right_bank_near(const Network& net, long j, int k) {
    return k == net.right(j - 1) || k == net.right(j) || k == net.right(j + 1);
}

// A levee cell just claimed by element j: warned about unless one of its
// sides towards an interior cell is open (no levee there) or faces a right
// bank of the element or its neighbours.
void levee_warning(const Network& net, long j, int k) {
    const Model& m = net.m;
    if (m.control.LEVEE_SWITCH != 1) return;
    if (value_or_zero(m.channel.CHAN_ELEMENT_OF_CELL, k) >= 1 || is_right_bank_near(net, j, k) || net.left(j) <= 0) return;
    const int levee = value_or_zero(m.levee.LEVEE_OF_CELL, k);
    if (levee <= 0) return;
    const bool has_sides = static_cast<std::size_t>(levee) <= m.levee.LEVEE_SIDE.rows();
    if (static_cast<std::size_t>(k) <= m.grid.NEIGHBOR.rows()) {
        for (int d = 1; d <= DIRECTION_COUNT; ++d) {
            const int n = m.grid.NEIGHBOR(k, d);
            if (n == 0 || value_or_zero(m.channel.CHAN_INTERIOR_CELL, n) <= 0) continue;
            const bool side_open = !has_sides || m.levee.LEVEE_SIDE(levee, d) == 0;
            if (is_right_bank_near(net, j, n) || side_open) return;
        }
    }
    if (auto* f = net.m.files.file(CHANNEL_CHK_UNIT)) f->write(levee_warning_layout(), {records::Value(k)});
}

// Absolute single-precision centre of a grid element.
Point absolute_centre(const Model& m, int k) {
    return {static_cast<float>(m.grid.CELL_X(k)), static_cast<float>(m.grid.CELL_Y(k))};
}

void claim_cell(Network& net, const Place& e, int k) {
    ChannelState& ch = net.m.channel;
    const long j = e.j;
    const int left = net.left(j);
    if (ch.CHAN_INTERIOR_CELL(k) == 0) {
        ch.CHAN_INTERIOR_CELL(k) = left;
        ch.CHAN_LEFT_BANK_OF_CELL(k) = left;
        if (e.p == e.n - 2) attach_terminus_cell(ch, j + 1, k);
        levee_warning(net, j, k);
    }
    if (!e.first() || ch.CHAN_INTERIOR_CELL(k) <= 0 || k == left || k == net.right(j)) return;
    // Cells along the upstream bank line stay floodplain and feed the channel's upstream end.
    const double d = distance_to_line(absolute_centre(net.m, left), absolute_centre(net.m, net.right(j)),
                                      absolute_centre(net.m, k));
    if (d < 0.5 * static_cast<double>(net.cell_size)) {
        ch.CHAN_INTERIOR_CELL(k) = 0;
        attach_terminus_cell(ch, j, k);
    }
}

void element_interior(Network& net, const CellHash* hash, const Place& e, std::vector<int>& candidates) {
    if (!takes_part(net, e)) return;
    const Polygon poly = polygon_of(net, e);
    const Quad q = grown_quad(net, poly);
    const Box b = box_of(q);
    const auto [lo, hi] = number_range(net, poly);
    if (lo > hi) return;
    candidates.clear();
    if (hash != nullptr && hash->buckets_in(b) < static_cast<double>(hi - lo + 1)) {
        hash->query(b, lo, hi, candidates);
    } else {
        for (long k = lo; k <= hi; ++k) candidates.push_back(static_cast<int>(k));
    }
    const Table<int>& mark = net.m.channel.CHAN_INTERIOR_CELL;
    for (const int k : candidates) {
        if (mark(k) > 0 || !inside(q, net.centre[static_cast<std::size_t>(k)])) continue;
        claim_cell(net, e, k);
    }
}

// Bank cells are never interior: their marks (from any earlier step or the
// interior-node file) are cleared, and they name their element's left bank.
void clear_bank_cells(Model& m) {
    ChannelState& ch = m.channel;
    const long cells = m.grid.GRID_ELEMENT_COUNT;
    for (long e = 1; e <= ch.CHAN_ELEMENT_COUNT; ++e) {
        const int left = value_or_zero(ch.CHAN_LEFT_BANK_CELL, e);
        if (left <= 0 || left > cells) continue;
        ch.CHAN_INTERIOR_CELL(left) = 0;
        ch.CHAN_LEFT_BANK_OF_CELL(left) = left;
        const int right = value_or_zero(ch.CHAN_RIGHT_BANK_CELL, e);
        if (right < 1 || right > cells) continue;
        ch.CHAN_INTERIOR_CELL(right) = 0;
        ch.CHAN_LEFT_BANK_OF_CELL(right) = left;
    }
}

bool tables_ready(const Model& m) {
    const ChannelState& ch = m.channel;
    const auto cells = static_cast<std::size_t>(m.grid.GRID_ELEMENT_COUNT);
    return m.grid.GRID_ELEMENT_COUNT >= 1 && ch.CHAN_ELEMENT_COUNT >= 1 && m.grid.CELL_X.size() >= cells &&
           m.grid.CELL_Y.size() >= cells && ch.CHAN_INTERIOR_CELL.size() >= cells &&
           ch.CHAN_LEFT_BANK_OF_CELL.size() >= cells;
}

std::vector<Point> centres_from_origin(const Model& m) {
    const long cells = m.grid.GRID_ELEMENT_COUNT;
    const auto xs = m.grid.CELL_X.span().first(static_cast<std::size_t>(cells));
    const auto ys = m.grid.CELL_Y.span().first(static_cast<std::size_t>(cells));
    const float x0 = static_cast<float>(*std::min_element(xs.begin(), xs.end()));
    const float y0 = static_cast<float>(*std::min_element(ys.begin(), ys.end()));
    std::vector<Point> centre(static_cast<std::size_t>(cells) + 1);
    for (long k = 1; k <= cells; ++k) {
        centre[static_cast<std::size_t>(k)] = {static_cast<float>(m.grid.CELL_X(k) - static_cast<double>(x0)),
                                               static_cast<float>(m.grid.CELL_Y(k) - static_cast<double>(y0))};
    }
    return centre;
}

}  // namespace

void attach_terminus_cell(ChannelState& ch, long e, int cell) {
    if (!ch.CHAN_INTERIOR_COUNT.holds(e)) return;
    const long count = ch.CHAN_INTERIOR_COUNT(e) + 1;
    Table2<int>& list = ch.CHAN_INTERIOR_LIST;
    if (static_cast<std::size_t>(e) > list.rows() || static_cast<std::size_t>(count) > list.cols()) {
        const std::size_t rows = std::max(list.rows(), ch.CHAN_INTERIOR_COUNT.size());
        const std::size_t cols = std::max({TERMINUS_LIST_COLUMNS, 2 * list.cols(), static_cast<std::size_t>(count)});
        Table2<int> wider(rows, cols, 0);
        for (std::size_t r = 1; r <= list.rows(); ++r) {
            for (std::size_t c = 1; c <= list.cols(); ++c) {
                wider(static_cast<long>(r), static_cast<long>(c)) = list(static_cast<long>(r), static_cast<long>(c));
            }
        }
        list = std::move(wider);
    }
    list(e, count) = cell;
    ch.CHAN_INTERIOR_COUNT(e) = static_cast<int>(count);
}

void find_interior_cells(Model& m, InteriorSearch search) {
    ChannelState& ch = m.channel;
    if (!tables_ready(m)) return;
    const auto elements = static_cast<std::size_t>(ch.CHAN_ELEMENT_COUNT);
    if (ch.CHAN_INTERIOR_COUNT.size() != elements) ch.CHAN_INTERIOR_COUNT.assign(elements);
    Network net{m, ch.CHAN_ELEMENT_COUNT, m.grid.GRID_ELEMENT_COUNT, m.grid.CELL_SIZE, centres_from_origin(m)};
    std::unique_ptr<CellHash> hash;
    if (search == InteriorSearch::hashed) hash = std::make_unique<CellHash>(net.centre, net.cell_size);
    std::vector<int> candidates;
    long j = 0;
    for (long s = 1; s <= ch.ICHNSEG && s <= static_cast<long>(ch.CHAN_SEG_ELEMENT_COUNT.size()); ++s) {
        const long n = ch.CHAN_SEG_ELEMENT_COUNT(s);
        for (long p = 0; p < n && j < net.elements; ++p) {
            ++j;
            element_interior(net, hash.get(), Place{j, p, n}, candidates);
        }
    }
    clear_bank_cells(m);
}

}  // namespace rivula::channel
