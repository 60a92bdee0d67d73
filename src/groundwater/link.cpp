// The surface side of the groundwater link.
#include "groundwater/link.h"

#include <algorithm>
#include <cstdlib>

#include "model/model.h"
#include "platform/records/records.h"

namespace rivula::groundwater {

namespace {

using records::Layout;
using records::OpenMode;
using records::Value;

constexpr std::size_t NAME_LENGTH = 200;

records::RecordFile* file(rivula::Model& m, int unit) { return m.files.file(unit); }

// A failed open is passed over without a message; the later writers of that unit then skip their
// lines because file() gives them null. An empty header creates the file with nothing in it.
void write_header(rivula::Model& m, int unit, std::string_view name, std::string_view header) {
    if (!m.files.open(unit, name, OpenMode::replace).ok()) return;
    if (!header.empty()) file(m, unit)->write(header);
}

// One integer of a conversion record; false when the token is not one.
bool parse_int(std::string_view token, long& value) {
    // Eighteen characters fit a 64-bit long, so strtol cannot overflow there; an empty token is
    // refused because strtol would read it as 0.
    if (token.empty() || token.size() > 18) return false;
    std::string t(token);
    char* end = nullptr;
    value = std::strtol(t.c_str(), &end, 10);
    // The whole token must be used up: "12x" stops at the x and is refused.
    return end && *end == '\0';
}

// The first two blank- or comma-separated tokens of a line.
std::vector<std::string_view> first_tokens(std::string_view line, std::size_t count) {
    // The tokens are views into the line, so it must outlive them. One comma is taken between two
    // tokens, so an empty field comes back as an empty token: "3,,4" gives "3" and "", which
    // parse_int refuses.
    std::vector<std::string_view> tokens;
    std::size_t i = 0;
    while (i < line.size() && tokens.size() < count) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        if (i < line.size() && line[i] == ',' && !tokens.empty()) ++i;
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        if (i >= line.size()) break;
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != ',') ++i;
        tokens.push_back(line.substr(start, i - start));
    }
    return tokens;
}

const Layout& totals_layout() {
    static const Layout layout("( A10 F12.2 A55 F14.2 )");
    return layout;
}

}  // namespace

void coupling_message(rivula::Model& m, std::string_view text) {
    if (records::RecordFile* f = file(m, MODFLOW_ERROR_UNIT)) f->write(std::string(" ") + std::string(text));
    static const Layout layout("( / 2X A )");
    m.input.check.write(layout, {Value(text)});
}

// MODFLOW_ERROR.CHK comes first because it carries the coupling's messages, and only its failure
// stops the set-up; a listing that cannot be opened is left out.
bool open_link_files(rivula::Model& m) {
    if (!m.files.open(MODFLOW_ERROR_UNIT, "MODFLOW_ERROR.CHK", OpenMode::replace).ok()) {
        coupling_message(m, "MODFLOW_ERROR.CHK CANNOT BE CREATED IN THE PROJECT FOLDER");
        return false;
    }
    write_header(m, FP_VOLUMES_UNIT, "MODFLOW FP INFILTRATION VOLUMES.OUT",
                 "       Time      Grid   ACCUMULATED INFIL VOLUME FP (FT^3 or M^3)");
    write_header(m, FP_TOTALS_UNIT, "MODFLOW FP INFILTRATION TOTALS.OUT", "");
    write_header(m, FP_RETURN_UNIT, "RIVULA MODFLOW FP RETURN EXCHANGE.OUT",
                 "     Time       Grid   Surf Depth     Corrected Surf Depth   Grid Area     Groundwater Vol to Surf"
                 "     Column     Row     GW Depth Above Surface Depth ");
    write_header(m, FP_ELEV_UNIT, "FPMODFLOWELEV.OUT",
                 "     GRID       BED ELEV     MODFLOW COLUMN     MODFLOW ROW    MODFLOW BED ELEVATION    ELEV DIFFERENCE");
    if (m.control.ICHANNEL == 1) {
        write_header(m, CH_VOLUMES_UNIT, "MODFLOW CHANNEL INFILTRATION VOLUMES.OUT",
                     "       Time        Grid       CH Grid    ACCUMULATED INF VOL CH (FT^3 or M^3)");
        write_header(m, CH_TOTALS_UNIT, "MODFLOW CHANNEL INFILTRATION TOTALS.OUT", "");
        write_header(m, CH_RETURN_UNIT, "RIVULA MODFLOW CH RETURN EXCHANGE.OUT",
                     "     Time      Grid     CH GRID          CH Depth         Water Exchange Vol       Column"
                     "               Row        GW Depth   Added Depth (to CH Bed Elev)");
        write_header(m, CH_ELEV_UNIT, "CHMODFLOWELEV.OUT",
                     "     GRID       CHANNEL BED ELEV     MODFLOW COLUMN     MODFLOW ROW    MODFLOW BED ELEVATION    "
                     "ELEV DIFFERENCE");
    }
    return true;
}

