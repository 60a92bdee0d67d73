// Natural cross sections: surveyed sections of "XSEC.DAT" named by the N
// element records of "CHAN.DAT". XSECINIT reads the file once; XSECREAD
// analyses the section of one natural element (thalweg, tops of bank,
// bank-full depth and width) and XAREAREG builds the element's depth table;
// XSECALC gives the flow area, wetted perimeter and top width of a natural
// element at a depth, by integration over the section's points while the
// channel set-up runs and from the depth table afterwards.
#pragma once

#include "common/check_file.h"

namespace rivula {
struct Model;
struct ChannelState;
}

namespace rivula::channel {

inline constexpr int XSEC_DAT_UNIT = 2105;      // "XSEC.DAT"
inline constexpr int XSECAREA_UNIT = 2104;      // "XSECAREA.OUT"
inline constexpr int XSEC_MAX_LEVELS = 50;      // most levels of a depth table built by the set-up

// Geometry of a natural element at a depth.
struct SectionGeometry {
    double area = 0.0;   // flow area, ft2 or m2
    double wp = 0.0;     // wetted perimeter, ft or m
    double tw = 0.0;     // top width, ft or m
};

// Opens the natural sections at the first N record: "XSECAREA.OUT" with its
// header, the depth tables of the elements, and XSECINIT. Returns
// end_of_program when "XSEC.DAT" cannot be read.
Flow start_natural_sections(Model& m);

// Reads "XSEC.DAT" into the section tables.
Flow XSECINIT(Model& m);

// Analyses section `section` for natural element `element` in grid element
// `grid`: bank-full depth, bank elevations, width, depth table and bank-full
// area and perimeter, and the element's line of "XSECAREA.OUT".
Flow XSECREAD(Model& m, int section, int element, int grid);

// Builds the depth table of `element` from the points left..right of
// `section`, thalweg z0 and the higher top of bank `top`.
Flow XAREAREG(Model& m, int section, int left, int right, float z0, float top, int element);

// Flow area, wetted perimeter and top width of natural element `element` at
// `depth` (mode 0: integration over the points, 1: the depth table; other
// modes, and elements without a table in mode 1, give zeros).
SectionGeometry XSECALC(const ChannelState& ch, int element, double depth, int mode);

}  // namespace rivula::channel
