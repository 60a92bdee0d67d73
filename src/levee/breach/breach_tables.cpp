/*
 * Builds the per-side parameter tables of the breach model, indexed from 1 by levee element and
 * direction. The set-up copies grid elements, ground and crests; the allocation then resets the
 * other tables and turns the crests of sides that can fail into feet, which the later steps rely
 * on. Sides are completed from global or location records, and both routes end in the same
 * surface-layer and material rules. Fragility curves go last, because completing a side writes the
 * failure levels they replace.
 */
#include "levee/breach/breach_tables.h"

#include <algorithm>
#include <cmath>

#include "common/directions.h"
#include "model/model.h"

namespace rivula::levee::breach {

namespace {

constexpr float SIDE_WIDTH_FACTOR = 0.41421f;  // one side of an octagon inscribed in the cell
constexpr float SMALL = 0.01f;
constexpr float TINY = 0.001f;
constexpr double RIGHT_ANGLE = 1.5707903;
constexpr double HALF_TURN = 3.1416;
constexpr float CORE_SLOPE_MIN = 0.01f;
constexpr float FLAT_SLOPE = 4.0f;

float length_ft(float v, bool metric) { return metric ? v * SI_LENGTH : v; }

// The tables of one levee element by eight directions, with a starting value.
template <class T>
void sides(Table2<T>& t, std::size_t n, const T& v = T()) { t.assign(n, DIRECTION_COUNT, v); }

// The upper limit is applied last, so it wins if the limits cross, as when prepare_shell gets an
// n_max below 0.045.
float clamp_n(float n, float lo, float hi) { return std::min(std::max(n, lo), hi); }

// Ground levels stay in project units, unlike the crest copies, so they are converted at each read
// here. The element needs a grid number of at least 1.
double ground_ft(const Model& m, int l) {
    const auto& b = m.levee.breach;
    const double g = b.LEVEE_GROUND_ELEV(b.BREACH_LEVEE_GRID(l));
    return m.units.UNITS_SWITCH != 0 ? g * static_cast<double>(SI_LENGTH) : g;
}

}  // namespace

// Must run before convert_material, since the cohesion floor of 1 is meant in the record's own
// units, and before prepare_core, which copies shell values.
void prepare_shell(Material& s, float n_max) {
    if (s.gradation < TINY) s.gradation = 10.0f;
    if (s.friction < TINY) s.friction = 1.0f;
    s.manning_n = clamp_n(s.manning_n, 0.045f, n_max);
    s.cohesion = std::max(s.cohesion, 1.0f);
}

// Both records must still be in the same units, because missing core values are copied from the
// shell unchanged. Gradation is the exception: it gets the fixed default 10, not the shell's
// value.
void prepare_core(Material& k, const Material& s) {
    if (k.gradation < TINY) k.gradation = 10.0f;
    if (k.d50 < TINY) k.d50 = s.d50;
    if (k.porosity < TINY) k.porosity = s.porosity;
    if (k.unit_weight < TINY) k.unit_weight = s.unit_weight;
    if (k.friction < TINY) k.friction = s.friction;
    if (k.cohesion < TINY) k.cohesion = s.cohesion;
    k.manning_n = clamp_n(k.manning_n, 0.03f, 0.5f);
}

// Divides in place, so it may run only once per record: 15709 N/m3 becomes 100 lb/ft3.
void convert_material(Material& v) {
    v.unit_weight /= SI_UNIT_WEIGHT;
    v.cohesion /= SI_STRESS;
}

bool has_core(float core_slope) { return core_slope > CORE_SLOPE_MIN; }

// With a crest at 110 ft, a value of 4 gives elevation 106, while 105 is returned unchanged.
double failure_elevation_ft(double v, double crest, bool metric) {
    return v >= elevation_limit_ft(metric) ? v : crest - v;
}

double elevation_limit_ft(bool metric) {
    // 3 m converted as the levels are, so that a level of 3 m read is an elevation
    return metric ? static_cast<double>(3.0f * SI_LENGTH) : 10.0;
}

float core_fraction(float zu, float zd, float zc, double crest, double ground, double pipe, float previous) {
    const double au = std::atan(1.0 / zu);
    const double ad = std::atan(1.0 / zd);
    const double h = crest - ground;
    const double len = (zu - zc) * h * std::sin(au) / std::sin(HALF_TURN - ad - au);
    const double root = static_cast<double>(zd) * zd * (pipe - ground) + 1.0;
    if (root < 0.0) return 0.0f;  // no real section: no core share
    const double s = std::sqrt(root);
    const double d1 = crest - pipe;
    const double d2 = h - len * std::sin(ad);
    // Starting from x = s makes the share 0 when the pipe lies deeper than d2. At a shallower pipe
    // x shrinks with d1, and a pipe at crest level gives x = 0 and a share of 1.
    double x = s;
    if (d1 <= d2) x = len * d1 / d2;
    // A vanishing s cannot be divided by, so the caller's previous fraction stands in for the
    // result.
    const double f = std::abs(s) > 0.0001 ? (s - x) / s : static_cast<double>(previous);
    return static_cast<float>(std::clamp(f, 0.0, 1.0));
}

void set_material(BreachState& b, int l, int d, float f, const Material& k, const Material& s) {
    if (f < 0.0f) {
        b.BREACH_D50(l, d) = s.d50;
        b.BREACH_POROSITY(l, d) = s.porosity;
        b.BREACH_UNIT_WEIGHT(l, d) = s.unit_weight;
        b.BREACH_FRICTION_ANGLE(l, d) = s.friction;
        b.BREACH_COHESION(l, d) = s.cohesion;
        b.BREACH_GRADATION_ROOT(l, d) = std::pow(s.gradation, 0.2f);
        return;
    }
    const auto mix = [f](float core, float shell) { return f * core + (1.0f - f) * shell; };
    b.BREACH_D50(l, d) = mix(k.d50, s.d50);
    b.BREACH_POROSITY(l, d) = mix(k.porosity, s.porosity);
    b.BREACH_UNIT_WEIGHT(l, d) = mix(k.unit_weight, s.unit_weight);
    b.BREACH_FRICTION_ANGLE(l, d) = mix(k.friction, s.friction);
    b.BREACH_COHESION(l, d) = mix(k.cohesion, s.cohesion);
    // The table holds the fifth root, not the gradation itself. The mixture is capped at 1.5 times
    // the shell value: shell 4, core 20 and f = 0.5 mix to 12, are cut to 6, and store 6^0.2 =
    // 1.43.
    b.BREACH_GRADATION_ROOT(l, d) = std::pow(std::min(1.5f * s.gradation, mix(k.gradation, s.gradation)), 0.2f);
}

void set_derived_values(BreachState& b, int l, int d, const Material& k, const Material& s) {
    const double phs = s.friction, cs = s.cohesion, gs = s.unit_weight;
    const double phc = k.friction, cc = k.cohesion, gc = k.unit_weight;
    const double pha = (phs + phc) / 2.0, ca = (cs + cc) / 2.0, ga = (gs + gc) / 2.0;
    // Each angle lies halfway between the one before it, starting from 90 degrees, and a friction
    // angle: shell, then mean, then core. With 30 degrees throughout they are 60, 45 and 37.5.
    const double a1 = (phs + 90.0) * 0.5;
    const double a2 = (a1 + pha) * 0.5;
    const auto r = [](double deg) { return deg / DEG_PER_RAD; };
    b.BREACH_SLUMP_ANGLE_1(l, d) = static_cast<float>(a1);
    b.BREACH_SLUMP_ANGLE_2(l, d) = static_cast<float>(a2);
    b.BREACH_SLUMP_ANGLE_3(l, d) = static_cast<float>((phc + a2) * 0.5);
    // cos(90 - phs) is sin(phs), so the height is 4 c cos(phs) / (unit weight * (1 - sin(phs))).
    // Cohesion 200, unit weight 100 and 30 degrees give 6.93 / 0.5 = 13.9 ft. A zero unit weight
    // or a friction angle near 90 degrees would break the division.
    b.BREACH_CRIT_HEIGHT_1(l, d) = static_cast<float>(4.0 * cs * std::cos(r(phs)) / gs / (1.0 - std::cos(RIGHT_ANGLE - r(phs))));
    b.BREACH_CRIT_HEIGHT_2(l, d) =
        static_cast<float>(std::sin(r(a1)) * (4.0 * ca * std::cos(r(pha)) / ga) / (1.0 - std::cos(r(a1) - r(pha))));
    b.BREACH_CRIT_HEIGHT_3(l, d) =
        static_cast<float>(std::sin(r(a2)) * (4.0 * cc * std::cos(r(phc)) / gc) / (1.0 - std::cos(r(a2) - r(phc))));
}

void set_up_breach_model(Model& m, bool fragility, const std::string& code, float value) {
    auto& lv = m.levee;
    auto& b = lv.breach;
    const auto n = static_cast<std::size_t>(lv.LEVEE_COUNT);
    b.LEVEE_FRAGILITY_ON = fragility ? 1 : 0;
    b.BREACH_LEVEE_GRID.assign(n, 0);
    b.BREACH_LEVEE_ACTIVE.assign(n, 0);
    b.LEVEE_FRAGILITY_CODE.assign(n, fragility ? code : std::string());
    b.LEVEE_FRAGILITY_VALUE.assign(n, fragility ? value : 0.0f);
    // This table is indexed by grid element, not by levee element like its neighbours. The max
    // keeps a negative count from becoming a huge unsigned size.
    b.LEVEE_GROUND_ELEV.assign(static_cast<std::size_t>(std::max(m.grid.GRID_ELEMENT_COUNT, 0)), 0.0);
    sides(b.BREACH_SIDE_ACTIVE, n, 0);
    sides(b.LEVEE_BREACH_CREST, n, 0.0f);
    sides(b.BREACH_ELEV, n, 0.0);
    for (int l = 1; l <= lv.LEVEE_COUNT; ++l) {
        const int g = lv.LEVEE_GRID(l);
        b.BREACH_LEVEE_GRID(l) = g;
        if (g >= 1) b.LEVEE_GROUND_ELEV(g) = m.grid.CELL_ELEV(g);
        // Crests are still in project units here; allocate_breach_tables converts them.
        for (int d = 1; d <= DIRECTION_COUNT; ++d) b.LEVEE_BREACH_CREST(l, d) = lv.LEVEE_CREST_ELEV(l, d);
    }
}

void allocate_breach_tables(Model& m) {
    auto& lv = m.levee;
    auto& b = lv.breach;
    const auto n = static_cast<std::size_t>(lv.LEVEE_COUNT);
    // A braced list of pointers must have a single element type, which is why float, int and
    // double tables are filled in separate groups. A new table belongs in the group of its type.
    for (auto* t : {&b.BREACH_SLOPE_UP, &b.BREACH_SLOPE_DOWN, &b.BREACH_CORE_SLOPE, &b.BREACH_CREST_LENGTH,
                    &b.BREACH_MAX_WIDTH, &b.BREACH_PIPE_ELEV, &b.BREACH_FAIL_LEVEL, &b.BREACH_WEIR_COEF,
                    &b.BREACH_WIDTH_DEPTH_RATIO, &b.BREACH_GRASS_LENGTH, &b.BREACH_GRASS_MAX_VELOCITY,
                    &b.BREACH_MAX_CONC, &b.BREACH_SURFACE_D50, &b.BREACH_SURFACE_GRADATION, &b.BREACH_FAIL_DURATION,
                    &b.BREACH_PIPE_MANNING_N, &b.BREACH_CHANNEL_MANNING_N, &b.BREACH_D50, &b.BREACH_POROSITY,
                    &b.BREACH_UNIT_WEIGHT, &b.BREACH_FRICTION_ANGLE, &b.BREACH_COHESION, &b.BREACH_GRADATION_ROOT,
                    &b.BREACH_SLUMP_ANGLE_1, &b.BREACH_SLUMP_ANGLE_2, &b.BREACH_SLUMP_ANGLE_3,
                    &b.BREACH_CRIT_HEIGHT_1, &b.BREACH_CRIT_HEIGHT_2, &b.BREACH_CRIT_HEIGHT_3,
                    &b.BREACH_SLUMP_VOLUME, &b.BREACH_ERODED_VOLUME_CHANNEL, &b.BREACH_ERODED_SOLIDS_PIPE,
                    &b.BREACH_FAIL_START_TIME, &b.BREACH_SIDE_SLOPE, &b.BREACH_DEPTH, &b.BREACH_PIPE_EXIT_ELEV,
                    &b.BREACH_COLLAPSE_VOLUME, &b.BREACH_TOP_WIDTH}) {
        sides(*t, n, 0.0f);
    }
    // Starts at 1, meaning no tailwater reduction.
    sides(b.BREACH_SUBMERGENCE_FACTOR, n, 1.0f);
    for (auto* t : {&b.BREACH_GRASS_CLASS, &b.BREACH_FLAT_DOWN_SLOPE, &b.BREACH_INITIALIZED, &b.BREACH_CHANNEL_PHASE,
                    &b.BREACH_PIPE_PHASE, &b.BREACH_ROOF_FAILING, &b.BREACH_COLLAPSED, &b.BREACH_SECTION_SHAPE,
                    &b.BREACH_SLUMP_STATE, &b.BREACH_AT_GROUND}) {
        sides(*t, n, 0);
    }
    sides(b.BREACH_CREST_WIDTH, n, 0.0);
    sides(b.BREACH_TOE_ELEV, n, 0.0);
    for (auto* t : {&b.BREACH_CHANNEL_LENGTH, &b.BREACH_CHANNEL_HEAD, &b.BREACH_FLOW_DEPTH,
                    &b.BREACH_START_UPSTREAM_WSE, &b.BREACH_CHANNEL_AREA}) {
        sides(*t, n, 0.0);
    }
    sides(b.BREACH_ROOF_VOLUME, n, 0.0f);
    sides(b.BREACH_CHANNEL_STARTED, n, 0);
    sides(b.BREACH_CHANNEL_STEP_COUNT, n, 0);
    for (auto* t : {&b.BREACH_SED_Q, &b.BREACH_SED_Q_SIDE, &b.BREACH_AREA, &b.BREACH_BOTTOM_WIDTH, &b.BREACH_SED_CONC,
                    &b.BREACH_Q_PEAK, &b.BREACH_Q_PEAK_TIME, &b.BREACH_START_TIME, &b.BREACH_START_Q, &b.BREACH_SUM_Q,
                    &b.BREACH_SUM_SED_Q, &b.BREACH_SUM_SED_CONC, &b.BREACH_SUM_BOTTOM_WIDTH, &b.BREACH_SUM_TOP_WIDTH,
                    &b.BREACH_SUM_ELEV, &b.BREACH_SUM_COUNT}) {
        sides(*t, n, 0.0);
    }
    for (auto* t : {&b.BREACH_FLOW_ACTIVE, &b.BREACH_STARTED, &b.BREACH_WSE_HISTORY_SET, &b.BREACH_EXT_MEMBER,
                    &b.BREACH_EXT_OWNER}) {
        sides(*t, n, 0);
    }
    sides(b.BREACH_EXT_ORDER, n, 1.0f);
    sides(b.BREACH_UP_WSE_MEAN, n, 0.0);
    sides(b.BREACH_DOWN_WSE_MEAN, n, 0.0);
    sides(b.BREACH_WSE_MEAN_SIDES, n, 0);
    b.BREACH_Q_HISTORY.assign(n, DIRECTION_COUNT, BREACH_Q_HISTORY_SLOTS, 0.0);
    b.BREACH_WSE_HISTORY.assign(n, DIRECTION_COUNT, BREACH_WSE_HISTORY_SLOTS, 0.0);
    // English projects leave here, so set-up needed in both unit systems has to stand above this
    // line. The crests below are scaled in place: a second call without a fresh
    // set_up_breach_model would scale them twice. Sides that cannot fail keep their project units.
    if (m.units.UNITS_SWITCH == 0) return;
    for (int l = 1; l <= lv.LEVEE_COUNT; ++l) {
        for (int d = 1; d <= DIRECTION_COUNT; ++d) {
            if (lv.LEVEE_FAIL_SIDE(l, d) == 1) b.LEVEE_BREACH_CREST(l, d) *= SI_LENGTH;
        }
    }
}

namespace {

// The grass, concentration and surface-layer values shared by both paths.
void set_surface_layer(BreachState& b, int l, int d, const Material& s) {
    // D50 is filled first because the gradation default compares it with the shell: a surface of 2
    // mm over a shell of 0.5 mm gets 3.0, while a surface no coarser than the shell takes the
    // shell's gradation.
    if (b.BREACH_SURFACE_D50(l, d) < TINY) b.BREACH_SURFACE_D50(l, d) = s.d50;
    if (b.BREACH_SURFACE_GRADATION(l, d) < TINY) {
        b.BREACH_SURFACE_GRADATION(l, d) = b.BREACH_SURFACE_D50(l, d) > s.d50 ? 3.0f : s.gradation;
    }
}

// Material of a side by its core slope; derived values with the shell in
// place of a missing core.
void set_side_material(Model& m, int l, int d, const Material& core, const Material& shell) {
    auto& b = m.levee.breach;
    const bool metric = m.units.UNITS_SWITCH != 0;
    // The slopes, the crest and the pipe level in feet must already be stored for this side.
    // Without a core the shell is passed twice, so the shell-core means in the derived values
    // reduce to shell values.
    if (!has_core(b.BREACH_CORE_SLOPE(l, d))) {
        set_material(b, l, d, -1.0f, core, shell);
        set_derived_values(b, l, d, shell, shell);
        return;
    }
    const double crest = b.LEVEE_BREACH_CREST(l, d);
    const double pipe = failure_elevation_ft(b.BREACH_PIPE_ELEV(l, d), crest, metric);
    // The fraction is one value for the whole model, not one per side. A degenerate section
    // therefore inherits the result of the side with a core handled before it, which makes the
    // processing order matter.
    b.BREACH_CORE_FRACTION = core_fraction(b.BREACH_SLOPE_UP(l, d), b.BREACH_SLOPE_DOWN(l, d),
                                           b.BREACH_CORE_SLOPE(l, d), crest, ground_ft(m, l), pipe,
                                           b.BREACH_CORE_FRACTION);
    set_material(b, l, d, b.BREACH_CORE_FRACTION, core, shell);
    set_derived_values(b, l, d, core, shell);
}

}  // namespace

void complete_global_sides(Model& m, const GlobalRecords& g) {
    auto& lv = m.levee;
    auto& b = lv.breach;
    const bool metric = m.units.UNITS_SWITCH != 0;
    const float side_width = length_ft(SIDE_WIDTH_FACTOR * m.grid.CELL_SIZE, metric);
    for (int l = 1; l <= lv.LEVEE_COUNT; ++l) {
        for (int d = 1; d <= DIRECTION_COUNT; ++d) {
            if (lv.LEVEE_FAIL_SIDE(l, d) != 1) continue;
            b.BREACH_SLOPE_UP(l, d) = g.g1[0];
            b.BREACH_SLOPE_DOWN(l, d) = g.g1[1];
            b.BREACH_CORE_SLOPE(l, d) = g.g1[2];
            b.BREACH_CREST_WIDTH(l, d) = static_cast<double>(g.g1[3]) * (metric ? static_cast<double>(SI_LENGTH) : 1.0);
            // The breach cannot be longer than the octagon side. For a 100 ft cell that is 41.4
            // ft: an input of 60 is cut to it, and an input of 0 falls back to it. The maximum
            // width below defaults to this length, so the length is set first.
            const float len = std::min(side_width, length_ft(g.g1[4], metric));
            b.BREACH_CREST_LENGTH(l, d) = len > 0.0f ? len : side_width;
            const float wmax = length_ft(g.g1[5], metric);
            b.BREACH_MAX_WIDTH(l, d) = wmax >= SMALL ? wmax : b.BREACH_CREST_LENGTH(l, d);
            b.BREACH_PIPE_ELEV(l, d) = b.BREACH_FAIL_LEVEL(l, d) = length_ft(g.g1[7], metric);
            b.BREACH_WEIR_COEF(l, d) = g.weir_coef;
            b.BREACH_WIDTH_DEPTH_RATIO(l, d) = g.width_depth_ratio >= SMALL ? g.width_depth_ratio : 2.0f;
            b.BREACH_FAIL_DURATION(l, d) = g.fail_duration;
            b.BREACH_GRASS_LENGTH(l, d) = metric ? g.g4[0] * SI_GRASS_LENGTH : g.g4[0];
            // The small addend keeps a class read as slightly under a whole number, such as
            // 2.9995, from being truncated to 2.
            b.BREACH_GRASS_CLASS(l, d) = static_cast<int>(g.g4[1] + TINY);
            const float vmax = length_ft(g.g4[2], metric);
            b.BREACH_GRASS_MAX_VELOCITY(l, d) = vmax >= SMALL ? vmax : 6.0f;
            b.BREACH_MAX_CONC(l, d) = std::min(0.5f, std::abs(g.g4[3]) >= TINY ? g.g4[3] : 0.5f);
            b.BREACH_SURFACE_D50(l, d) = g.g4[4];
            b.BREACH_SURFACE_GRADATION(l, d) = g.g4[5];
            set_surface_layer(b, l, d, g.shell);
            // both stages may run on any side, so each keeps both n
            b.BREACH_PIPE_MANNING_N(l, d) = clamp_n(g.core.manning_n, 0.03f, 0.5f);
            b.BREACH_CHANNEL_MANNING_N(l, d) = g.shell.manning_n;
            // Comes after the slopes, core slope and pipe level are stored, because it reads them
            // back from the tables.
            set_side_material(m, l, d, g.core, g.shell);
            b.BREACH_FLAT_DOWN_SLOPE(l, d) = g.g1[1] > FLAT_SLOPE ? 1 : 0;
        }
    }
}

void complete_location_side(Model& m, int l, int d, const Material& core, const Material& shell,
                            const GlobalRecords& b1) {
    auto& b = m.levee.breach;
    const bool metric = m.units.UNITS_SWITCH != 0;
    // The stored record values are converted in place, so a side may be completed only once per
    // reading. Slopes are ratios and need no conversion. The defaults further down are in feet and
    // must follow this block.
    if (metric) {
        b.BREACH_CREST_WIDTH(l, d) *= static_cast<double>(SI_LENGTH);
        b.BREACH_CREST_LENGTH(l, d) *= SI_LENGTH;
        b.BREACH_MAX_WIDTH(l, d) *= SI_LENGTH;
        b.BREACH_PIPE_ELEV(l, d) *= SI_LENGTH;
        b.BREACH_GRASS_LENGTH(l, d) *= SI_GRASS_LENGTH;
        b.BREACH_GRASS_MAX_VELOCITY(l, d) *= SI_LENGTH;
    }
    b.BREACH_FAIL_LEVEL(l, d) = b.BREACH_PIPE_ELEV(l, d);
    if (b.BREACH_CREST_LENGTH(l, d) <= 0.0f) {
        b.BREACH_CREST_LENGTH(l, d) = length_ft(SIDE_WIDTH_FACTOR * m.grid.CELL_SIZE, metric);
    }
    if (b.BREACH_MAX_WIDTH(l, d) < SMALL) b.BREACH_MAX_WIDTH(l, d) = b.BREACH_CREST_LENGTH(l, d);
    float& conc = b.BREACH_MAX_CONC(l, d);
    if (std::abs(conc) < TINY) conc = 0.5f;
    // An absent concentration becomes 0.5, but a given one may go up to 0.55 here, against 0.5 for
    // global sides.
    conc = std::min(conc, 0.55f);
    float& ratio = b.BREACH_WIDTH_DEPTH_RATIO(l, d);
    // The side's own ratio comes first, then the model-wide one, then 2.
    if (ratio < SMALL) ratio = b1.width_depth_ratio >= SMALL ? b1.width_depth_ratio : 2.0f;
    if (b.BREACH_GRASS_MAX_VELOCITY(l, d) < SMALL) b.BREACH_GRASS_MAX_VELOCITY(l, d) = 6.0f;
    set_surface_layer(b, l, d, shell);
    set_side_material(m, l, d, core, shell);
    b.BREACH_FLAT_DOWN_SLOPE(l, d) = b.BREACH_SLOPE_DOWN(l, d) > FLAT_SLOPE ? 1 : 0;
    b.BREACH_COLLAPSED(l, d) = 0;
    b.BREACH_ERODED_VOLUME_CHANNEL(l, d) = 0.0f;
    b.BREACH_ERODED_SOLIDS_PIPE(l, d) = 0.0f;
    b.BREACH_FAIL_START_TIME(l, d) = 0.0f;
}

namespace {

// The height of curve k at abscissa u (the first segment extended below the
// first point, the last height beyond the last point).
float curve_height(const BreachState& b, int k, float u) {
    const int n = b.FRAGILITY_POINTS(k);
    // Abscissae must ascend. For points (0, 2) and (1, 6), u = 0.25 gives 3, u = -0.25 gives 1 on
    // the extended segment, and u = 2 gives 6. The end test comes first so that the last segment
    // is not extended.
    for (int p = 2; p <= n; ++p) {
        if (p == n && u >= b.FRAGILITY_X(k, n)) return b.FRAGILITY_Y(k, n);
        if (u < b.FRAGILITY_X(k, p)) {
            const float x0 = b.FRAGILITY_X(k, p - 1), y0 = b.FRAGILITY_Y(k, p - 1);
            return y0 + (u - x0) * (b.FRAGILITY_Y(k, p) - y0) / (b.FRAGILITY_X(k, p) - x0);
        }
    }
    return b.FRAGILITY_Y(k, n);
}

}  // namespace

void apply_fragility_curves(Model& m) {
    auto& lv = m.levee;
    auto& b = lv.breach;
    for (int j = 1; j <= lv.LEVEE_COUNT; ++j) {
        for (int k = 1; k <= static_cast<int>(b.FRAGILITY_CODE.size()); ++k) {
            // Curves with fewer than two points have no segment to interpolate and are skipped.
            // The search does not stop at a match, so if codes repeat, the last matching curve
            // decides.
            if (b.FRAGILITY_CODE(k) != b.LEVEE_FRAGILITY_CODE(j) || b.FRAGILITY_POINTS(k) < 2) continue;
            const float y = curve_height(b, k, b.LEVEE_FRAGILITY_VALUE(j));
            const double ground = ground_ft(m, j);
            for (int d = 1; d <= DIRECTION_COUNT; ++d) {
                if (lv.LEVEE_FAIL_SIDE(j, d) != 1) continue;
                const auto height = static_cast<float>(b.LEVEE_BREACH_CREST(j, d) - ground);
                // The level cannot exceed the levee height: crest 108 over ground 100 limits a
                // curve value of 9 to 8. Only the two levels change; a core mixture already
                // computed from the old pipe level is kept.
                b.BREACH_FAIL_LEVEL(j, d) = b.BREACH_PIPE_ELEV(j, d) = std::min(height, y);
            }
        }
    }
}

}  // namespace rivula::levee::breach
