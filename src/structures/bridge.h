// Bridges: the set-up of each bridge (its surveyed section, the three sections
// derived from it with their depth tables, the shared coefficient tables) and
// the bridge discharge by the width-contraction method, pressure flow under the
// low chord and weir flow over the deck.
#pragma once

#include <filesystem>

#include "common/check_file.h"
#include "model/model.h"

namespace rivula::structures {

inline constexpr int BRIDGE_KIND_UP = 1;  // upstream (approach) section
inline constexpr int BRIDGE_KIND_CN = 2;  // constricted section under the bridge
inline constexpr int BRIDGE_KIND_LC = 3;  // orifice below the low chord

// Flow area, wetted perimeter and top width of a bridge section at a depth.
struct BridgeSection {
    double area = 0.0;
    double wp = 0.0;
    double topwidth = 0.0;
};

// Sizes every bridge table for NBRIDGES bridges (zeros) and the coefficient
// tables at their capacities.
void BRIDGE_ALLOC(Model& m);

// The folder searched for "BRIDGE_COEFF_DATA.DAT" after the project folder:
// the installation data folder compiled into the program, unless a test has
// set BridgeState::install_data_dir.
std::filesystem::path bridge_install_data_dir(const Model& m);

// Reads the coefficient tables of "BRIDGE_COEFF_DATA.DAT" (open on
// BRIDGE_COEFF_UNIT) once; later calls do nothing.
Flow read_bridge_coefficients(Model& m);

// The surveyed section of bridge b from "BRIDGE_XSEC.DAT" (open on BRIDGE_XSEC_UNIT).
Flow BRIDGE_XSECREAD(Model& m, int b);

// Unit constants, coefficient tables and the three sections of bridge b with
// their depth tables and "BRIDGE_FLOW_GEOMETRY.OUT" records. A section without
// width sets DATA_ERROR_FLAG; a section without thalweg sets INPUT_STATUS 1.
Flow BRIDGE_SETUP(Model& m, int b);

// Depth table of section `kind` of bridge b between the boundary points left
// and right, thalweg elevation z0, tops zl and zr, table depth `depth`.
Flow BRIDGE_XAREAREG(Model& m, int b, int kind, int left, int right, float z0, float zl, float zr, double depth);

// The orifice below the low chord at a depth (integration over the points).
BridgeSection BRIDGE_XSECALCLC(const BridgeState& br, int b, double depth);

// The upstream and the constricted section at depth d: integration over the
// points while BRIDGE_TABLE_MODE is 0 (the constricted one lowers its points
// above the low chord), interpolation in the depth tables while it is 1.
BridgeSection BRIDGE_XSECALC(BridgeState& br, int b, double d, double zl, double zr);
BridgeSection BRIDGE_XSECALCB(BridgeState& br, int b, double d, double zl, double zr);

// Values of one free-surface evaluation handed to the coefficient lookups;
// M, the abutment depth ratio and the pier area ratio may be raised.
struct CprimeInputs {
    double M = 1.0;            // contraction ratio (conveyance of the bridge / of the approach)
    double F = 0.0;            // Froude number at the bridge
    double abut_ratio = 0.2;   // abutment depth ratio
    float x = 0.0f;            // abutment-slope parameter
    float j = 0.0f;            // pier area ratio
    bool shallow = false;      // depth at the bridge at or below HYDRAULIC_DEPTH_MIN
};

// The base coefficient and the six adjustment coefficients of bridge b.
void BRIDGE_CPRIME(BridgeState& br, int b, CprimeInputs& in);

struct BridgeFlow {
    double discharge = 0.0;  // from the inflow to the outflow node
    double velocity = 0.0;   // always 0
};

// Discharge of the bridge of `structure` for headwater elevation q, tailwater
// elevation r, headwater depth yu and tailwater depth yt (limited in place to
// the depth at the bridge and to 0). `reverse`: the flow back from the outflow
// node (upstream now) to the inflow node; the caller passes the outflow node's
// water as the headwater and gives the discharge its sign.
BridgeFlow BRIDGE(Model& m, int structure, float q, float r, double yu, double& yt, bool reverse = false);

}  // namespace rivula::structures
