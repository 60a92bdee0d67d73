/*
 * Owns the storage that a stormdrain engine call works on and presents it as one argument bundle.
 * The constructor sizes the arrays, set_folder fills the blank path fields, and call() wraps the
 * storage in fixed-extent spans without copying the arrays. The folder therefore has to be set
 * before the engine uses the paths, and the buffers must outlive the bundle.
 */
#include <algorithm>

#include "platform/stormdrain_engine/engine.h"

namespace rivula::stormdrain {

// The lengths 14, 2 and 20 must agree with the span extents in call(), which trusts them
// unchecked.
EngineBuffers::EngineBuffers()
    : input_path(kPathLength, ' '), report_path(kPathLength, ' '), output_path(kPathLength, ' '),
      inlet_depth(kSlots), return_rate(kSlots), node_head(kSlots), inlet_volume(kSlots), rim_elev(kSlots),
      invert_elev(kSlots), limit_elev(kSlots), node_code(kSlots, 1), outfall_q(kSlots), outfall_head(kSlots),
      outfall_state(kSlots), outfall_stage(kSlots), report(14), surcharge(kSlots), return_report(kSlots),
      outfall_invert(kSlots), time_pair(2), node_area(kSlots), node_int(kSlots), surface_wse(kSlots),
      version(20), node_flag(kSlots) {}

void EngineBuffers::set_folder(const std::string& folder) {
    auto put = [&](std::vector<char>& field, const char* name) {
        const std::string text = folder + "/" + name;
        // Blanking the whole field first removes the tail of a longer earlier path. With folder
        // "run", the input field holds the 12 characters "run/swmm.INP" and then blanks, with no
        // terminating null.
        std::fill(field.begin(), field.end(), ' ');
        std::copy_n(text.begin(), std::min(text.size(), kPathLength), field.begin());
    };
    put(input_path, "swmm.INP");
    put(report_path, "swmm.RPT");
    put(output_path, "swmm.OUT");
}

EngineCall EngineBuffers::call() {
    // Indexing yields a reference, which is stripped to get the element type. The second helper
    // adds const, for arrays passed as read-only.
    auto s = [](auto& v) { return std::span<std::remove_reference_t<decltype(v[0])>, kSlots>(v.data(), kSlots); };
    auto c = [](auto& v) {
        return std::span<const std::remove_reference_t<decltype(v[0])>, kSlots>(v.data(), kSlots);
    };
    // Arguments are matched by position, and many share a type, so two swapped arrays could
    // compile unnoticed.
    return EngineCall{std::span<const char, kPathLength>(input_path.data(), kPathLength),
                      std::span<const char, kPathLength>(report_path.data(), kPathLength),
                      std::span<const char, kPathLength>(output_path.data(), kPathLength),
                      mode, exchange, engine_time, surface_seconds,
                      c(inlet_depth), s(return_rate), s(node_head), c(inlet_volume), s(rim_elev), s(invert_elev),
                      s(limit_elev), c(node_code), error, s(outfall_q), s(outfall_head), c(outfall_state),
                      c(outfall_stage), std::span<double, 14>(report.data(), 14), s(surcharge), s(return_report),
                      s(outfall_invert), std::span<const double, 2>(time_pair.data(), 2), s(node_area), s(node_int),
                      c(surface_wse), offset_flag, surface_step, std::span<double, 20>(version.data(), 20),
                      s(node_flag)};
}

}  // namespace rivula::stormdrain