// The order is needed: the conversion file's name comes from the name just read, and its records
// are stored in tables that must already have their size.
bool INIT_MODFLOW_LINK(rivula::Model& m, int element_count) {
    if (!READ_MODFLOW_FILE(m)) return false;
    ALLOCATE_MODFLOW_VARIABLES(m, element_count);
    return READ_GRIDCONVERSION(m, element_count);
}

bool READ_MODFLOW_FILE(rivula::Model& m) {
    static const Layout missing("( A100 )");
    const auto found = records::find_file(m.files.project_dir(), "MODFLOW.DAT");
    records::RecordFile in;
    std::string line;
    // A missing file, one that cannot be opened and a blank first line all end in the same
    // message; each test runs only when the one before it passed.
    const bool read = found.status == records::Lookup::found && in.open(found.path, OpenMode::existing).ok() &&
                      in.read_line(line).ok() && !records::trim_right(line).empty();
    if (!read) {
        const std::string_view text = "MODFLOW.DAT FILE IS EMPTY OR DOES NOT EXIST. IT CONTAINS THE MODFLOW FILENAME.";
        if (records::RecordFile* f = file(m, MODFLOW_ERROR_UNIT)) f->write(missing, {Value(text)});
        static const Layout layout("( / 2X A )");
        m.input.check.write(layout, {Value(text)});
        return false;
    }
    // Cut first, then trimmed, so that blanks left at the cut do not stay in the name. Leading
    // blanks are kept.
    if (line.size() > NAME_LENGTH) line.resize(NAME_LENGTH);
    m.groundwater.MFL_FILENAME = std::string(records::trim_right(line));
    return true;
}

void ALLOCATE_MODFLOW_VARIABLES(rivula::Model& m, int element_count) {
    GroundwaterState& g = m.groundwater;
    // A negative count is taken as 0; passed on as an unsigned size it would ask for an enormous
    // table.
    const std::size_t n = element_count < 0 ? 0 : std::size_t(element_count);
    g.MODFLOW_COLUMN.assign(n, 0);
    g.MODFLOW_ROW.assign(n, 0);
    g.MODFLOW_EXCH_VOLUME.assign(n, 0.0f);
    g.MODFLOW_STEP_INFIL_VOLUME.assign(n, 0.0f);
    g.MODFLOW_STEP_RETURN_FLOW.assign(n, 0.0f);
    g.MODFLOW_GW_LEVEL.assign(n, 0.0f);
    const int channels = m.channel.CHAN_ELEMENT_COUNT;
    g.MODFLOW_CH_EXCH_VOLUME.assign(channels < 0 ? 0 : std::size_t(channels), 0.0f);
    // The last-exchange volumes may already have been sized with the other per-cell tables; they
    // are set to 0 only when too short, so the values in a table of sufficient length are kept.
    if (g.MODFLOW_FP_INFIL_LAST.size() < n) g.MODFLOW_FP_INFIL_LAST.assign(n, 0.0);
    if (g.MODFLOW_CH_INFIL_LAST.size() < std::size_t(std::max(channels, 0)))
        g.MODFLOW_CH_INFIL_LAST.assign(std::size_t(channels), 0.0);
}

std::string conversion_file_name(const rivula::Model& m) { return m.groundwater.MFL_FILENAME + ".GEN"; }

