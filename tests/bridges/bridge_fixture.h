// Bridge test helpers: a Model with "ERROR.CHK" open and a structure list, a
// synthetic coefficient file whose curves are simple linear functions (so that
// every interpolated value is known by hand), and a rectangular bridge opening.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "model/model.h"
#include "structures/bridge.h"
#include "structures/bridge_input.h"
#include "testing/project_dir.h"

namespace rivula::structures::test {

// The synthetic curves (never values of a real coefficient file):
//   C' = 0.7 + 0.2 M + 0.05 L/b (type 1; length ratios 0 and 1)
//   Froude coefficient = 1 - 0.5 F
//   wingwall coefficient = 1 - 0.002 angle + 0.1 M
//   flow-angle coefficient = 1 - 0.004 angle (type 1)
//   abutment-depth coefficient = 0.9 + 0.5 ratio (type 2)
//   abutment-slope coefficient = 1 + 0.5 x (types 4 and 5)
//   pier parameter J = 1 + M; pier coefficient = 1 - 0.5 j (independent of J)
inline double c_prime(double M, double lb) { return 0.7 + 0.2 * M + 0.05 * lb; }

inline std::string coefficient_file(const std::string& comment = "") {
    std::ostringstream s;
    s << "C 1 2 0.0 1.0\n";
    for (int r = 0; r <= 10; ++r) {
        const double M = r / 10.0;
        s << "C " << M << ' ' << c_prime(M, 0.0) << ' ' << c_prime(M, 1.0) << '\n';
    }
    s << comment;
    s << "F";
    for (int k = 0; k < 9; ++k) s << ' ' << k / 10.0;
    s << "\nF";
    for (int k = 0; k < 9; ++k) s << ' ' << 1.0 - 0.5 * (k / 10.0);
    s << "\nW 0 0.15 0.3 0.45 0.6 0.75 0.9\n";
    for (int r = 0; r < 7; ++r) {
        const double a = 10.0 * r;
        s << "W " << a;
        for (int k = 0; k < 7; ++k) s << ' ' << 1.0 - 0.002 * a + 0.1 * (0.15 * k);
        s << '\n';
    }
    s << "P 1 0 10 20 30 45\n";
    for (int r = 0; r <= 10; ++r) {
        s << "P " << r / 10.0;
        for (const double a : {0.0, 10.0, 20.0, 30.0, 45.0}) s << ' ' << 1.0 - 0.004 * a;
        s << '\n';
    }
    s << "Y 2 0 0.04 0.08 0.12 0.16 0.2\n";
    for (int r = 0; r <= 10; ++r) {
        s << "Y " << r / 10.0;
        for (const double y : {0.0, 0.04, 0.08, 0.12, 0.16, 0.2}) s << ' ' << 0.9 + 0.5 * y;
        s << '\n';
    }
    for (const int type : {4, 5}) {
        s << "X " << type << " 3 0 0.3 0.6\n";
        for (const double x : {0.0, 0.1, 0.2}) s << "X " << x << ' ' << 1 + 0.5 * x << ' ' << 1 + 0.5 * x << ' ' << 1 + 0.5 * x << '\n';
    }
    s << "J 0 0.5 1 1.5 2 2.5 3\n";
    for (int r = 0; r <= 8; ++r) {
        s << "J " << r / 10.0;
        for (int k = 0; k < 7; ++k) s << ' ' << 1.0 + r / 10.0;
        s << '\n';
    }
    s << "K";
    for (int k = 0; k < 10; ++k) s << ' ' << 0.025 * k;
    s << '\n';
    for (const double J : {0.7, 1.0, 1.5, 2.0}) {
        s << "K " << J;
        for (int k = 0; k < 10; ++k) s << ' ' << 1.0 - 0.5 * (0.025 * k);
        s << '\n';
    }
    s << "Z\n";
    return s.str();
}

// A Model for the bridge routines: "ERROR.CHK" open, `structures` structures
// with inflow nodes 10, 20, ... and cell roughness 0.04 at those nodes.
inline std::unique_ptr<Model> bridge_model(const testing::ProjectDir& dir, int structures = 2, bool metric = false) {
    auto m = std::make_unique<Model>();
    m->files = records::UnitTable(dir.path());
    m->input.check.set_echo(nullptr);
    EXPECT_TRUE(m->input.check.open(dir.path()).ok());
    m->units = make_unit_system(metric ? UNITS_METRIC : UNITS_ENGLISH);
    m->driver.HYDRAULIC_DEPTH_MIN = metric ? 0.03f : 0.1f;
    auto& st = m->structures;
    st.HYDSTR_COUNT = structures;
    st.IFPORCHAN.assign(structures, 0);
    st.HYDSTR_INFLOW_NODE.assign(structures);
    st.HYDSTR_OUTFLOW_NODE.assign(structures);
    st.HYDSTR_NAME.assign(structures);
    st.ICURVTABLE.assign(structures, 3);
    st.HYDSTR_BRIDGE_NO.assign(structures, 0);
    st.HYDSTR_BRIDGE_Q_PREV.assign(structures, 0.0);
    for (int s = 1; s <= structures; ++s) {
        st.HYDSTR_INFLOW_NODE(s) = 10 * s;
        st.HYDSTR_OUTFLOW_NODE(s) = 10 * s + 1;
        st.HYDSTR_NAME(s) = "BRIDGE" + std::to_string(s);
    }
    m->floodplain.OVR_MANNING_N.assign(static_cast<std::size_t>(10 * structures + 1), 0.04);
    m->input.check.begin_file("HYSTRUC.DAT");
    return m;
}

// Opens "HYSTRUC.DAT" (and "HYSTRUC.BAC") as the structure reader does.
inline void open_structure_file(Model& m, bool backup = false) {
    ASSERT_TRUE(m.files.open(68, "HYSTRUC.DAT", records::OpenMode::existing).ok());
    if (backup) {
        ASSERT_TRUE(m.files.open(69, "HYSTRUC.BAC", records::OpenMode::replace).ok());
    }
}

// Counting pass over the "B" records of the file.
inline Flow count_bridges(Model& m, int b_records) {
    for (int i = 0; i < b_records; ++i) {
        const Flow f = count_bridge_record(m);
        if (f != Flow::go_on) return f;
    }
    return Flow::go_on;
}

// A project with its structure file, bridge sections and coefficient file,
// the structure file open and its `b_records` "B" records counted.
inline std::unique_ptr<Model> counted_project(const testing::ProjectDir& dir, const std::string& hystruc,
                                              const std::string& xsec, int structures, int b_records,
                                              bool backup = false) {
    dir.write("HYSTRUC.DAT", hystruc);
    dir.write("BRIDGE_XSEC.DAT", xsec);
    dir.write("BRIDGE_COEFF_DATA.DAT", coefficient_file());
    auto m = bridge_model(dir, structures);
    open_structure_file(*m, backup);
    EXPECT_EQ(count_bridges(*m, b_records), Flow::go_on);
    return m;
}

// The rectangular opening used by the discharge tests: 50 ft wide, bed 100,
// banks 110, stations 0 and 50 (vertical walls), low chord 108, deck 112.
// Area 50 y, wetted perimeter 50 + 2 y, top width 50 at depth y.
inline std::string rectangle_xsec(int node, double dz = 0.0) {
    std::ostringstream s;
    s << "X " << node << '\n';
    s << "0 " << 110 + dz << ' ' << 110 + dz << '\n';
    s << "0 " << 100 + dz << ' ' << 100 + dz << '\n';
    s << "25 " << 100 + dz << ' ' << 100 + dz << '\n';
    s << "50 " << 100 + dz << ' ' << 100 + dz << '\n';
    s << "50 " << 110 + dz << ' ' << 110 + dz << '\n';
    s << "50 " << 110 + dz << ' ' << 110 + dz << '\n';
    return s.str();
}

// The two "B" lines of a bridge: type and user coefficients, then the opening.
struct BridgeLines {
    int type = 1;
    double user_coef = 0.0;
    double width = 50, length = 30, n = 0.035, approach = 60, low_chord = 108, deck = 112, weir_length = 60;
    double pier = 0, f1 = 1, f2 = 1, weir_coef = 3.0, wingwall = 0, flow_angle = 0, abut1 = 0, abut2 = 0;
    std::string text() const {
        std::ostringstream s;
        s << "B " << type << ' ' << user_coef << " 0 0 0 0 0 0 0\n";
        s << "B " << width << ' ' << length << ' ' << n << ' ' << approach << ' ' << low_chord << ' ' << deck << ' '
          << weir_length << ' ' << pier << ' ' << f1 << ' ' << f2 << ' ' << weir_coef << ' ' << wingwall << ' '
          << flow_angle << ' ' << abut1 << ' ' << abut2 << '\n';
        return s.str();
    }
};

// A project of one bridge on structure 1, read and set up.
inline std::unique_ptr<Model> one_bridge(const testing::ProjectDir& dir, const BridgeLines& lines,
                                         bool metric = false, const std::string& xsec = rectangle_xsec(10)) {
    dir.write("HYSTRUC.DAT", lines.text());
    dir.write("BRIDGE_XSEC.DAT", xsec);
    dir.write("BRIDGE_COEFF_DATA.DAT", coefficient_file());
    auto m = bridge_model(dir, 1, metric);
    open_structure_file(*m);
    EXPECT_EQ(count_bridges(*m, 2), Flow::go_on);
    EXPECT_EQ(read_bridge_records(*m, 1), Flow::go_on);
    m->bridge.BRIDGE_INFLOW_Q(1) = 1.0e6;
    return m;
}

}  // namespace rivula::structures::test
