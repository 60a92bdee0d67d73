// The storm-drain engine's input "SWMM.INP" against the inlet list, the inlet
// file in the engine's junction order ("SWMMRIVULA.NEW"), the engine paths,
// the default rain file "swmm.rain" and the engine's start call.
//
// Inlets and outfalls are tied to the engine's nodes by name: the start call
// names the engine's slots, so inlet i exchanges with the junction of its own
// name whatever the order of the inlet file. Every inlet must therefore be a
// junction of "SWMM.INP" and every outfall of "SWMMOUTF.DAT" an outfall there;
// an engine outfall that "SWMMOUTF.DAT" does not name discharges off the
// system.
#include <algorithm>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "common/record_values.h"
#include "input/record_checks.h"
#include "input/stormdrain_input.h"
#include "stormdrain/stormdrain.h"

namespace rivula::input {

namespace {

using records::IoResult;
using records::Layout;
using records::RecordFile;
using records::Value;
using stormdrain::sd_write;

constexpr int INP_UNIT = 1575;
constexpr int NEW_UNIT = 1576;
constexpr int RAIN_UNIT = 1558;
constexpr std::string_view INP_FILE = "SWMM.INP";
constexpr std::string_view RAIN_FILE = "swmm.rain";
constexpr std::size_t SECTION_WORD_LENGTH = 11;
constexpr std::size_t NODE_NAME_LENGTH = 50;
constexpr std::size_t PATH_LENGTH = 254;
constexpr std::size_t NEW_LINE_LENGTH = 200;
constexpr int SUBCATCHMENT_HEADER_LINES = 3;

using record_values::S;

const Layout& new_line() { static const Layout l("( A200 )"); return l; }
const Layout& order_message() { static const Layout l("( / / 2X A160 )"); return l; }
constexpr std::string_view ORDER_TEXT =
    "INLETS IN SWMMRIVULA.NEW FILE HAS BEEN ORDERED ACCORDING TO THE JUNCTION TABLE IN THE SWMM.INP. REVIEW "
    "SWMMRIVULA.NEW FILE AND RENAME IT AS SWMMRIVULA.DAT FILE";
const Layout& s1() {
    static const Layout l(R"(( / 2X "*** THERE ARE POTENTIAL DATA ERROR(S) IN FILE " A30 " ***" ))");
    return l;
}
const Layout& s2() {
    static const Layout l(
        R"(( / 2X " THERE IS A CONFLICT BETWEEN INLETS IN THE SWMMRIVULA.DAT FILE AND SUBCATCHMENTS IN THE SWMM.INP, FEATURES IN BOTH LISTS NEED TO BE IN THE SAME ORDER  " / ))");
    return l;
}
const Layout& s3() { static const Layout l(R"(( / 2X " THE DISCREPANCY STARTS AT INLET:   " A30 A18 / ))"); return l; }
const Layout& rain_line() { static const Layout l(R"(( 1X "*" 2X A 2X A 2X A 2X A 2X "00" 2X "0.001" ))"); return l; }


// The scan ran into the end of "SWMM.INP" (or the file is missing or empty).
Flow engine_input_error(Model& m, long line, std::string_view what) {
    return record_error(m, INP_FILE, line, what, SWMM_CODE);
}

struct Scan {
    int k = 0;                 // inlet junctions seen
    bool order_written = false;
};

// The junction section: inlet junctions (names beginning with "I") against
// the inlets, written to "SWMMRIVULA.NEW" in junction order.
Flow junction_scan(Model& m, RecordFile& inp, Scan& scan, const std::vector<std::string>& lines) {
    auto& sd = m.stormdrain;
    for (;;) {
        std::string name;
        const IoResult r = inp.read({records::text(name, NODE_NAME_LENGTH)});
        if (r.eof()) return engine_input_error(m, r.line, "THE FILE ENDS INSIDE THE JUNCTION SECTION");
        if (!r.ok()) return read_error_in(m, INP_FILE, r);
        if (name[0] == '[') return Flow::go_on;
        if (name[0] != 'I') continue;
        ++scan.k;
        if (scan.k == 1) {
            if (auto f = open_output_file(m, NEW_UNIT, "SWMMRIVULA.NEW"); f != Flow::go_on) return f;
        }
        const std::string junction = trimmed(name);
        int inlet = 0;
        if (scan.k <= sd.SWMM_NINLETS && sd.SWMM_INLET_NAME(scan.k) == junction) {
            inlet = scan.k;
        } else {
            if (!scan.order_written) {
                sd_write(m, order_message(), {S(ORDER_TEXT)});
                m.input.check.debug_record(DebugNote{1, SWMM_CODE, "General Error. " + std::string(ORDER_TEXT), true},
                                           false);
                scan.order_written = true;
            }
            for (int i = 1; i <= sd.SWMM_NINLETS && inlet == 0; ++i) {
                if (sd.SWMM_INLET_NAME(i) == junction) inlet = i;
            }
        }
        if (inlet >= 1 && static_cast<std::size_t>(inlet) <= lines.size()) {
            // The record's line, blank-padded on the right to 200 characters.
            std::string text = lines[static_cast<std::size_t>(inlet - 1)];
            text.resize(NEW_LINE_LENGTH, ' ');
            if (auto* f = m.files.file(NEW_UNIT)) f->write(new_line(), {S(text)});
        }
        if (scan.k >= sd.SWMM_NINLETS) return Flow::go_on;
    }
}

// The j-th subcatchment must drain to the j-th inlet.
Flow subcatchment_check(Model& m, RecordFile& inp) {
    auto& sd = m.stormdrain;
    auto& chk = m.input.check;
    for (int h = 0; h < SUBCATCHMENT_HEADER_LINES; ++h) {
        std::string skipped;
        const IoResult r = inp.read({records::text(skipped, 1)});
        if (r.eof()) return engine_input_error(m, r.line, "THE FILE ENDS INSIDE THE SUBCATCHMENT SECTION");
    }
    for (int j = 1; j <= sd.SWMM_NINLETS; ++j) {
        std::string first;
        IoResult r = inp.read({records::text(first, 1)});
        if (r.eof()) return engine_input_error(m, r.line, "THE FILE ENDS INSIDE THE SUBCATCHMENT SECTION");
        if (first != ";") inp.backspace();
        std::string name, second, outlet;
        r = inp.read({records::text(name, NODE_NAME_LENGTH), records::text(second, NODE_NAME_LENGTH),
                      records::text(outlet, NODE_NAME_LENGTH)});
        if (r.eof()) return engine_input_error(m, r.line, "THE FILE ENDS INSIDE THE SUBCATCHMENT SECTION");
        if (!r.ok()) return read_error_in(m, INP_FILE, r);
        if (trimmed(outlet) != sd.SWMM_INLET_NAME(j)) {
            sd_write(m, s1(), {S("SWMMRIVULA.DAT AND SWMM.INP")});
            sd_write(m, s2());
            sd_write(m, s3(), {S(trimmed(outlet)), S("IN THE INP FILE")});
            if (!chk.check_mode()) return Flow::end_of_program;
            chk.debug_record(DebugNote{sd.SWMM_INLET_CELL(j), SWMM_CODE,
                                       "There is a conflict between inlets in the SWMMRIVULA.DAT file and "
                                       "subcatchments in the SWMM.INP. Features in both lists need to be in the "
                                       "same order",
                                       true});
        }
        if (trimmed(name).empty()) break;
    }
    return Flow::go_on;
}

// The scan of "SWMM.INP" (its section order decides what is compared).
Flow scan_engine_input(Model& m, RecordFile& inp, const std::vector<std::string>& lines) {
    Scan scan;
    for (;;) {
        std::string word;
        const IoResult r = inp.read({records::text(word, SECTION_WORD_LENGTH)});
        if (r.eof()) return engine_input_error(m, r.line, "THE FILE ENDS BEFORE THE INLET JUNCTIONS ARE FOUND");
        if (!r.ok()) return read_error_in(m, INP_FILE, r);
        if (word == "[SUBCATCHME") return subcatchment_check(m, inp);
        if (word == "[JUNCTIONS]") {
            if (auto f = junction_scan(m, inp, scan, lines); f != Flow::go_on) return f;
        }
        if (word == "[OUTFALLS] " || scan.k >= m.stormdrain.SWMM_NINLETS) return Flow::go_on;
    }
}

// Every inlet a junction of "SWMM.INP", every outfall of "SWMMOUTF.DAT" an
// outfall there (a message names the link-file line of the record); an engine
// outfall not named in "SWMMOUTF.DAT" discharges off the system.
Flow node_names(Model& m, RecordFile& inp, const LinkFileRecords& link_records) {
    auto& sd = m.stormdrain;
    std::unordered_set<std::string> junctions, outfalls;
    inp.rewind();
    std::string line;
    std::string section;
    while (inp.read_line(line).ok()) {
        const auto start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == ';') continue;
        const auto end = line.find_first_of(" \t\r", start);
        const std::string token = line.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (token[0] == '[') {
            section = records::upper(token);
            continue;
        }
        if (section == "[JUNCTIONS]") junctions.insert(token);
        if (section == "[OUTFALLS]") outfalls.insert(token);
    }
    inp.rewind();
    // Each node of a link file must be a node of its kind in "SWMM.INP".
    auto each_known = [&m](std::string_view file, std::string_view kind, const Table<std::string>& names, int count,
                           const std::vector<long>& lines, const std::unordered_set<std::string>& known,
                           std::string_view what) {
        for (int k = 1; k <= count; ++k) {
            if (known.count(names(k)) != 0) continue;
            const auto at = static_cast<std::size_t>(k - 1);
            if (auto f = record_error(m, file, at < lines.size() ? lines[at] : 0,
                                      std::string(kind) + " " + std::to_string(k) + " \"" +
                                          records::printable(names(k)) + "\" IS NOT " + std::string(what),
                                      SWMM_CODE);
                f != Flow::go_on)
                return f;
        }
        return Flow::go_on;
    };
    if (auto f = each_known(SWMM_INLET_FILE, "INLET", sd.SWMM_INLET_NAME, sd.SWMM_NINLETS, link_records.inlet_line,
                            junctions, "A JUNCTION OF SWMM.INP");
        f != Flow::go_on)
        return f;
    if (auto f = each_known(SWMM_OUTFALL_FILE, "OUTFALL", sd.SWMM_OUTFALL_NAME, sd.SWMM_NOUTFALLS,
                            link_records.outfall_line, outfalls, "AN OUTFALL OF SWMM.INP");
        f != Flow::go_on)
        return f;
    std::unordered_set<std::string> named;
    for (int o = 1; o <= sd.SWMM_NOUTFALLS; ++o) named.insert(sd.SWMM_OUTFALL_NAME(o));
    for (const std::string& o : outfalls) {
        if (named.count(o) == 0) sd.SWMM_OUTFALLS_ALL_SURFACE = 0;
    }
    return Flow::go_on;
}

// A path text of the engine call: folder, "/" and the file, blank-padded (cut at 254).
std::string engine_path(const std::string& folder, std::string_view file) {
    std::string p = std::string(records::trim_right(folder)) + "/" + std::string(file);
    p.resize(PATH_LENGTH, ' ');
    return p;
}

Flow default_rain_file(Model& m) {
    if (records::file_exists(m.files.project_dir(), RAIN_FILE)) return Flow::go_on;
    if (auto f = open_output_file(m, RAIN_UNIT, RAIN_FILE); f != Flow::go_on) return f;
    const ui::DateTimeValues& d = m.input.DATE_TIME_VALUES;
    char day[12];
    std::snprintf(day, sizeof day, "%02d", d.day % 100);
    const std::string year = std::to_string(d.year);
    const std::string month = std::to_string(d.month);
    static const char* const HOURS[] = {"01", "02", "03", "04"};
    if (auto* f = m.files.file(RAIN_UNIT)) {
        for (const char* hour : HOURS) {
            f->write(rain_line(), {S(year), S(month), S(day), S(hour)});
        }
    }
    return Flow::go_on;
}

}  // namespace