// Record n belongs to grid element n, so the position in the file is the only link between the
// two. The first failure ends the read, and the records before it stay stored.
bool READ_GRIDCONVERSION(rivula::Model& m, int element_count) {
    GroundwaterState& g = m.groundwater;
    const std::string name = conversion_file_name(m);
    auto error = [&](long line, const std::string& what) {
        coupling_message(m, "GRID CONVERSION FILE " + name + (line > 0 ? ", LINE " + std::to_string(line) : "") +
                                ": " + what);
        return false;
    };
    const auto found = records::find_file(m.files.project_dir(), name);
    records::RecordFile in;
    if (found.status != records::Lookup::found || !in.open(found.path, OpenMode::existing).ok())
        return error(0, "THE FILE DOES NOT EXIST OR CANNOT BE OPENED; IT GIVES THE GROUNDWATER CELL OF EVERY SURFACE "
                        "GRID ELEMENT");
    std::string line;
    for (int n = 1; n <= element_count; ++n) {
        const auto r = in.read_line(line);
        if (!r.ok())
            return error(n, "THE FILE ENDS AFTER " + std::to_string(n - 1) + " RECORDS; IT NEEDS ONE PER GRID ELEMENT (" +
                                std::to_string(element_count) + ")");
        // Text after the second value is ignored.
        const auto tokens = first_tokens(line, 2);
        long col = 0, row = 0;
        if (tokens.size() < 2)
            return error(n, "THE RECORD OF GRID ELEMENT " + std::to_string(n) + " NEEDS A COLUMN AND A ROW: \"" +
                                records::printable(line) + "\"");
        if (!parse_int(tokens[0], col) || !parse_int(tokens[1], row))
            return error(n, "THE COLUMN AND ROW OF GRID ELEMENT " + std::to_string(n) + " ARE NOT INTEGERS: \"" +
                                records::printable(line) + "\"");
        // Either both are 0 or neither is: "0 5" is refused, "0 0" and "4 5" pass.
        if (col < 0 || row < 0 || (col == 0) != (row == 0))
            return error(n, "COLUMN " + std::to_string(col) + " AND ROW " + std::to_string(row) + " OF GRID ELEMENT " +
                                std::to_string(n) + " NAME NO GROUNDWATER CELL (\"0 0\" MARKS AN ELEMENT WITHOUT ONE)");
        // Bounded before the conversion, since a long can hold more than an int.
        g.MODFLOW_COLUMN(n) = int(std::min(col, 999999L));
        g.MODFLOW_ROW(n) = int(std::min(row, 999999L));
    }
    // Blank lines after the last record are allowed.
    for (long extra = element_count + 1; in.read_line(line).ok(); ++extra)
        if (!records::trim_right(line).empty())
            return error(extra, "THE FILE HOLDS MORE RECORDS THAN GRID ELEMENTS (" + std::to_string(element_count) + ")");
    return true;
}

// Works by difference: the cumulative infiltration now minus the value at the last exchange. It
// must run before COMPUTE_INFILTRATED_VOLUME_FP, which adds these volumes to the cells and clears
// them.
void COMPUTE_INFILTRATED_VOLUME_CHAN(rivula::Model& m) {
    GroundwaterState& g = m.groundwater;
    const ChannelState& ch = m.channel;
    double sum = 0.0;
    records::RecordFile* volumes = file(m, CH_VOLUMES_UNIT);
    static const Layout line("( F12.2 I12 I12 F18.2 )");
    for (int j = 1; j <= ch.CHAN_ELEMENT_COUNT; ++j) {
        const int c = ch.CHAN_GRID_ELEMENT(j);
        const bool returns = ch.CHAN_GW_RETURN_FLAG.holds(j) && ch.CHAN_GW_RETURN_FLAG(j) == 1;
        // The last-exchange value is left alone here, so the infiltration of a skipped element
        // goes over in one piece at the first exchange that takes it again: with a last value of
        // 100, skipped at 130 and taken at 150, it hands over 50.
        if (m.floodplain.OVR_OUTFLOW_NODE(c) == 1 || returns) continue;  // kept for later
        const double d = ch.CHAN_INFIL_VOLUME_CUM(j) - g.MODFLOW_CH_INFIL_LAST(j);
        // Stored even when the volume has fallen: going from 130 down to 40 hands over nothing,
        // and the next difference counts from 40.
        g.MODFLOW_CH_INFIL_LAST(j) = ch.CHAN_INFIL_VOLUME_CUM(j);
        // Written as a negation so that a value that is not a number also counts as nothing to
        // hand over.
        if (!(d > 0.0)) {
            g.MODFLOW_CH_EXCH_VOLUME(j) = 0.0f;
            continue;
        }
        g.MODFLOW_CH_INFIL_TOTAL += d;
        g.MODFLOW_CH_INFIL_SUM += d;
        sum += d;
        g.MODFLOW_CH_EXCH_VOLUME(j) = float(d);
        // Tested again after the conversion, as a very small double can become 0 in single
        // precision.
        if (g.MODFLOW_CH_EXCH_VOLUME(j) > 0.0f && volumes)
            volumes->write(line, {m.clock.TIME, (long long)c, (long long)j, g.MODFLOW_CH_EXCH_VOLUME(j)});
    }
    if (sum > 0.0)
        if (records::RecordFile* totals = file(m, CH_TOTALS_UNIT))
            totals->write(totals_layout(), {std::string_view(" Time = "), m.clock.TIME,
                                            std::string_view(" ACCUMULATED INFILTRATION VOLUME CH (FT^3  or M^3)== "), sum});
}

