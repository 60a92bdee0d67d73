// Reading "swmm.INP" into a network, with the checks of a bad input.
#pragma once

#include <filesystem>
#include <string>

#include "platform/stormdrain_engine/network.h"

namespace rivula::stormdrain {

// Error codes of the engine (returned by the start call, listed in "swmm.RPT").
namespace code {
inline constexpr int cannot_open = 201;
inline constexpr int unknown_section = 202;
inline constexpr int refused_section = 203;
inline constexpr int bad_number = 204;
inline constexpr int cut_short = 205;
inline constexpr int duplicate_name = 206;
inline constexpr int unknown_node = 207;
inline constexpr int self_link = 208;
inline constexpr int not_positive = 209;
inline constexpr int missing_table = 210;
inline constexpr int not_ascending = 211;
inline constexpr int refused_keyword = 212;
inline constexpr int bad_coupling = 213;
inline constexpr int unknown_link = 214;
inline constexpr int no_xsection = 215;
inline constexpr int outfall_links = 216;
inline constexpr int report_unwritable = 217;
inline constexpr int outside_section = 218;
}  // namespace code

struct InputError {
    int code = 0;
    std::string section;  // "[CONDUITS]"; empty when the error concerns the file
    int line = 0;
    std::string value;
    std::string what;
    bool failed() const { return code != 0; }
    std::string text() const;  // the "swmm.RPT" line
};

// Reads and checks the file. On failure `net` is left empty.
InputError read_network(const std::filesystem::path& file, Network& net);

}  // namespace rivula::stormdrain
