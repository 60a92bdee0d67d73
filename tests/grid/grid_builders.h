// Small grids built in code for the grid tests.
#pragma once

#include <vector>

namespace rivula::testing {

struct Centres {
    std::vector<double> x;
    std::vector<double> y;
    void add(double cx, double cy) {
        x.push_back(cx);
        y.push_back(cy);
    }
    int count() const { return static_cast<int>(x.size()); }
};

// A full rectangle of cols x rows cells of side w, numbered row by row from the
// south-west corner (x0, y0).
inline Centres rectangle(int cols, int rows, double w, double x0 = 0.0, double y0 = 0.0) {
    Centres c;
    for (int r = 0; r < rows; ++r)
        for (int k = 0; k < cols; ++k) c.add(x0 + k * w, y0 + r * w);
    return c;
}

}  // namespace rivula::testing