void COMPUTE_INFILTRATED_VOLUME_FP(rivula::Model& m) {
    GroundwaterState& g = m.groundwater;
    const InfilState& inf = m.infil;
    const int count = int(g.MODFLOW_EXCH_VOLUME.size());
    double sum = 0.0;
    records::RecordFile* volumes = file(m, FP_VOLUMES_UNIT);
    static const Layout line("( F12.2 I10 F12.2 )");
    for (int i = 1; i <= count; ++i) {
        if (m.floodplain.OVR_OUTFLOW_NODE(i) == 1) continue;  // kept for later
        float& v = g.MODFLOW_EXCH_VOLUME(i);
        if (inf.OVR_NO_INFIL(i) == 1) {
            v = 0.0f;
            continue;
        }
        // A fall of the cumulative volume hands nothing over and restarts from the new value.
        const double d = inf.INFIL_CUM_VOLUME(i) - g.MODFLOW_FP_INFIL_LAST(i);
        g.MODFLOW_FP_INFIL_LAST(i) = inf.INFIL_CUM_VOLUME(i);
        if (d > 0.0) {
            v = float(d);
            g.MODFLOW_FP_INFIL_TOTAL += d;
            sum += d;
        } else {
            v = 0.0f;
        }
        if (v > 0.0f && volumes) volumes->write(line, {m.clock.TIME, (long long)i, v});
    }
    if (m.control.ICHANNEL == 1 && m.infil.CHAN_INFIL_SWITCH > 0) {
        for (int j = 1; j <= int(g.MODFLOW_CH_EXCH_VOLUME.size()); ++j) {
            float& cv = g.MODFLOW_CH_EXCH_VOLUME(j);
            if (!(cv > 0.0f)) continue;
            // Added, not assigned, so the floodplain volume and those of several channel elements
            // in one cell sum up: 5, 2 and 1 give 8.
            g.MODFLOW_EXCH_VOLUME(m.channel.CHAN_GRID_ELEMENT(j)) += cv;
            // Cleared because the channel routine leaves the volume of a skipped element as it
            // stands; it would otherwise be folded in again at the next exchange.
            cv = 0.0f;
        }
    }
    // Taken after the folding, so the step's volumes include the channels. The totals line below
    // does not: its sum is the floodplain's alone.
    std::copy(g.MODFLOW_EXCH_VOLUME.span().begin(), g.MODFLOW_EXCH_VOLUME.span().end(),
              g.MODFLOW_STEP_INFIL_VOLUME.span().begin());
    if (sum > 0.0)
        if (records::RecordFile* totals = file(m, FP_TOTALS_UNIT))
            totals->write(totals_layout(), {std::string_view(" Time = "), m.clock.TIME,
                                            std::string_view(" ACCUMULATED INFILTRATION VOLUME FP (FT^3 or M^3)= "), sum});
}

void close_link_files(rivula::Model& m) {
    const GroundwaterState& g = m.groundwater;
    const bool fp = g.MODFLOW_FP_INFIL_TOTAL != 0.0, ch = g.MODFLOW_CH_INFIL_TOTAL != 0.0;
    const bool ret = g.MODFLOW_FP_RETURN_TOTAL != 0.0 || g.MODFLOW_CH_RETURN_TOTAL != 0.0;
    // Each unit is paired with its reason to be kept; the error, elevation and return-exchange
    // files are not in the list and stay as they are.
    for (const auto& [unit, keep] : {std::pair{FP_VOLUMES_UNIT, fp}, std::pair{FP_TOTALS_UNIT, fp},
                                     std::pair{CH_VOLUMES_UNIT, ch}, std::pair{CH_TOTALS_UNIT, ch},
                                     std::pair{RECHARGE_GRID_UNIT, ret}})
        if (m.files.is_open(unit)) m.files.close(unit, !keep);
}

}  // namespace rivula::groundwater
