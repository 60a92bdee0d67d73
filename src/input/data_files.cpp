// Opening of the component files by switch, their echo copies and the report
// and scratch files of the components, in one place before the sections read.
//
// Echo rule: with IBACKUP 1 every section writes each record it has read, in
// its own fixed layout, to the echo copy (same name, extension ".BAC"). With
// IBACKUP 0 no echo copy is opened or written. Input files and echo copies are
// closed at the end of reading; report and scratch files stay open for the run.
#include "input/sections.h"

namespace rivula::input {

namespace {

using records::Layout;
using records::OpenMode;

const Layout& conflict_layout() {
    static const Layout layout(
        R"(( / 2X "ERROR IN THE CONT.DAT FILE, MUDFLOW (MUD=1)AND CONVENTIONAL SEDIMENT TRANSPORT (ISED=1) CANNOT BE MODELED IN THE SAME SIMULATION" ))");
    return layout;
}

const Layout& unwritable_layout() {
    static const Layout layout(R"(( / 2X "THE FILE " A " CANNOT BE WRITTEN: " A ))");
    return layout;
}

// An echo copy: written over from its start, closed at the end of reading.
Flow open_echo(Model& m, int unit, std::string_view name) {
    const auto r = open_reader_file(m, unit, name, OpenMode::replace);
    if (r.ok()) return Flow::go_on;
    const std::string text = "General Error. File " + std::string(name) + " cannot be written";
    return m.input.check.error(Severity::stop_after_checks, unwritable_layout(),
                               {records::Value(name), records::Value(std::string_view(r.message))},
                               DebugNote{1, "100", text, true});
}

// A scratch file that a continued run appends to: a new file for a new run; for a
// continued run the existing file, positioned at its end (it must exist).
Flow open_scratch(Model& m, int unit, std::string_view name, bool binary) {
    const bool continued = m.input.CONTINUE_SIMULATION == 1;
    if (continued) {
        const auto found = records::find_file(m.files.project_dir(), name);
        if (found.status != records::Lookup::found) return m.input.check.missing_file(name, "100");
        const std::string actual = found.path.filename().string();
        const auto r = binary ? m.files.open_binary(unit, actual, OpenMode::append)
                              : m.files.open(unit, actual, OpenMode::append);
        if (r.ok()) return Flow::go_on;
    } else {
        const auto r = binary ? m.files.open_binary(unit, name, OpenMode::replace)
                              : m.files.open(unit, name, OpenMode::replace);
        if (r.ok()) return Flow::go_on;
    }
    return open_output_file(m, unit, name);  // reports why it cannot be written
}

}  // namespace

Flow open_data_files(Model& m) {
    auto& c = m.control;
    auto& chk = m.input.check;
    const bool backup = c.IBACKUP == 1;
    Flow f = Flow::go_on;
    auto failed = [&f](Flow x) {
        f = x;
        return x != Flow::go_on;
    };

    // 1. Echo copies of the grid and of the inflow and outflow files.
    if (backup) {
        if (failed(open_echo(m, 41, "FPLAIN.BAC"))) return f;
        if (failed(open_echo(m, 44, "INFLOW.BAC"))) return f;
        if (failed(open_echo(m, 51, "OUTFLOW.BAC"))) return f;
        if (failed(open_echo(m, 397, "TOPO.BAC"))) return f;
        if (failed(open_echo(m, 398, "MANNINGS_N.BAC"))) return f;
    }

    // 2. Mudflow and sediment transport exclude each other.
    if (c.MUD == 1 && c.ISED == 1) {
        chk.step_back(1);
        if (failed(chk.error(Severity::stop_at_once, conflict_layout(), {},
                             DebugNote{1, "100",
                                       "General Error. Mudflow (MUD=1) and conventional sediment transport (ISED=1) "
                                       "cannot be modeled in the same simulation. Review CONT.DAT file",
                                       false})))
            return f;
    }

    // 3. The files of each component.
    if (c.ISED == 1 || c.MUD == 1) {
        if (failed(open_data_file(m, 39, "SED.DAT", "6000"))) return f;
        if (backup && failed(open_echo(m, 49, "SED.BAC"))) return f;
        if (c.ISED == 1) {
            if (failed(open_output_file(m, 17, "SEDFP.OUT"))) return f;
            if (c.ICHANNEL == 1) {
                if (failed(open_output_file(m, 18, "SEDCHAN.OUT"))) return f;
                if (failed(open_output_file(m, 1717, "SEDCHAN_OR_FP.OUT"))) return f;
            }
            if (failed(open_output_file(m, 88, "SEDTRAN.OUT"))) return f;
        }
        if (c.MUD == 1 && failed(open_output_file(m, 1779, "CVFPMAX.OUT"))) return f;
        if (c.ISED == 1 && c.ICHANNEL == 0 && failed(open_output_file(m, 26, "FPREV.NEW"))) return f;
    }

    if (c.IRAIN == 1) {
        if (backup && failed(open_echo(m, 42, "RAIN.BAC"))) return f;
        if (failed(open_data_file(m, 32, "RAIN.DAT", "600"))) return f;
    }

    if (c.MULTCHN_SWITCH >= 1) {
        if (c.FLOODWAY_SWITCH != 1) {
            if (failed(open_data_file(m, 38, "MULT.DAT", "100"))) return f;
            if (backup && failed(open_echo(m, 48, "MULT.BAC"))) return f;
            if (failed(open_output_file(m, 25, "MULTCHN.OUT"))) return f;
        } else {
            c.MULTCHN_SWITCH = 0;
        }
    }

    if (c.INFIL == 1) {
        if (backup && failed(open_echo(m, 43, "INFIL.BAC"))) return f;
        if (failed(open_data_file(m, 33, "INFIL.DAT", "700"))) return f;
        if (failed(open_output_file(m, 67, "INFILHY.OUT"))) return f;
        if (failed(open_output_file(m, 111, "FPINFILTRATION.OUT"))) return f;
    }

    if (c.EVAP_SWITCH == 1) {
        if (failed(open_data_file(m, 95, "EVAPOR.DAT", "100"))) return f;
        if (backup && failed(open_echo(m, 35, "EVAPOR.BAC"))) return f;
    }

    if (c.STREET_SWITCH >= 1) {
        if (failed(open_data_file(m, 52, "STREET.DAT", "3000"))) return f;
        if (backup && failed(open_echo(m, 53, "STREET.BAC"))) return f;
        if (failed(open_output_file(m, 23, "STREET.OUT"))) return f;
        if (failed(open_output_file(m, 72, "STVELDIR.OUT"))) return f;
        if (failed(open_output_file(m, 73, "STVEL.OUT"))) return f;
        if (failed(open_output_file(m, 75, "STRELEV.OUT"))) return f;
        if (failed(open_output_file(m, 128, "VELTIMEST.OUT"))) return f;
    }

    if (c.LEVEE_SWITCH == 1) {
        if (failed(open_data_file(m, 57, "LEVEE.DAT", "100"))) return f;
        if (backup && failed(open_echo(m, 58, "LEVEE.BAC"))) return f;
        if (failed(open_scratch(m, 159, "LEVOVERTOP.TMP", true))) return f;
        if (failed(open_output_file(m, 161, "LEVEEDEFIC.OUT"))) return f;
        if (failed(open_output_file(m, 1601, "LEVOVERTOPMAX.OUT"))) return f;
    }

    if (c.ARF_SWITCH != 0) {
        if (failed(open_data_file(m, 37, "ARF.DAT", "3000"))) return f;
        if (backup && failed(open_echo(m, 47, "ARF.BAC"))) return f;
    }

    if (c.HYDSTR_SWITCH == 1) {
        if (failed(open_data_file(m, HYSTRUC_UNIT, "HYSTRUC.DAT", "2000"))) return f;
        if (backup && failed(open_echo(m, HYSTRUC_BAC_UNIT, "HYSTRUC.BAC"))) return f;
        if (failed(open_output_file(m, 70, "HYDROSTRUCT.OUT"))) return f;
        if (failed(open_scratch(m, 71, "HYDROSTRUCT.TMP", false))) return f;
    }

    if (c.ICHANNEL >= 1) {
        if (failed(open_output_file(m, 26, "FPREV.NEW"))) return f;
        if (backup && failed(open_echo(m, 46, "CHAN.BAC"))) return f;
        if (failed(open_output_file(m, 8, "CHMAX2.TMP"))) return f;
        if (failed(open_output_file(m, 13, "HYCHAN.TMP"))) return f;
        if (failed(open_output_file(m, 14, "CHANMAX.OUT"))) return f;
        if (failed(open_data_file(m, 36, "CHAN.DAT", "1000"))) return f;
        if (failed(open_output_file(m, 56, "CHANNEL.CHK"))) return f;
        if (failed(open_output_file(m, 61, "DEPCH.OUT"))) return f;
        if (failed(open_output_file(m, 261, "DEPCHFINAL.OUT"))) return f;
        if (failed(open_output_file(m, 262, "VELCHFINAL.OUT"))) return f;
        if (failed(open_output_file(m, 263, "CHAN_INTERIOR_NODES.OUT"))) return f;
        if (failed(open_output_file(m, 66, "CHVOLUME.OUT"))) return f;
        if (failed(open_output_file(m, 74, "CHNBEDEL.OUT"))) return f;
        if (failed(open_output_file(m, 86, "CHANBANKEL.CHK"))) return f;
        m.input.reading_units.push_back(86);  // closed with the channel input at the end of reading
        if (failed(open_output_file(m, 87, "OVERBANK.OUT"))) return f;
        if (failed(open_output_file(m, 93, "CHANWS.OUT"))) return f;
        if (failed(open_output_file(m, 117, "VELTIMEC.OUT"))) return f;
    }
    return Flow::go_on;
}

}  // namespace rivula::input
