// Storm-drain engine: a link-node model of a pipe network behind one call.
//
// The surface model drives the engine through `swmm_run` with the 32 values
// of the engine call, handed over here as one struct of references and fixed
// 4000-element spans, and through `couple`, which says which junction and
// which outfall of the network each element of the exchange buffers belongs
// to. Modes: 1 reads "swmm.INP", checks it and starts the network; 2 routes
// the network from the engine time to the surface time; 3 writes the end of
// "swmm.RPT". Every failure comes back as a non-zero error code with its
// message in "swmm.RPT"; nothing here exits or throws.
//
// Units: feet, square feet, cubic feet, cubic feet per second, seconds.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <vector>

namespace rivula::stormdrain {

inline constexpr std::size_t kSlots = 4000;       // length of every exchange buffer
inline constexpr std::size_t kPathLength = 254;   // length of the three path texts
inline constexpr double kBuildNumber = 200722.0;  // reported in version element 1
inline constexpr int kCutPath = 65;               // error code of a path text that fills its field

template <typename T>
using Slots = std::span<T, kSlots>;

// Fields of the volume record (1-based, as the surface model numbers them).
namespace field {
inline constexpr int run_end_hours = 1;
inline constexpr int cell_size = 2;
inline constexpr int program_return_volume = 4;
inline constexpr int return_flow = 5;
inline constexpr int outflow = 6;
inline constexpr int storage = 8;
inline constexpr int continuity_error = 9;
inline constexpr int wet_inflow = 10;
inline constexpr int external_inflow = 11;
inline constexpr int external_outflow = 12;
inline constexpr int taken = 13;
inline constexpr int slot_direct_inflow = 14;
}  // namespace field

// The 32 values of one engine call, in call order. Slot i (0-based here) of a
// node buffer is inlet i+1 of the coupling; slot j of an outfall buffer is
// outfall j+1.
struct EngineCall {
    std::span<const char, kPathLength> input_path;   // 1
    std::span<const char, kPathLength> report_path;  // 2
    std::span<const char, kPathLength> output_path;  // 3
    int& mode;                                       // 4: 1 start, 2 step, 3 end
    int& exchange;                                   // 5
    double& engine_time;                             // 6: seconds
    const double& surface_seconds;                   // 7
    Slots<const double> inlet_depth;                 // 8
    Slots<double> return_rate;                       // 9
    Slots<double> node_head;                         // 10
    Slots<const double> inlet_volume;                // 11
    Slots<double> rim_elev;                          // 12
    Slots<double> invert_elev;                       // 13
    Slots<double> limit_elev;                        // 14
    Slots<const int> node_code;                      // 15
    int& error;                                      // 16
    Slots<double> outfall_q;                         // 17
    Slots<double> outfall_head;                      // 18
    Slots<const int> outfall_state;                  // 19
    Slots<const double> outfall_stage;               // 20
    std::span<double, 14> report;                    // 21: field k is report[k - 1]
    Slots<double> surcharge;                         // 22
    Slots<double> return_report;                     // 23
    Slots<double> outfall_invert;                    // 24
    std::span<const double, 2> time_pair;            // 25: accumulated seconds, surface hours
    Slots<double> node_area;                         // 26
    Slots<int> node_int;                             // 27
    Slots<const double> surface_wse;                 // 28
    double& offset_flag;                             // 29
    const double& surface_step;                      // 30
    std::span<double, 20> version;                   // 31
    Slots<double> node_flag;                         // 32
};

// Owned storage for every buffer of the call, for callers and tests that do
// not keep their own; `call()` binds an EngineCall to it.
struct EngineBuffers {
    EngineBuffers();
    std::vector<char> input_path, report_path, output_path;
    int mode = 1;
    int exchange = 0;
    double engine_time = 0.0;
    double surface_seconds = 0.0;
    std::vector<double> inlet_depth, return_rate, node_head, inlet_volume, rim_elev, invert_elev,
        limit_elev;
    std::vector<int> node_code;
    int error = 0;
    std::vector<double> outfall_q, outfall_head;
    std::vector<int> outfall_state;
    std::vector<double> outfall_stage;
    std::vector<double> report;
    std::vector<double> surcharge, return_report, outfall_invert;
    std::vector<double> time_pair;
    std::vector<double> node_area;
    std::vector<int> node_int;
    std::vector<double> surface_wse;
    double offset_flag = -999.0;
    double surface_step = 30.0;
    std::vector<double> version;
    std::vector<double> node_flag;

    // Sets the three path texts to folder + "/swmm.INP", "/swmm.RPT" and
    // "/swmm.OUT", blank-padded (cut at the field length).
    void set_folder(const std::string& folder);
    EngineCall call();
};

// The engine as the surface model sees it.
class Engine {
public:
    virtual ~Engine() = default;
    // Names the junction of every inlet slot and the outfall of every outfall
    // slot (trailing blanks ignored). Checked by the next start call.
    virtual void couple(std::span<const std::string> inlets, std::span<const std::string> outfalls) = 0;
    virtual void swmm_run(EngineCall& call) = 0;
};

// The pipe-network engine. One object per model; objects share nothing.
std::unique_ptr<Engine> make_network_engine();

}  // namespace rivula::stormdrain
