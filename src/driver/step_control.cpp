// Time-step control: failure branch, step growth and the failure ring.
#include "driver/step_control.h"

#include <algorithm>

#include "model/model.h"

namespace rivula::driver {

namespace {

// Entry of a 1-based table held in a span; nullptr when the index is outside.
template <class T>
T* entry(std::span<T> table, long index) {
    if (index < 1 || static_cast<std::size_t>(index) > table.size()) return nullptr;
    return &table[static_cast<std::size_t>(index - 1)];
}

// The index a mapped table uses for grid element `cell`: the map's entry, or
// the cell itself when there is no map. 0 when the map has no entry.
long mapped_index(std::span<const int> index_map, int cell) {
    if (index_map.empty()) return cell;
    const int* mapped = entry(index_map, cell);
    return mapped != nullptr ? *mapped : 0;
}

}  // namespace

std::string_view component_tag(Component c) {
    switch (c) {
        case Component::channel: return "CH";
        case Component::street: return "ST";
        case Component::floodplain: return "FP";
    }
    return "??";
}

void ring_push(DriverState& d, int cell, std::string_view tag) {
    if (d.UNSTABLE_RING_COUNT < UNSTABLE_RING_SIZE) {
        ++d.UNSTABLE_RING_COUNT;
    } else {
        for (int slot = 1; slot < UNSTABLE_RING_SIZE; ++slot) {
            d.UNSTABLE_RING_ELEMENT(slot) = d.UNSTABLE_RING_ELEMENT(slot + 1);
            d.UNSTABLE_RING_TAG(slot) = d.UNSTABLE_RING_TAG(slot + 1);
        }
    }
    d.UNSTABLE_RING_ELEMENT(d.UNSTABLE_RING_COUNT) = cell;
    d.UNSTABLE_RING_TAG(d.UNSTABLE_RING_COUNT) = std::string(tag);
}

FailureResult failure_branch(DriverState& d, Clock& clock, const ComponentTables& t, float code, int cell) {
    const double dt = clock.DT;
    const bool courant = in_courant_band(code);

    // 1. A Courant failure lowers the element's coefficient (single precision), never below the floor.
    if (courant) {
        if (float* coef = entry(t.courant_coef, mapped_index(t.coef_index, cell))) {
            *coef = std::max(t.courant_floor, *coef - COURANT_COEF_STEP);
        }
    }

    // 2. The next step by the element's repeat counter.
    const int* repeats = entry(std::span<const int>(t.repeat_count), cell);
    const int r = repeats != nullptr ? *repeats : 1;
    if (r == 1) {
        d.DT_NEXT = static_cast<double>(DT_FACTOR_FIRST) * dt;
    } else if (r == 2) {
        d.DT_NEXT = static_cast<double>(DT_FACTOR_SECOND) * dt;
    } else if (r >= 3) {
        const double shorter = static_cast<double>(DT_FACTOR_REPEATED) * dt;
        const double* limit = entry(t.step_limit, mapped_index(t.limit_index, cell));
        if (limit != nullptr && *limit > static_cast<double>(DT_LIMIT_USABLE)) {
            d.DT_NEXT = std::min(*limit, shorter);
        } else {
            d.DT_NEXT = shorter;
        }
    }

    // 3. A reservoir cell failing on its depth change shortens the step by 0.9 whatever its counter.
    if (t.component == Component::floodplain && code <= RESERVOIR_CODE_MAX) {
        const int* reservoir = entry(t.reservoir_cell, cell);
        if (reservoir != nullptr && *reservoir == 1) {
            d.DT_NEXT = static_cast<double>(DT_FACTOR_RESERVOIR) * dt;
        }
    }

    // 4. The advance of the attempt is taken back.
    clock.TIME = clock.TIME - dt / SECONDS_PER_HOUR;

    // 5. Repeat counters: a Courant failure of the same element again raises its
    //    counter; on another element every counter of the component starts over.
    if (courant && t.last_courant_fail != nullptr) {
        if (cell == *t.last_courant_fail) {
            if (int* own = entry(t.repeat_count, cell)) ++*own;
        } else {
            std::fill(t.repeat_count.begin(), t.repeat_count.end(), 1);
            *t.last_courant_fail = cell;
        }
    }

    // 6. The decrease count of the failing element.
    if (float* count = entry(t.decrease_count, cell)) *count += 1.0f;

    // 7. The failure ring.
    ring_push(d, cell, component_tag(t.component));

    // 8. The step grows undamped again.
    d.DT_GROWTH_DAMPING = 1.0;

    // 9. Failures in a row below the minimum step open the dialog at the third.
    if (d.DT_MIN > dt) {
        ++d.MIN_TIMESTEP_COUNT;
        return d.MIN_TIMESTEP_COUNT >= MIN_TIMESTEP_DIALOG ? FailureResult::dialog : FailureResult::retry;
    }
    d.MIN_TIMESTEP_COUNT = 0;
    return FailureResult::retry;
}

double grown_step(double dt, double time_accel, double damping, double dt_max) {
    if (dt >= 1.0) {
        return std::min(dt_max, dt + time_accel * static_cast<double>(DT_GROWTH_LARGE) / damping);
    }
    return std::min(dt_max, dt + time_accel * static_cast<double>(DT_GROWTH_SMALL));
}

void start_attempt(DriverState& d, Clock& clock) {
    clock.DT = std::min(d.DT_MAX, d.DT_NEXT);
    clock.TIME = clock.TIME + clock.DT / SECONDS_PER_HOUR;
    d.CHAN_STABILITY_CODE = -1.0f;
    d.STR_STABILITY_CODE = -1.0f;
    d.FP_FAIL_CODE = -1.0f;
    d.CHAN_FAILED_CELL = 0;
    d.STR_FAILED_CELL = 0;
    d.FP_FAIL_CELL = 0;
    if (clock.DT > 1.0) d.DT_GROWTH_DAMPING += static_cast<double>(DT_DAMPING_GROWTH);
}

ComponentTables component_tables(Model& m, Component c) {
    ComponentTables t;
    t.component = c;
    switch (c) {
        case Component::floodplain: {
            auto& fp = m.floodplain;
            t.repeat_count = fp.OVR_REPEAT_COUNT.span();
            t.decrease_count = fp.OVR_DT_DECREASE_COUNT.span();
            t.courant_coef = fp.OVR_COURANT.span();
            t.courant_floor = m.control.COURANT_FP;
            t.step_limit = fp.OVR_COURANT_DT.span();
            t.last_courant_fail = &m.driver.FP_LAST_COURANT_FAIL;
            t.reservoir_cell = fp.OVR_RESERVOIR_CELL.span();
            break;
        }
        case Component::channel:
            // Repeat counters by grid element; Courant coefficient and step limit
            // of the cell's channel element.
            t.repeat_count = m.channel.CHAN_FAIL_REPEATS.span();
            t.courant_coef = m.channel.CHAN_COURANT_COEF.span();
            t.step_limit = m.channel.CHAN_DT_LIMIT.span();
            t.decrease_count = m.channel.CHAN_DT_DECREASE_COUNT.span();
            t.courant_floor = m.control.CHAN_COURANT_NUMBER;
            t.coef_index = m.channel.CHAN_ELEMENT_OF_CELL.span();
            t.limit_index = m.channel.CHAN_ELEMENT_OF_CELL.span();
            t.last_courant_fail = &m.driver.CHAN_LAST_COURANT_FAIL;
            break;
        case Component::street:
            // The street tables (repeat counters, Courant coefficients by
            // STR_ELEMENT_OF_CELL, STR_DT_LIMIT by cell) join here with the street routing.
            t.repeat_count = m.street.STR_FAIL_REPEATS.span();
            t.decrease_count = m.street.STR_DT_DECREASE_COUNT.span();
            t.courant_coef = m.street.STR_COURANT_COEF.span();
            t.courant_floor = m.control.STR_COURANT_NUMBER;
            t.coef_index = m.street.STR_ELEMENT_OF_CELL.span();
            t.step_limit = m.street.STR_DT_LIMIT.span();
            t.limit_index = m.street.STR_ELEMENT_OF_CELL.span();
            t.last_courant_fail = &m.driver.STR_LAST_COURANT_FAIL;
            break;
    }
    return t;
}

namespace {

// A component's repeat counters all back at 1. A counter differs from 1 only at
// the component's last Courant failure (a failure elsewhere resets them all,
// and only a Courant failure raises one), so only that entry goes back to 1:
// the same table as a fill, without touching every cell on every step.
void reset_repeat_counters(Table<int>& repeats, int last_courant_fail) {
    if (repeats.holds(last_courant_fail)) repeats(last_courant_fail) = 1;
}

}  // namespace

void accept_step(Model& m) {
    m.driver.DT_NEXT = grown_step(m.clock.DT, m.control.TIME_ACCEL, m.driver.DT_GROWTH_DAMPING, m.driver.DT_MAX);
    reset_repeat_counters(m.floodplain.OVR_REPEAT_COUNT, m.driver.FP_LAST_COURANT_FAIL);
    reset_repeat_counters(m.channel.CHAN_FAIL_REPEATS, m.driver.CHAN_LAST_COURANT_FAIL);
    // STR_FAIL_REPEATS joins with the street routing.
    reset_repeat_counters(m.street.STR_FAIL_REPEATS, m.driver.STR_LAST_COURANT_FAIL);
}

}  // namespace rivula::driver
