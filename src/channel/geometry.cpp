// Flow areas and volumes of channel elements by shape.
#include "channel/geometry.h"

#include <cmath>

#include "channel/xsec.h"
#include "model/channel_state.h"

namespace rivula::channel {

namespace {

constexpr int RECTANGLE = 0;
constexpr int POWER_LAW = 1;
constexpr int TRAPEZOID = 2;
constexpr int NATURAL = 3;

double power_law_of(const ChannelState& ch, int k, double y) {
    return power_law_area(ch.CHAN_AREA_COEF(k), ch.CHAN_AREA_EXP(k), ch.CHAN_BREAK_DEPTH(k), ch.CHAN_AREA_COEF2(k),
                          ch.CHAN_AREA_EXP2(k), y);
}

}  // namespace

double power_law_area(float a1, float a2, float b, float a3, float a4, double y) {
    if (b <= ONE_COEFFICIENT_SET || y <= static_cast<double>(b)) {
        return static_cast<double>(a1) * std::pow(y, static_cast<double>(a2));
    }
    const float lower = a1 * std::pow(b, a2);
    return static_cast<double>(lower) +
           static_cast<double>(a3) * std::pow(y - static_cast<double>(b), static_cast<double>(a4));
}

double trapezoid_area(float w, float z1, float z2, double y) {
    const float slopes = z1 + z2;
    return y * (static_cast<double>(w) + 0.5 * y * static_cast<double>(slopes));
}

double setup_flow_area(const ChannelState& ch, int k, double y, int natural_mode) {
    switch (ch.CHAN_SHAPE(k)) {
        case RECTANGLE: return static_cast<double>(ch.CHAN_WIDTH(k)) * y;
        case POWER_LAW: return power_law_of(ch, k, y);
        case TRAPEZOID: return trapezoid_area(ch.CHAN_WIDTH(k), ch.CHAN_AREA_COEF(k), ch.CHAN_AREA_EXP(k), y);
        case NATURAL: return XSECALC(ch, k, y, natural_mode).area;
        default: return 0.0;
    }
}

double initial_water_volume(const ChannelState& ch, int k, double y) {
    if (!(y > 0.0)) return 0.0;
    const double length = ch.CHAN_LENGTH(k);
    if (ch.CHAN_SHAPE(k) == RECTANGLE) return y * static_cast<double>(ch.CHAN_WIDTH(k)) * length;
    return setup_flow_area(ch, k, y, 0) * length;
}

}  // namespace rivula::channel
