// The sediment and mudflow file "SED.DAT": what the record pass collects for
// the size-fraction set-up that follows it. Shared by sed_file.cpp (the
// records) and sed_fractions.cpp (size groups, cells, channel elements and
// supply records).
#pragma once

#include <array>
#include <vector>

#include "input/sections.h"

namespace rivula::input {

// Default depth of a cell's sediment layer (also for a size group whose own depth is below 0.01).
inline constexpr float LAYER_DEPTH_ENGLISH = 10.0f;  // ft
inline constexpr float LAYER_DEPTH_METRIC = 3.0f;    // m

inline constexpr int SED_MAX_ROWS = 20;      // P rows of a group, N rows of a supply record
inline constexpr std::string_view SED_FILE = "SED.DAT";
inline constexpr std::string_view SED_CODE = "6000";

// Size rows (P rows of a group or N rows of a supply record), as read.
struct SedRows {
    long line = 0;             // line of the Z or S record
    std::vector<float> size;   // mm
    std::vector<float> finer;  // cumulative fraction finer
};

// A G record: the size group of one grid element, checked once the groups are known.
struct SedCellGroup {
    long line = 0;
    int cell = 0;
    int group = 0;
};

struct SedReading {
    std::vector<SedRows> groups;     // Z records with their P rows
    std::vector<int> group_equation;
    std::vector<float> group_depth;
    std::vector<float> group_coef;
    std::vector<SedRows> supplies;   // S records with their N rows
    std::vector<SedCellGroup> cell_groups;
};

// Fractions formed from size rows: the bounded form (first size below
// 0.064 mm, one fraction between two rows) or the upper-bound form (one
// fraction below each row), the last share closing the sum to 1.
struct SedFractions {
    int count = 0;
    std::array<float, SED_MAX_ROWS> share{};
    std::array<float, SED_MAX_ROWS> diameter{};  // mm
    bool bounded = false;
};
SedFractions form_fractions(const std::vector<float>& size, const std::vector<float>& finer);

// The size-fraction set-up after the records: the "SEDTRAN.OUT" heading, the
// groups, every cell, channel element and supply record.
Flow setup_size_fractions(Model& m, const SedReading& r);

}  // namespace rivula::input
