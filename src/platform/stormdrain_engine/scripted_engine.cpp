/*
 * Stands in for a real engine by copying what each call sends and filling the call from the next
 * scripted answer. The names given to couple set how many slots are recorded, so couple comes
 * before the calls whose slots a test wants to see.
 */
#include "platform/stormdrain_engine/scripted_engine.h"

#include <algorithm>

namespace rivula::stormdrain {
namespace {

template <typename T>
std::vector<T> head_of(std::span<const T, kSlots> buffer, std::size_t n) {
    // Copies the first n slots, held to kSlots so a longer name list cannot read past the buffer.
    return std::vector<T>(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(std::min(n, kSlots)));
}

// Slots beyond the end of the table keep their old value; an empty table changes nothing.
void put(const std::vector<double>& from, Slots<double> to) {
    std::copy_n(from.begin(), std::min(from.size(), kSlots), to.begin());
}

}  // namespace

void ScriptedEngine::couple(std::span<const std::string> in, std::span<const std::string> out) {
    inlets.assign(in.begin(), in.end());
    outfalls.assign(out.begin(), out.end());
}

void ScriptedEngine::swmm_run(EngineCall& call) {
    RecordedCall r;
    r.mode = call.mode;
    r.exchange = call.exchange;
    r.surface_seconds = call.surface_seconds;
    r.inlet_volume = head_of(call.inlet_volume, inlets.size());
    r.inlet_depth = head_of(call.inlet_depth, inlets.size());
    r.surface_wse = head_of(call.surface_wse, inlets.size());
    // The explicit conversion is needed because template deduction does not turn a writable span
    // into a const one.
    r.surcharge = head_of(Slots<const double>(call.surcharge), inlets.size());
    r.node_code = head_of(call.node_code, inlets.size());
    r.outfall_state = head_of(call.outfall_state, outfalls.size());
    r.outfall_stage = head_of(call.outfall_stage, outfalls.size());
    r.time_pair[0] = call.time_pair[0];
    r.time_pair[1] = call.time_pair[1];
    // Stored before the answer is applied, so the record shows the surcharge as sent and includes
    // calls that end in an error.
    calls.push_back(std::move(r));

    ScriptedAnswer a;
    if (!answers.empty()) {
        a = std::move(answers.front());
        answers.pop_front();
    }
    call.error = a.error;
    // After an error the other outputs stay as they were.
    if (a.error != 0) return;
    call.engine_time = call.surface_seconds;
    if (a.exchange >= 0) call.exchange = a.exchange;
    // Comes after the exchange flag is set, because the default depends on the flag given back.
    call.report[field::taken - 1] = a.taken >= 0.0 ? a.taken : (call.exchange == 1 ? 1.0 : 0.0);
    put(a.return_rate, call.return_rate);
    put(a.return_rate, call.return_report);
    put(a.node_head, call.node_head);
    put(a.node_flag, call.node_flag);
    put(a.outfall_q, call.outfall_q);
    put(a.outfall_head, call.outfall_head);
    put(a.rim_elev, call.rim_elev);
    put(a.invert_elev, call.invert_elev);
    put(a.limit_elev, call.limit_elev);
    put(a.surcharge, call.surcharge);
    put(a.outfall_invert, call.outfall_invert);
    put(a.node_area, call.node_area);
    if (call.mode == 1) {
        call.offset_flag = a.offset_flag;
        call.version[0] = a.build;
        call.version[1] = a.feature;
    }
}

}  // namespace rivula::stormdrain
