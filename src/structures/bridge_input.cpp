// The bridge records of the structure file.
//
// Counting pass: at every "B" record the bridge files are looked for; the first
// one opens "BRIDGE_XSEC.DAT" (project folder), the coefficient file (project
// folder, else the installation data folder) and the three bridge output files.
// Second pass: after the "S" record of a bridge structure its two "B" records
// are read, echoed, adjusted (pressure factors below 0.01 are 1, angles bounded,
// coefficients that do not apply to the type cleared), and the bridge's section
// and tables are set up.
#include <string>

#include "common/record_checks.h"
#include "structures/bridge.h"
#include "structures/bridge_input.h"

#ifndef RIVULA_SUPPORT_CONTACT
#define RIVULA_SUPPORT_CONTACT "THE ADDRESS GIVEN IN THE README"
#endif

namespace rivula::structures {

namespace {

using records::Layout;
using records::OpenMode;
using records::Value;

constexpr std::string_view STRUCTURE_FILE = "HYSTRUC.DAT";
constexpr std::string_view XSEC_FILE = "BRIDGE_XSEC.DAT";
constexpr std::string_view COEFF_FILE = "BRIDGE_COEFF_DATA.DAT";
constexpr std::string_view BRIDGE_CODE = "2000";
constexpr int BRIDGE_TYPE_MAX = 1000000;  // type numbers select tables; anything else is a typing slip

const Layout& missing_xsec_layout() {
    static const Layout l(
        R"(( 2X "*** STOP *** THE BRIDGE CROSS SECTION DATA FILE:  ""BRIDGE_XSEC.DAT"" IS MISSING FROM THE PROJECT FOLDER" ))");
    return l;
}
const Layout& missing_coeff_layout() {
    static const Layout l(
        R"(( 2X "*** STOP *** THE ""BRIDGE_COEFF_DATA.DAT"" FILE THAT CONTAINS THE BRIDGE COEFFICIENTS IS MISSING FROM THE PROJECT FOLDER. PLEASE CONTACT US AT " A ))");
    return l;
}
const Layout& text_layout() {
    static const Layout l("( 2X A )");
    return l;
}
const Layout& echo1_layout() {
    static const Layout l(R"(( 1X "B" 1X I5 8F8.3 ))");
    return l;
}
const Layout& echo2_layout() {
    static const Layout l(R"(( 1X "B" 2F8.2 F8.3 5F8.2 2F8.2 F7.3 2F7.2 2F10.2 ))");
    return l;
}

// A stop of the reading with the input-error status, without a debug record.
Flow stop_status_1(Model& m, const Layout& layout, std::initializer_list<Value> values) {
    m.input.check.write(layout, values);
    m.input.INPUT_STATUS = INPUT_DATA_ERROR;
    return Flow::status_1_end;
}

Flow open_output(Model& m, int unit, std::string_view name) {
    const auto r = m.files.open(unit, name, OpenMode::replace);
    if (r.ok()) return Flow::go_on;
    return record_error(m, name, 0, "THE FILE CANNOT BE WRITTEN: " + r.message, BRIDGE_CODE);
}

Flow open_input(Model& m, int unit, const std::filesystem::path& path, std::string_view name) {
    const auto r = m.files.open(unit, path.string(), OpenMode::existing);
    if (!r.ok()) return record_error(m, name, 0, "THE FILE CANNOT BE READ: " + r.message, BRIDGE_CODE,
                                     Severity::stop_with_status_1);
    m.input.reading_units.push_back(unit);
    return Flow::go_on;
}

// A file name found in several letter cases in the project folder.
Flow ambiguous(Model& m, std::string_view name) {
    return record_error(m, name, 0, "THE PROJECT FOLDER HOLDS THIS NAME IN SEVERAL LETTER CASES", BRIDGE_CODE,
                        Severity::stop_with_status_1);
}

// A data error of the bridge of `structure`, naming the structure and the value.
Flow bridge_error(Model& m, int structure, long line, const std::string& what) {
    std::string name;
    if (m.structures.HYDSTR_NAME.holds(structure)) name = std::string(records::trim_right(m.structures.HYDSTR_NAME(structure)));
    const std::string text = "STRUCTURE " + std::to_string(structure) + (name.empty() ? "" : " (" + name + ")") +
                             ", BRIDGE RECORDS: " + what;
    return record_error(m, STRUCTURE_FILE, line, text, BRIDGE_CODE);
}

std::string number(float v) {
    std::string s = records::list_directed({Value(v)});
    while (!s.empty() && (s.front() == ' ')) s.erase(s.begin());
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    return s;
}

// Values that divide the method's terms: width, lengths and the type. False
// when one is wrong (its data error is written; the bridge is not set up).
bool check_values(Model& m, int structure, int b, long line1, long line2, Flow& f) {
    const BridgeState& br = m.bridge;
    f = Flow::go_on;
    bool ok = true;
    auto positive = [&](float v, const char* what) {
        if (v > 0.0f) return;
        ok = false;
        f = bridge_error(m, structure, line2, std::string(what) + " " + number(v) + " MUST BE ABOVE 0");
    };
    positive(br.BRIDGE_OPENING_WIDTH(b), "OPENING WIDTH");
    positive(br.BRIDGE_LENGTH(b), "BRIDGE LENGTH");
    positive(br.BRIDGE_APPROACH_LENGTH(b), "APPROACH LENGTH");
    const int type = br.BRIDGE_TYPE(b);
    if (type < 0 || type > BRIDGE_TYPE_MAX) {
        ok = false;
        f = bridge_error(m, structure, line1, "BRIDGE TYPE " + std::to_string(type) + " IS NOT A TYPE");
    }
    return ok;
}

// The two "B" lines of bridge b.
Flow read_lines(Model& m, records::RecordFile& in, int b, long& line1, long& line2) {
    BridgeState& br = m.bridge;
    std::string tag;
    line1 = in.next_line();
    const records::IoResult r1 =
        in.read({records::text(tag, 1), br.BRIDGE_TYPE(b), br.BRIDGE_USER_COEF(b), br.BRIDGE_USER_BASELINE(b),
                 br.BRIDGE_USER_FROUDE(b), br.BRIDGE_USER_WINGWALL(b), br.BRIDGE_USER_FLOW_ANGLE(b),
                 br.BRIDGE_USER_ABUT_DEPTH(b), br.BRIDGE_USER_ABUT_SLOPE(b), br.BRIDGE_USER_PIER(b)});
    if (auto f = required_in(m, STRUCTURE_FILE, r1, "the first bridge record"); f != Flow::go_on) return f;
    echo(m, HYSTRUC_BAC_UNIT, echo1_layout(),
         {int_value(br.BRIDGE_TYPE(b)), Value(br.BRIDGE_USER_COEF(b)), Value(br.BRIDGE_USER_BASELINE(b)),
          Value(br.BRIDGE_USER_FROUDE(b)), Value(br.BRIDGE_USER_WINGWALL(b)), Value(br.BRIDGE_USER_FLOW_ANGLE(b)),
          Value(br.BRIDGE_USER_ABUT_DEPTH(b)), Value(br.BRIDGE_USER_ABUT_SLOPE(b)), Value(br.BRIDGE_USER_PIER(b))});
    line2 = in.next_line();
    const records::IoResult r2 =
        in.read({records::text(tag, 1), br.BRIDGE_OPENING_WIDTH(b), br.BRIDGE_LENGTH(b), br.BRIDGE_MANNING_N(b),
                 br.BRIDGE_APPROACH_LENGTH(b), br.BRIDGE_LOW_CHORD_ELEV(b), br.BRIDGE_DECK_ELEV(b),
                 br.BRIDGE_DECK_WEIR_LENGTH(b), br.BRIDGE_PIER_WIDTH(b), br.BRIDGE_PRESSURE_FACTOR(b),
                 br.BRIDGE_PRESSURE_FACTOR2(b), br.BRIDGE_DECK_WEIR_COEF(b), br.BRIDGE_WINGWALL_ANGLE(b),
                 br.BRIDGE_FLOW_ANGLE(b), br.BRIDGE_ABUT_ELEV1(b), br.BRIDGE_ABUT_ELEV2(b)});
    if (auto f = required_in(m, STRUCTURE_FILE, r2, "the second bridge record"); f != Flow::go_on) return f;
    echo(m, HYSTRUC_BAC_UNIT, echo2_layout(),
         {Value(br.BRIDGE_OPENING_WIDTH(b)), Value(br.BRIDGE_LENGTH(b)), Value(br.BRIDGE_MANNING_N(b)),
          Value(br.BRIDGE_APPROACH_LENGTH(b)), Value(br.BRIDGE_LOW_CHORD_ELEV(b)), Value(br.BRIDGE_DECK_ELEV(b)),
          Value(br.BRIDGE_DECK_WEIR_LENGTH(b)), Value(br.BRIDGE_PIER_WIDTH(b)), Value(br.BRIDGE_PRESSURE_FACTOR(b)),
          Value(br.BRIDGE_PRESSURE_FACTOR2(b)), Value(br.BRIDGE_DECK_WEIR_COEF(b)), Value(br.BRIDGE_WINGWALL_ANGLE(b)),
          Value(br.BRIDGE_FLOW_ANGLE(b)), Value(br.BRIDGE_ABUT_ELEV1(b)), Value(br.BRIDGE_ABUT_ELEV2(b))});
    return Flow::go_on;
}

// Derived values and the coefficients that do not apply to the type.
void adjust(BridgeState& br, int b) {
    if (br.BRIDGE_PRESSURE_FACTOR(b) < 0.01f) br.BRIDGE_PRESSURE_FACTOR(b) = 1.0f;
    if (br.BRIDGE_PRESSURE_FACTOR2(b) < 0.01f) br.BRIDGE_PRESSURE_FACTOR2(b) = 1.0f;
    br.BRIDGE_WINGWALL_ANGLE(b) = std::min(br.BRIDGE_WINGWALL_ANGLE(b), 60.0f);
    br.BRIDGE_FLOW_ANGLE(b) = std::min(br.BRIDGE_FLOW_ANGLE(b), 45.0f);
    if (br.BRIDGE_OPENING_WIDTH(b) > 0.0f) br.BRIDGE_LENGTH_RATIO(b) = br.BRIDGE_LENGTH(b) / br.BRIDGE_OPENING_WIDTH(b);
    const int type = br.BRIDGE_TYPE(b);
    if (type == 1 || type > 3) br.BRIDGE_USER_ABUT_DEPTH(b) = 0.0f;
    if (type <= 3 || type >= 7) br.BRIDGE_USER_ABUT_SLOPE(b) = 0.0f;
}

// Messages of the bridge files go under their own file marker; the structure
// file's marker is put back afterwards.
Flow set_up(Model& m, int b) {
    auto& chk = m.input.check;
    chk.begin_file(XSEC_FILE);
    Flow f = BRIDGE_XSECREAD(m, b);
    if (f == Flow::go_on) {
        m.bridge.BRIDGE_TABLE_MODE = 0;
        f = BRIDGE_SETUP(m, b);
        m.bridge.BRIDGE_TABLE_MODE = 1;
    }
    if (f == Flow::go_on) chk.begin_file(STRUCTURE_FILE);
    return f;
}

}  // namespace

Flow count_bridge_record(Model& m) {
    BridgeState& br = m.bridge;
    const auto& dir = m.files.project_dir();
    if (!m.files.is_open(BRIDGE_XSEC_UNIT)) {
        const auto found = records::find_file(dir, XSEC_FILE);
        if (found.status == records::Lookup::ambiguous) return ambiguous(m, XSEC_FILE);
        if (found.status != records::Lookup::found) return stop_status_1(m, missing_xsec_layout(), {});
        if (auto f = open_input(m, BRIDGE_XSEC_UNIT, found.path, XSEC_FILE); f != Flow::go_on) return f;
    }
    if (!m.files.is_open(BRIDGE_COEFF_UNIT)) {
        auto found = records::find_file(dir, COEFF_FILE);
        if (found.status == records::Lookup::ambiguous) return ambiguous(m, COEFF_FILE);
        const std::filesystem::path data_dir = bridge_install_data_dir(m);
        if (found.status != records::Lookup::found) found = records::find_file(data_dir, COEFF_FILE);
        if (found.status != records::Lookup::found) {
            m.input.check.write(missing_coeff_layout(), {Value(std::string_view(RIVULA_SUPPORT_CONTACT))});
            const std::string places = "SEARCHED: THE PROJECT FOLDER " + dir.string() + " AND THE DATA FOLDER " +
                                       data_dir.string();
            return stop_status_1(m, text_layout(), {Value(std::string_view(places))});
        }
        if (auto f = open_input(m, BRIDGE_COEFF_UNIT, found.path, COEFF_FILE); f != Flow::go_on) return f;
        br.coeff_file_path = found.path;
    }
    if (!m.files.is_open(BRIDGE_FLOW_GEOMETRY_UNIT)) {
        if (auto f = open_output(m, BRIDGE_FLOW_GEOMETRY_UNIT, "BRIDGE_FLOW_GEOMETRY.OUT"); f != Flow::go_on) return f;
        if (auto f = open_output(m, BRIDGE_DISCHARGE_UNIT, "BRIDGE_DISCHARGE.OUT"); f != Flow::go_on) return f;
        if (auto f = open_output(m, BRIDGE_COEFFICIENTS_UNIT, "BRIDGE_COEFFICIENTS.OUT"); f != Flow::go_on) return f;
    }
    ++br.NBRIDGES;
    return Flow::go_on;
}

Flow read_bridge_records(Model& m, int structure) {
    BridgeState& br = m.bridge;
    records::RecordFile* in = m.files.file(HYSTRUC_UNIT);
    if (in == nullptr) return Flow::go_on;
    if (br.BRIDGE_HYDSTR_NO.size() == 0) BRIDGE_ALLOC(m);
    auto& st = m.structures;
    if (st.HYDSTR_BRIDGE_NO.size() < static_cast<std::size_t>(st.HYDSTR_COUNT)) {
        st.HYDSTR_BRIDGE_NO.resize(static_cast<std::size_t>(st.HYDSTR_COUNT), 0);
    }

    std::string tag;
    const records::IoResult r = in->read({records::text(tag, 1)});
    if (r.eof()) return Flow::go_on;  // the file ends: no bridge records for this structure
    if (!r.ok()) return read_error_in(m, STRUCTURE_FILE, r);
    in->backspace();
    if (tag[0] != 'B') return Flow::go_on;  // not a bridge record: left for the structure pass, no bridge

    const int b = br.next_bridge;
    if (!br.BRIDGE_HYDSTR_NO.holds(b)) {
        return bridge_error(m, structure, in->next_line(),
                            "MORE BRIDGES THAN \"B\" RECORDS COUNTED (" + std::to_string(br.NBRIDGES) + ")");
    }
    if (!st.HYDSTR_BRIDGE_NO.holds(structure)) {
        return bridge_error(m, structure, in->next_line(), "THE STRUCTURE IS NOT IN THE STRUCTURE LIST");
    }
    br.BRIDGE_HYDSTR_NO(b) = structure;
    st.HYDSTR_BRIDGE_NO(structure) = b;
    long line1 = 0, line2 = 0;
    if (auto f = read_lines(m, *in, b, line1, line2); f != Flow::go_on) return f;
    adjust(br, b);
    br.next_bridge = b + 1;
    Flow f = Flow::go_on;
    if (!check_values(m, structure, b, line1, line2, f)) return f;
    return set_up(m, b);
}

}  // namespace rivula::structures
