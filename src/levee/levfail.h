// Prescribed levee failure: when and how a levee side with failure data
// fails, and how its breach grows.
//
// A side fails when the water on one side stands above its failure elevation
// and deeper than on the other side, at once or after the prescribed duration.
// A failed side collapses at once to its base (vertical rate 0 or less) or its
// breach bottom falls at the vertical rate to the base, where the hydrostatic
// force across the side is stored; the breach then widens at the horizontal
// rate scaled by the ratio of the present force to that force, while water
// passes it at 3 ft/s (1 m/s) or more. A breach wider than the levee length it
// covers is carried along the levee, one side per end and step, and its
// discharge is shared among its sides by their breach flow widths.
//
// A breach is known by the grid element where it started (LEVEE_FAIL_GRID of
// its elements): the sides of one breach share its discharge, its stop of
// widening and its water surfaces; separate breaches do not touch each other.
#pragma once

namespace rivula {
struct Model;
}

namespace rivula::levee {

// The failure test, collapse, lowering and widening of every prescribed side,
// then the breach flow widths (after each accepted step, main thread).
void LEVFAIL(Model& m);

// Carries the breach of failed side (b, a) along the levee when it is wider
// than the levee length it covers, and shares its discharge among its sides.
void LEVEXTENDFAIL(Model& m, int b, int a);

// Chains the levee elements of each breach (by LEVEE_FAIL_GRID) for the breach
// flow of one step; LEVEXTENDFAIL keeps the chains as it carries breaches on.
// Without them (BREACH_MEMBERS_CHAINED 0) LEVEXTENDFAIL forms its own.
void chain_breach_members(Model& m);

// Hydrostatic force per unit width across a side with water surfaces WL (levee
// cell) and WN (neighbour) over a breach bottom E, centre distance dist and
// unit weight gamma; `unchanged` when the two surfaces are equal.
double breach_force(double WL, double WN, double E, double dist, double gamma, double unchanged);

// Marks side (l, d) failed and enters it in the failed-side list.
void mark_side_failed(Model& m, int l, int d);

}  // namespace rivula::levee
