// The findings of the overlap checker (DEBUG): for each kind, the code family
// of its debug record, its "ERROR.CHK" text and its debug-log text, as the
// check-file readers and the grid-editing tool expect them (typos included).
// The letters name the checker's blocks (overlap_checker.cpp).
#pragma once

#include <string_view>

namespace rivula::overlap {

// The three members have the same type and each row fills them by position, so swapping two texts
// would still compile. Keep the order code, report, log. The views point at string literals, which
// live as long as the program, so a row can be copied freely without copying its text.
struct Row {
    // The family does not follow the block letters one to one. Family 3000 serves bank and street
    // rows alike, and family 2000 holds the structure rows together with I5 and the two O9 rows.
    // Code that filters by family therefore gets findings from several blocks.
    std::string_view code;    // code family of the debug record
    // A text that goes to the check file opens with a blank and ends in a colon and a blank, so a
    // value can follow it directly. Keep both ends when adding a row.
    std::string_view report;  // "ERROR.CHK" text; empty: the debug log only
    // This text is often the finer of the two, since several rows share one report text and differ
    // only here. It has no leading blank, and only C2, D2 and E2 end it with a colon.
    std::string_view log;     // debug-log text
};

// Floodplain inflow nodes.
inline constexpr Row A1{"800", " THERE ARE TWO INFLOW CONDITIONS IMPOSED AT THE SAME CELL: ",
                        "There are two inflow conditions imposed at the same cell"};
// Full and partial blocking have separate rows with separate report texts here. The limit between
// them is the free share given by arf_full_tol: a cell at or below it counts as completely
// blocked.
inline constexpr Row A2{"800", " THE FOLLOWING CELL HAS AN INFLOW AND A FULL ARF: ", "This grid cell has an INFLOW and a full ARF"};
inline constexpr Row A3{"800", " THE FOLLOWING CELL HAS AN INFLOW AND A PARTIAL ARF: ",
                        "This grid cell has an INFLOW and a partial ARF"};
inline constexpr Row A4{"800", " THE FOLLOWING CELL HAS AN INFLOW AND A HS: ", "The following cell has an INFLOW and a HS"};
// The report text is the same as in A5_RIGHT, so "ERROR.CHK" does not tell which bank is meant;
// only the log text does. A change to the report wording has to be made in both rows.
inline constexpr Row A5_LEFT{"800", " THE FOLLOWING CELL HAS AN INFLOW FP ON A CHANNEL LB OR RB ELEMENT: ",
                             "The following cell has an INFLOW FP on a channel left bank element"};
inline constexpr Row A5_RIGHT{"800", " THE FOLLOWING CELL HAS AN INFLOW FP ON A CHANNEL LB OR RB ELEMENT: ",
                              "The following cell has an INFLOW FP on a channel right bank element"};
// B3 has the same report text, and its log text differs from this one only in writing INFLOW in
// capitals. A1 and B1 form the same kind of pair. A comparison that ignores case can no longer
// tell floodplain from channel inflow.
inline constexpr Row A6{"800", " THE FOLLOWING CELL HAS A INFLOW ON A LEVEE ELEMENT: ",
                        "There are inflow conditions imposed on a levee element"};
// This finding stays in the inflow family 800, while outflow and stage-time conditions on a
// multiple-channel element carry 8000 (the K rows). A search for such conflicts by family needs
// both codes.
inline constexpr Row A7{"800", " THIS GRID CELL HAS AN INFLOW ON A MULTIPLE CH ELEMENT: ",
                        "This grid cell has an INFLOW on a multiple CH element"};
// Channel inflow nodes.
inline constexpr Row B1{"800", " THERE ARE TWO INFLOW CONDITIONS IMPOSED AT THE SAME CELL: ",
                        "There are two INFLOW conditions imposed at the same cell"};
// The rows for channel inflow, channel outflow (C2) and stage-time nodes (E2) name the right bank
// only, whereas the floodplain rows A5 and D2 deal with both banks.
inline constexpr Row B2{"800", " THE FOLLOWING CELL HAS AN INFLOW CH ON A CHANNEL RIGTH BANK ELEMENT: ",
                        "The following cell has an INFLOW CH on a channel right bank element"};
inline constexpr Row B3{"800", " THE FOLLOWING CELL HAS A INFLOW ON A LEVEE ELEMENT: ",
                        "There are INFLOW conditions imposed on a levee element"};
// Channel and floodplain outflow nodes, stage-time nodes.
inline constexpr Row TWO_OUTFLOWS{"800", " THERE ARE TWO OUTFLOW CONDITIONS IMPOSED AT THE SAME CELL: ",
                                  "There are two OUTFLOW conditions imposed at the same cell"};
inline constexpr Row C2{"800", " THE FOLLOWING CELL HAS A CHANNEL OUTFLOW ON A CHANNEL RIGTH BANK ELEMENT: ",
                        "The following cell has a channel OUTFLOW on a channel right bank element:"};
// E3 uses this same report text for stage-time nodes, so only the log text separates a plain
// outflow from a stage-time outflow on a levee.
inline constexpr Row OUTFLOW_ON_LEVEE{"800", " THE FOLLOWING CELL HAS AN OUTFLOW ON A LEVEE ELEMENT: ",
                                      "There are an OUTFLOW conditions imposed on a levee element"};
// One row covers both banks here, unlike the inflow rows A5_LEFT and A5_RIGHT, so neither output
// names the side.
inline constexpr Row D2{"800", " THE FOLLOWING CELL HAS AN OUTFLOW (FP) ON A CHANNEL LEFT BANK OR RIGTH BANK ELEMENT: ",
                        "The following cell has an OUTFLOW (FP) on a channel left bank or right bank element:"};
inline constexpr Row E1{"800", " THERE ARE TWO STAGE TIME RELATIONSHIP IMPOSED AT THE SAME CELL: ",
                        "There are two stage time relationships imposed at the same cell"};
inline constexpr Row E2{"800", " THE FOLLOWING CELL HAS STAGE TIME RELATIONSHIP ON A CHANNEL RIGTH BANK ELEMENT: ",
                        "The following cell has stage time relationship on a channel right bank element:"};
inline constexpr Row E3{"800", " THE FOLLOWING CELL HAS AN OUTFLOW ON A LEVEE ELEMENT: ",
                        "There is a stage time OUTFLOW condition imposed on a levee element"};
// F1 and F2 print the same line in "ERROR.CHK". The log text of F2 names the floodplain outflow,
// while that of F1 speaks of an OUTFLOW cell in general.
inline constexpr Row F1{"800", " THERE ARE AN OUTFLOW AND A STAGE TIME RELATIONSHIP AT THE SAME CELL: ",
                        "There is a stage time relationship imposed on an OUTFLOW cell"};
inline constexpr Row F2{"800", " THERE ARE AN OUTFLOW AND A STAGE TIME RELATIONSHIP AT THE SAME CELL: ",
                        "There are a floodplain OUTFLOW and a stage time relationship at the same cell"};
// The wording does not say whether the outflow belongs to the channel or the floodplain, and the
// same holds for the partial ARF and WRF rows that follow.
inline constexpr Row OUTFLOW_FULL{"800", " THE FOLLOWING CELL HAS AN OUTFLOW AND A FULL ARF: ",
                                  "This grid cell has an OUTFLOW and a full ARF"};
inline constexpr Row OUTFLOW_PARTIAL{"800", " THE FOLLOWING CELL HAS AN OUTFLOW AND A PARTIAL ARF: ",
                                     "This grid cell has an OUTFLOW and a partial ARF"};
inline constexpr Row OUTFLOW_WRF{"800", " THE FOLLOWING CELL HAS AN OUTFLOW AND A WRF: ",
                                 "There is an OUTFLOW and a WRF on the same grid"};
inline constexpr Row G3_FULL{"800", " THIS GRID CELL HAS A STAGE TIME RELATIONSHIP AND A FULL ARF: ",
                             "This grid cell has a stage time relationship and a full ARF"};
inline constexpr Row G3_PARTIAL{"800", " THIS GRID CELL HAS A STAGE TIME RELATIONSHIP AND A PARTIAL ARF: ",
                                "This grid cell has a stage time relationship and a partial ARF"};
// Hydraulic structures.
inline constexpr Row HS_FULL{"2000", " THE FOLLOWING CELL HAS A FULL ARF AND A HS: ", "This grid cell has a HS and a full ARF"};
inline constexpr Row HS_PARTIAL{"2000", " THE FOLLOWING CELL HAS A PARTIAL ARF AND A HS: ",
                                "This grid cell has a HS and a partial ARF"};
// The compiler joins the two adjacent literals into one text. The two blanks at the end of the
// first piece keep the sentences apart and must stay. The finding is about the two ends of one
// structure, its inlet and outlet inverts, and not about two entries sharing a cell.
inline constexpr Row H5{"2000", "",
                        "Hydraulic structure has an adverse bed slope.  Outlet invert is higher than the inlet invert.  "
                        "Please check to ensure this is correct"};
// Channel banks.
inline constexpr Row BANK_FULL{"3000", "", "The following cell has a full ARF on a channel left or right bank element"};
inline constexpr Row BANK_PARTIAL{"3000", " THE FOLLOWING CELL HAS A PARTIAL ARF ON A CHANNEL LEFT OR RIGHT BANK ELEMENT: ",
                                  "The following cell has a partial ARF on a channel left or right bank element"};
// This row carries the structure family 2000, although the other bank rows around it use 3000.
inline constexpr Row I5{"2000", " THE FOLLOWING CELL HAS A HS ON A CHANNEL LEFT OR RIGHT BANK ELEMENT: ",
                        "This grid cell has a HS on a channel RB element"};
// Levees.
inline constexpr Row J1{"7000", " THERE ARE A LEVEE ELEMENT ON A COMPLETE BLOCKED ELEMENT: ",
                        "There is a levee element on a complete blocked element"};
inline constexpr Row J2{"7000", " THERE ARE A LEVEE ELEMENT ON A PARTIAL BLOCKED ELEMENT: ",
                        "There is a levee element on a partial blocked element"};
inline constexpr Row J3{"7000", " THERE ARE A LEVEE ELEMENT WITH A WRF: ", "There is a levee element with a wrf"};
inline constexpr Row J4{"7000", " THIS GRID CELL HAS A HS ON A LEVEE ELEMENT: ", "This grid cell has a HS on a levee element"};
inline constexpr Row J5{"7000", "", "This grid cell has two levees"};
// Multiple channels.
inline constexpr Row K_CHANNEL_OUTFLOW{"8000", " THIS GRID CELL HAS A CHANNEL OUTFLOW ON A MULTIPLE CH ELEMENT: ",
                                       "This grid cell has a channel OUTFLOW on a multiple CH element"};
inline constexpr Row K_OUTFLOW{"8000", " THIS GRID CELL HAS AN OUTFLOW ON A MULTIPLE CH ELEMENT: ",
                               "This grid cell has an OUTFLOW on a multiple CH element"};
inline constexpr Row K_STAGE{"8000", " THIS GRID CELL HAS A STAGE TIME RELATIONSHIP ON A MULTIPLE CH ELEMENT: ",
                             "This grid cell has a stage time relationship on a multiple CH element"};
// A single row stands for full ARF, partial ARF and WRF, so neither text tells which of the three
// was met. The O5 rows do keep them apart in the log.
inline constexpr Row K2{"8000", " THIS GRID CELL HAS AN FULL/PARTIAL ARF OR WRF ON A MULTIPLE CH ELEMENT: ",
                        "This grid cell has a full/partial ARF or WRF on a multiple CH element"};
// From here on many report texts are in mixed case, so a reader that matches them exactly must not
// assume capitals throughout.
inline constexpr Row K4{"8000", " Channel LB RB on a Multiple Channel element: ", "Channel LB RB on a Multiple Channel element"};
inline constexpr Row K5{"8000", " LEVEE on a Multiple Channel element: ", "Levee on a Multiple Channel element"};
inline constexpr Row K_TWO_RECORDS{"8000", " MULTIPLE CHANNEL ELEMENT ON A MULTIPLE CHANNEL ELEMENT: ",
                                   "Multiple Channel Element on a Multiple Channel Element"};
// Storm-drain inlets and outfalls.
inline constexpr Row L1_FULL{"4000", " Partial/Full ARF on an inlet element: ", "Inlet on a full ARF element"};
// The report text names both degrees of blocking and is the same as in L1_FULL; the degree appears
// only in the log text.
inline constexpr Row L1_PARTIAL{"4000", " Partial/Full ARF on an inlet element: ", "Inlet on a partial ARF element"};
inline constexpr Row L2_FULL{"4000", "", "Outfall on a full ARF element"};
inline constexpr Row L2_PARTIAL{"4000", "", "Outfall on a partial ARF element"};
// The report text covers inlets and outfalls together, and the log text says which one was found.
// The L7, L8 and O9 pairs work the same way.
inline constexpr Row L3_OUTFALL{"4000", " Levee on an INLET/OUTFALL element: ", "Outfall on a levee element"};
inline constexpr Row L3_INLET{"4000", " Levee on an INLET/OUTFALL element: ", "Inlet on a levee element"};
inline constexpr Row L4{"4000", " DUPLICATE INLET ON SWMMRIVULA.DAT: ", "Duplicate inlet on SWMMRIVULA.DAT"};
inline constexpr Row L5{"4000", " INLET ON AN OUTFALL element: ", "Inlet on an outfall"};
inline constexpr Row L6{"4000", " OUTFALL ON AN OUTFALL element: ", "Outfall on an outfall"};
inline constexpr Row L7_INLET{"4000", " Channel RB on a INLET/OUTFALL element: ", "Channel RB on a INLET element"};
inline constexpr Row L7_OUTFALL{"4000", " Channel RB on a INLET/OUTFALL element: ", "Channel RB ON AN OUTFALL element"};
inline constexpr Row L8_INLET{"4000", " Multiple Channel on a INLET/OUTFALL element: ", "Multiple Channel on a INLET element"};
inline constexpr Row L8_OUTFALL{"4000", " Multiple Channel on a INLET/OUTFALL element: ",
                                "Multiple Channel on an OUTFALL element"};
// Streets.
inline constexpr Row M1{"3000", " STREET ON AN OUTFALL element: ", "Street on an outfall element"};
// The M2 rows follow the pattern of L1, with one shared report text and the degree of blocking in
// the log text only.
inline constexpr Row M2_FULL{"3000", " FULL/PARTIAL ARF ON A 1D STREET: ", "Full ARF on a 1D street"};
inline constexpr Row M2_PARTIAL{"3000", " FULL/PARTIAL ARF ON A 1D STREET: ", "Partial ARF on a 1D street"};
inline constexpr Row M3{"3000", " HS ON A 1D STREET: ", "HS on a 1D street"};
inline constexpr Row M4_CHANNEL{"3000", " MULTIPLE CHANNEL ON A 1D STREET: ", "Multiple channel on a 1D street"};
inline constexpr Row M4_GUTTER{"3000", " GUTTER ON A 1D STREET: ", "Gutter on a 1D street"};
// Channel extensions and channel interior cells.
inline constexpr Row N_EXTENSION{"1000", "", "Channel extension for grid element extends into another channel element"};
inline constexpr Row O1_FP{"1000", " Inflow on a CH interior element: ", "Inflow FP on a CH interior element"};
inline constexpr Row O1_CH{"1000", " Inflow on a CH interior element: ", "Inflow CH on a CH interior element"};
// O2, O3 and O4 share one report text. Their log texts separate channel outflow, floodplain
// outflow and stage-time nodes, in that order.
inline constexpr Row O2{"1000", " Outflow on a CH interior element: ", "Outflow CH on a CH interior element"};
inline constexpr Row O3{"1000", " Outflow on a CH interior element: ", "Outflow FP on a CH interior element"};
inline constexpr Row O4{"1000", " Outflow on a CH interior element: ", "Stage Time Relationship on a CH interior element"};
// Three rows share this report text and separate full ARF, partial ARF and WRF in the log.
inline constexpr Row O5_FULL{"1000", " Full/Partial ARF or WRF on a CH interior element: ", "Full ARF on a CH interior element"};
inline constexpr Row O5_PARTIAL{"1000", " Full/Partial ARF or WRF on a CH interior element: ",
                                "Partial ARF on a CH interior element"};
inline constexpr Row O5_WRF{"1000", " Full/Partial ARF or WRF on a CH interior element: ", "WRF on a CH interior element"};
inline constexpr Row O6{"1000", " HS on a CH interior element: ", "HS on a CH interior element"};
inline constexpr Row O7{"1000", " Levee on a CH interior element: ", "Levee on a CH interior element"};
// Both texts have two blanks after the word channel. Reducing them to one would change what an
// exact comparison sees.
inline constexpr Row O8{"1000", " MULTIPLE CHANNEL  on a CHANNEL INTERIOR ELEMENT: ",
                        "Multiple channel  on a channel interior element"};
// The O9 rows carry family 2000, while the other channel-interior rows carry 1000.
inline constexpr Row O9_INLET{"2000", " Inlet/Outfall on a CH interior element: ", "Inlet on a CH interior element"};
inline constexpr Row O9_OUTFALL{"2000", " Inlet/Outfall on a CH interior element: ", "Outfall on a CH interior element"};

}  // namespace rivula::overlap
