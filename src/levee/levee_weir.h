// Flow over a standing levee side as a weir.
//
// An interface between cell c and its neighbour n whose side carries a levee
// with crest Z passes no ordinary floodplain flow while the levee stands:
// - both water surfaces at or below the crest: nothing;
// - one surface above it: free overflow from the higher cell, Q = C L h^1.5
//   with the element's current coefficient C and L the side's flow width;
// - both above it: a partly submerged weir, its coefficient from the upstream
//   head and a submergence factor from the ratio of the lower head over the
//   crest to the higher, unless both heads stay within the depth tolerance (no
//   flow) or both exceed the drowned head (the levee is drowned and the
//   interface carries ordinary flow, booked as overtopping of the side).
// The discharge that may cross the crest in a step is limited to the head
// volume of the higher cell.
#pragma once

namespace rivula::levee {

// Weir coefficient for an upstream head h over the crest: interpolated in the
// head table (0 .. 2.0) below `table_head`, 3 + (h - table_head) / 10 up to
// `drowned_head`, 3.09 above; at most 3.21; metric x 0.552.
double weir_coefficient(double h, float table_head, float drowned_head, bool metric);

// Submergence factor of a partly submerged levee weir for the ratio r of the
// lower head to the higher: 1 below 0.8, the table up to 0.99, the 0.99 row
// above it; for a levee on the neighbour's side 0.5 above 0.94.
double submergence_factor(double r, bool levee_on_neighbour_side);

// The submergence table factor for ratio r over all its rows (0 .. 1.0): the
// factor of prescribed breach flow.
double submergence_table_factor(double r);

struct WeirInput {
    double Hc = 0.0, Hn = 0.0;      // water surfaces of cell and neighbour (depth + ground)
    float wse_c = 0.0f, wse_n = 0.0f;  // OVR_WSE of the last accepted step (direction of a submerged weir)
    float Z = 0.0f;                 // crest elevation
    double L = 0.0;                 // crest length (flow width of the levee side)
    double C = 3.09;                // the element's current weir coefficient (free overflow)
    double area_c = 0.0, area_n = 0.0;  // surface areas
    double full_area = 0.0;         // CELL_SIZE^2: blocked cells count with it when they take rain
    bool blocked_rain = false;      // BLOCKED_CELL_RAIN_SWITCH 1
    bool on_neighbour_side = false; // the levee is on the neighbour's side of the interface
    float depth_tol = 0.1f;         // LEVEE_DEPTH_TOL
    float table_head = 1.0f;        // LEVEE_WEIR_TABLE_HEAD
    float drowned_head = 3.0f;      // LEVEE_DROWNED_HEAD
    bool metric = false;
};

struct WeirResult {
    int no_flow = 0;             // 1: the floodplain computes nothing for the interface
    int submerged = 0;           // 1: drowned levee, ordinary interface flow
    double overtop_q = 0.0;      // discharge over the crest, positive into the levee element
    double V = 0.0;              // interface velocity, positive from cell to neighbour
    double head_volume = 0.0;    // water that may cross the crest in one step
    bool coef_set = false;       // a partly submerged weir computed a new coefficient
    double coef = 0.0;
};

WeirResult levee_weir(const WeirInput& in);

// The overtopping discharge of a step limited to the head volume (sign kept).
double limited_overtopping(double q, double head_volume, double dt);

}  // namespace rivula::levee