Flow start_stormdrain_engine(Model& m, const LinkFileRecords& link_records) {
    auto& sd = m.stormdrain;
    if (!project_file_exists(m, INP_FILE)) {
        m.input.check.begin_file(INP_FILE);
        return engine_input_error(m, 0, "THE STORM-DRAIN ENGINE INPUT FILE IS MISSING");
    }
    if (auto f = open_data_file(m, INP_UNIT, INP_FILE, SWMM_CODE); f != Flow::go_on) return f;
    RecordFile* inp = m.files.file(INP_UNIT);
    if (inp == nullptr) return Flow::go_on;
    m.input.check.begin_file(INP_FILE);
    if (auto f = scan_engine_input(m, *inp, link_records.inlet_text); f != Flow::go_on) return f;
    if (auto f = node_names(m, *inp, link_records); f != Flow::go_on) return f;

    const std::string folder = m.driver.PROJECT_DIR.empty() ? m.files.project_dir().string() : m.driver.PROJECT_DIR;
    sd.SWMM_INP_FILE = engine_path(folder, "swmm.INP");
    sd.SWMM_RPT_FILE = engine_path(folder, "swmm.RPT");
    sd.SWMM_OUT_FILE = engine_path(folder, "swmm.OUT");
    if (auto f = default_rain_file(m); f != Flow::go_on) return f;
    // Errors found so far leave the engine unstarted: the test point ends the reading.
    if (m.input.check.DATA_ERROR_FLAG == 1) return Flow::go_on;

    sd.SWMM_MODE = 1;
    sd.SWMM_FIRST_STEP = 1;
    sd.SWMM_EXCHANGE_TIME = sd.SWMM_EXCHANGE_TIME_PREV = 0.0;
    sd.SWMM_RETURN_FLAG.fill(0);
    sd.SWMM_VOL_TO_SD = 0.0;
    const bool go_on = stormdrain::SWMMFL(m);
    sd.SWMM_EXCHANGE = 0;
    sd.SWMM_MODE = 2;
    if (!go_on) return Flow::end_of_program;
    if (m.input.INPUT_STATUS == INPUT_FATAL) return Flow::return_now;
    return Flow::go_on;
}

}  // namespace rivula::input
