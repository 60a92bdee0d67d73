// The pipe network as read from "swmm.INP": 1-based node and link tables, each
// entry with its kind and an index into the table of that kind.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

namespace rivula::stormdrain {

struct Options {
    bool metric = false;             // lengths in metres in the input (converted to feet)
    double flow_factor = 1.0;        // input flow unit to cfs
    bool offsets_as_elevation = false;
    double min_surface_area = 12.566;  // ft2
    double routing_step = 30.0;        // s
    double head_tolerance = 0.005;     // ft
    int max_trials = 8;
    bool allow_ponding = false;
    double start_day = 0.0;            // days since 1900-01-01 of START_DATE + START_TIME
    bool has_start_date = false;
};

// A piecewise-linear table of (x, y) rows, ascending in x.
struct Table {
    std::string name;
    std::vector<double> x, y;
    double at(double v) const;  // held at the ends
};

enum class NodeKind { junction, storage, outfall };
enum class OutfallRule { free, normal, fixed, series };

struct Node {
    std::string name;
    NodeKind kind = NodeKind::junction;
    int index = 0;  // 1-based index into the table of its kind
    double invert = 0.0;
    double max_depth = 0.0;
    double init_depth = 0.0;
    double surcharge_depth = 0.0;
    double ponded_area = 0.0;
    int line = 0;
};

struct Storage {
    int node = 0;
    bool tabular = false;
    int curve = 0;  // 1-based into Network::curves
    double a = 0.0, b = 0.0, c = 0.0;  // area = a d^b + c
};

struct Outfall {
    int node = 0;
    OutfallRule rule = OutfallRule::free;
    double stage = 0.0;
    int series = 0;
    bool flap = false;
};

enum class Shape { circular, rect_closed, rect_open, trapezoidal, triangular };

struct XSection {
    Shape shape = Shape::circular;
    double depth = 0.0;        // full depth
    double width = 0.0;        // bottom width (rect, trapezoid) or top width (triangle)
    double left = 0.0, right = 0.0;  // side slopes, horizontal per vertical (trapezoid)
    int barrels = 1;
    bool set = false;
    double depth_23 = 0.0;  // depth^(2/3), scales the section factor of the circle table
};

struct Link {
    std::string name;
    int from = 0, to = 0;  // 1-based node numbers
    double length = 0.0;
    double roughness = 0.0;
    double in_offset = 0.0, out_offset = 0.0;  // as read
    double init_flow = 0.0;
    XSection xs;
    double k_entry = 0.0, k_exit = 0.0, k_avg = 0.0;
    bool flap = false;
    int line = 0;
};

struct Inflow {
    int node = 0;
    int series = 0;  // 0: baseline only
    double scale = 1.0;
    double baseline = 0.0;  // cfs
};

struct Network {
    Options options;
    std::vector<Node> nodes;        // nodes[0] unused: 1-based
    std::vector<Link> links;        // links[0] unused
    std::vector<Storage> storages;  // [0] unused
    std::vector<Outfall> outfalls;  // [0] unused
    std::vector<Table> curves;      // [0] unused
    std::vector<Table> series;      // [0] unused, x in hours from the start
    std::vector<Inflow> inflows;
    int junction_count = 0;
    int feature_code = 0;
    std::vector<std::string> notes;  // lines for "swmm.RPT"
    std::unordered_map<std::string, int> node_by_name;  // upper-case name
    std::unordered_map<std::string, int> link_by_name;

    Network();
    int node_count() const { return static_cast<int>(nodes.size()) - 1; }
    int link_count() const { return static_cast<int>(links.size()) - 1; }
    // End inverts of a link (elevations) after the offset convention.
    double from_invert(const Link& l) const;
    double to_invert(const Link& l) const;
};

}  // namespace rivula::stormdrain
