// Writers of small groundwater models for the tests: one layer, free format.
#pragma once

#include <string>
#include <vector>

#include "testing/project_dir.h"

namespace rivula::groundwater::test {

// Settings that write_model turns into a complete set of input files. The defaults give a steady
// confined row of ten unit cells; a test overrides what it needs. Strings go into the files as
// they stand, without checks, so a test can also supply malformed text.
struct RowModel {
    int ncol = 10, nrow = 1, nlay = 1;
    double delr = 1, delc = 1, top = 10, bottom = 0;
    // One stress period line each; the number of entries becomes NPER.
    std::vector<std::string> periods = {"1.0 1 1.0 SS"};
    // Repeated for each layer, as is ibound. It may span several lines, such as a control record
    // followed by its values.
    std::string strt = "CONSTANT 0.0";
    std::string ibound = "CONSTANT 1";
    std::string flow = "LPF";     // LPF or UPW
    int laytyp = 0;
    // ss and sy reach the files only if a period is transient, and sy only if laytyp is not 0 as
    // well.
    double hk = 1, ss = 0, sy = 0;
    std::string solver = "PCG";   // PCG or NWT
    double hclose = 1e-9, rclose = 1e-9;
    std::string oc = "PERIOD 1 STEP 1\n PRINT BUDGET\n";
    std::string chd, wel, ghb, drn;  // whole package files (empty: absent)
    std::string extra_nam;           // further name-file records
    int cb_unit = 0;
};

// One transient period is enough to make the flow package expect storage arrays.
inline bool transient(const RowModel& m) {
    for (const auto& p : m.periods)
        if (p.find("TR") != std::string::npos) return true;
    return false;
}

// Seventeen significant digits bring a double back exactly, while whole values stay short: 1
// prints as 1, which the text replacements in the input tests rely on.
inline std::string num(double v) {
    char b[64];
    std::snprintf(b, sizeof b, "%.17g", v);
    return b;
}

// Units 7 and 11 to 19 are taken here, so records in extra_nam need other numbers.
inline void write_model(const testing::ProjectDir& dir, const RowModel& m) {
    std::string nam = "LIST 7 model.lst\nDIS 11 model.dis\nBAS6 12 model.bas\n" + m.flow + " 13 model.flw\n" +
                      m.solver + " 14 model.sol\nOC 15 model.oc\n";
    if (!m.chd.empty()) nam += "CHD 16 model.chd\n";
    if (!m.wel.empty()) nam += "WEL 17 model.wel\n";
    if (!m.ghb.empty()) nam += "GHB 18 model.ghb\n";
    if (!m.drn.empty()) nam += "DRN 19 model.drn\n";
    nam += m.extra_nam;
    dir.write("model.nam", nam);
    std::string dis = "# test model\n" + std::to_string(m.nlay) + " " + std::to_string(m.nrow) + " " +
                      std::to_string(m.ncol) + " " + std::to_string(m.periods.size()) + " 4 2\n";
    for (int k = 0; k < m.nlay; ++k) dis += "0 ";
    dis += "\nCONSTANT " + num(m.delr) + "\nCONSTANT " + num(m.delc) + "\nCONSTANT " + num(m.top) + "\n";
    // Layers are equally thick: top 10 and bottom 0 give bottoms 0, -10, -20.
    for (int k = 0; k < m.nlay; ++k) dis += "CONSTANT " + num(m.bottom - k * (m.top - m.bottom)) + "\n";
    for (const auto& p : m.periods) dis += p + "\n";
    dir.write("model.dis", dis);
    std::string bas = "FREE\n";
    for (int k = 0; k < m.nlay; ++k) bas += m.ibound + "\n";
    bas += "-999.0\n";
    for (int k = 0; k < m.nlay; ++k) bas += m.strt + "\n";
    dir.write("model.bas", bas);
    // UPW takes one more integer on this line than LPF.
    std::string flw = std::to_string(m.cb_unit) + " -1e30 0" + (m.flow == "UPW" ? " 0" : "") + "\n";
    // The order of the rows is what the reader goes by; the names only select the value.
    for (const char* item : {"LAYTYP", "LAYAVG", "CHANI", "LAYVKA", "LAYWET"}) {
        for (int k = 0; k < m.nlay; ++k)
            flw += std::string(item) == "LAYTYP" ? std::to_string(m.laytyp) + " " : (std::string(item) == "CHANI" ? "1.0 " : "0 ");
        flw += "\n";
    }
    for (int k = 0; k < m.nlay; ++k) {
        // The second array is the vertical conductivity, since LAYVKA is 0.
        flw += "CONSTANT " + num(m.hk) + "\nCONSTANT " + num(m.hk) + "\n";
        if (transient(m)) {
            flw += "CONSTANT " + num(m.ss) + "\n";
            if (m.laytyp != 0) flw += "CONSTANT " + num(m.sy) + "\n";
        }
    }
    dir.write("model.flw", flw);
    if (m.solver == "PCG")
        dir.write("model.sol", "200 500 1\n" + num(m.hclose) + " " + num(m.rclose) + " 1.0 0 0 0 1.0\n");
    else
        dir.write("model.sol", num(m.hclose) + " " + num(m.rclose) + " 500 1e-5 1 0 0 SIMPLE\n");
    dir.write("model.oc", m.oc);
    // Same conditions as for the name-file records, so each listed package has its file.
    if (!m.chd.empty()) dir.write("model.chd", m.chd);
    if (!m.wel.empty()) dir.write("model.wel", m.wel);
    if (!m.ghb.empty()) dir.write("model.ghb", m.ghb);
    if (!m.drn.empty()) dir.write("model.drn", m.drn);
}

}  // namespace rivula::groundwater::test
