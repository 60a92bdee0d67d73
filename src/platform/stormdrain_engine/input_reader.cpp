/*
 * Turns a sectioned text description of a drainage network into a Network held in feet and cubic
 * feet per second. The work has two passes: split_file sorts the lines into records by section,
 * then one routine per section turns those records into nodes, links, tables and inflows. Because
 * the second pass runs in a fixed order, the sections may stand in any order in the file. Options
 * come first since they set the unit factors, tables come before the outfalls and storages that
 * name them, and nodes before the conduits that join them. The first failure is kept in err_ and
 * ends the run, and the caller then gets an empty network.
 */
#include "platform/stormdrain_engine/input_reader.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <map>
#include <optional>
#include <set>

#include "platform/records/records.h"
#include "platform/stormdrain_engine/geometry.h"

namespace rivula::stormdrain {
namespace {

constexpr double kFootPerMetre = 1.0 / 0.3048;
// About 35.3147. The flow unit table in read_options builds its metric and gallon factors from
// this value.
constexpr double kCubicFootPerCubicMetre = kFootPerMetre * kFootPerMetre * kFootPerMetre;

std::string upper(std::string_view s) {
    std::string u(s);
    // The cast to unsigned char is needed because toupper is undefined for a negative char, which
    // a non-ASCII byte can be.
    for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return u;
}

// One data line of a section, split into its fields.
struct Record {
    // Counted from 1 in the input file and kept so that a failure found in the second pass can
    // still name its line.
    int line = 0;
    // Holds at least one field, because split_file drops lines that split to nothing.
    std::vector<std::string> f;
};

// Splits a line at blanks and tabs; ";" starts a comment; a field in double
// quotes may hold blanks.
std::vector<std::string> split(std::string_view line) {
    // The line J1 "a b" 3;x gives the three fields J1, a b and 3. Quotes count only at the start
    // of a field.
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (c == ';') break;
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            continue;
        }
        if (c == '"') {
            const std::size_t end = line.find('"', i + 1);
            // A quote that is never closed runs to the end of the line. Inside quotes a semicolon
            // is plain text, and a pair of quotes with nothing between gives an empty field.
            const std::size_t stop = end == std::string_view::npos ? line.size() : end;
            out.emplace_back(line.substr(i + 1, stop - i - 1));
            i = stop + 1;
            continue;
        }
        std::size_t j = i;
        while (j < line.size() && line[j] != ' ' && line[j] != '\t' && line[j] != '\r' && line[j] != ';') ++j;
        out.emplace_back(line.substr(i, j - i));
        i = j;
    }
    return out;
}

// These four sets decide what a section header leads to. Names here are read by the second pass,
// and a name found in none of the sets is an unknown section.
const std::set<std::string> kBuilt = {"OPTIONS", "JUNCTIONS", "OUTFALLS", "STORAGE", "CURVES", "CONDUITS",
                                      "XSECTIONS", "LOSSES", "INFLOWS", "TIMESERIES"};
const std::set<std::string> kIgnored = {"TITLE", "REPORT", "TAGS", "MAP", "COORDINATES", "VERTICES",
                                        "POLYGONS", "SYMBOLS", "LABELS", "BACKDROP", "PROFILES",
                                        "RAINGAGES", "SUBCATCHMENTS", "SUBAREAS", "INFILTRATION"};
// Like the ignored sections these are not read, but they set feature_code as well as a note, and
// only when they hold data.
const std::set<std::string> kSurfaceFeatures = {"EVAPORATION", "TEMPERATURE", "ADJUSTMENTS", "AQUIFERS",
                                                "GROUNDWATER", "GWF", "LID_CONTROLS", "LID_USAGE"};
// A header from this set passes as long as no data line follows it; the first data line is the
// failure.
const std::set<std::string> kRefused = {"PUMPS", "ORIFICES", "WEIRS", "OUTLETS", "DIVIDERS", "TRANSECTS",
                                        "STREETS", "INLETS", "INLET_USAGE", "CONTROLS", "DWF", "PATTERNS",
                                        "RDII", "HYDROGRAPHS", "FILES", "SNOWPACKS", "POLLUTANTS",
                                        "LANDUSES", "COVERAGES", "LOADINGS", "BUILDUP", "WASHOFF",
                                        "TREATMENT"};

// Reads the sections of a network one record at a time. The first failure
// is kept; later checks do nothing once one has failed.
class Reader {
public:
    explicit Reader(Network& net) : net_(net) {}

    InputError run(const std::filesystem::path& file);

private:
    // Held by reference and filled in place, so the network must outlive the reader.
    Network& net_;
    InputError err_;
    // Keyed by the upper-case name without brackets. A section that appears twice in the file has
    // its rows joined in file order.
    std::map<std::string, std::vector<Record>> sections_;
    std::string section_;  // "[NAME]" of the record in hand
    // names of tables per storage and outfall, resolved once the tables are read
    double length_factor() const { return net_.options.metric ? kFootPerMetre : 1.0; }

    // Returns false in both cases so that a check can end with "return fail(...)". The section
    // name is copied from section_ at this moment, so section_ has to be right before a check
    // runs.
    bool fail(int code, int line, std::string value, std::string what) {
        if (err_.failed()) return false;
        err_ = InputError{code, section_, line, std::move(value), std::move(what)};
        return false;
    }
    // Has to come before a field is read by index, since number, node, link and table do not check
    // the bounds themselves.
    bool need(const Record& r, std::size_t n) {
        if (r.f.size() >= n) return true;
        return fail(code::cut_short, r.line, r.f.empty() ? "" : r.f.front(), "record cut short");
    }
    // The whole field must be a number: 1.5x fails because text is left over, and +3 fails because
    // from_chars takes no leading plus. Words such as inf and nan do parse, so isfinite is needed
    // to turn them away.
    std::optional<double> number(const Record& r, std::size_t i) {
        const std::string& t = r.f[i];
        double v = 0.0;
        const auto res = std::from_chars(t.data(), t.data() + t.size(), v);
        if (res.ec != std::errc() || res.ptr != t.data() + t.size() || !std::isfinite(v)) {
            fail(code::bad_number, r.line, t, "unreadable number");
            return std::nullopt;
        }
        return v;
    }
    // A number that must be positive.
    std::optional<double> positive(const Record& r, std::size_t i, const char* what) {
        auto v = number(r, i);
        if (v && *v <= 0.0) {
            fail(code::not_positive, r.line, r.f[i], std::string(what) + " must be positive");
            return std::nullopt;
        }
        return v;
    }
    // A missing trailing field and a "*" both mean the fallback. Text that is present but
    // unreadable is still a failure.
    std::optional<double> optional_number(const Record& r, std::size_t i, double fallback) {
        if (r.f.size() <= i || r.f[i] == "*") return fallback;
        return number(r, i);
    }
    // Returns 0 when the name is unknown. Real nodes are numbered from 1, so callers can test the
    // result as a truth value; link and table follow the same rule.
    int node(const Record& r, std::size_t i) {
        const auto it = net_.node_by_name.find(upper(r.f[i]));
        if (it == net_.node_by_name.end()) {
            fail(code::unknown_node, r.line, r.f[i], "unknown node");
            return 0;
        }
        return it->second;
    }
    int link(const Record& r) {
        const auto it = net_.link_by_name.find(upper(r.f[0]));
        if (it == net_.link_by_name.end()) {
            fail(code::unknown_link, r.line, r.f[0], "unknown conduit");
            return 0;
        }
        return it->second;
    }
    // Slot 0 of the list is a placeholder and is skipped, which leaves 0 free to mean not found.
    // Names are compared without regard to case.
    int table(const std::vector<Table>& tables, const Record& r, std::size_t i, const char* what) {
        for (std::size_t k = 1; k < tables.size(); ++k)
            if (upper(tables[k].name) == upper(r.f[i])) return static_cast<int>(k);
        fail(code::missing_table, r.line, r.f[i], std::string("missing ") + what);
        return 0;
    }
    bool refuse(const Record& r, const std::string& value, const std::string& what) {
        return fail(code::refused_keyword, r.line, value, what + " is not supported");
    }

    bool split_file(const std::filesystem::path& file);
    // Sets section_ as a side effect, so that failures in the loop that follows name the right
    // section. For a section absent from the file the lookup makes an empty list, and the caller's
    // loop does nothing.
    const std::vector<Record>& records(const char* name) {
        section_ = std::string("[") + name + "]";
        return sections_[name];
    }
    bool add_node(const Record& r, NodeKind kind, int index);
    void read_options();
    void read_junctions();
    void read_outfalls();
    void read_storage();
    void read_tables(const char* name, std::vector<Table>& out, bool curves);
    void read_conduits();
    void read_xsections();
    void read_losses();
    void read_inflows();
    void check_tables(const std::vector<Table>& tables, const char* name);
    void check_network();
    double series_time(const Record& r, std::size_t& i);
};

bool Reader::split_file(const std::filesystem::path& file) {
    records::RecordFile in;
    const records::IoResult opened = in.open(file, records::OpenMode::existing);
    if (!opened.ok()) return fail(code::cannot_open, 0, file.filename().string(), "cannot open the input file");
    std::string current;
    std::string text;
    int line = 0;
    for (;;) {
        const records::IoResult r = in.read_line(text);
        if (r.eof()) break;
        // The counter holds the last line read, so the one that could not be read is the next.
        if (!r.ok()) return fail(code::cannot_open, line + 1, file.filename().string(), "cannot read the input file");
        ++line;
        std::vector<std::string> f = split(text);
        if (f.empty()) continue;
        if (f[0].front() == '[') {
            const std::size_t close = f[0].find(']');
            // For [STORAGE] the bracket is found at 8, so 7 characters are taken from position 1.
            // Without a closing bracket the rest of the field is the name.
            current = upper(f[0].substr(1, close == std::string::npos ? std::string::npos : close - 1));
            section_ = "[" + current + "]";
            if (kRefused.count(current) == 0 && kBuilt.count(current) == 0 && kIgnored.count(current) == 0 &&
                kSurfaceFeatures.count(current) == 0)
                return fail(code::unknown_section, line, f[0], "unknown section");
            // Makes the entry even if no data follows, so that the loop over sections_ below can
            // still write a note for an ignored section that is empty.
            sections_[current];
            continue;
        }
        if (current.empty()) return fail(code::outside_section, line, f[0], "data before the first section");
        if (kRefused.count(current)) return fail(code::refused_section, line, f[0], "section is not supported");
        // Titles are free text, so their lines are not stored as records.
        if (current == "TITLE") continue;
        sections_[current].push_back(Record{line, std::move(f)});
    }
    // The map is sorted, so the notes come out in order of section name and not in file order.
    for (const auto& [name, recs] : sections_) {
        if (kIgnored.count(name))
            net_.notes.push_back("  [" + name + "] accepted and not used: the surface model handles it");
        if (kSurfaceFeatures.count(name) && !recs.empty()) {
            net_.notes.push_back("  [" + name + "] accepted and not used: this feature belongs to the surface model");
            net_.feature_code = 102;
        }
    }
    return true;
}

// Days since 1900-01-01 of a date "MM/DD/YYYY".
std::optional<double> day_number(const std::string& t) {
    int m = 0, d = 0, y = 0;
    // Tests each part against its own range. The order is month, day, year.
    if (std::sscanf(t.c_str(), "%d/%d/%d", &m, &d, &y) != 3 || m < 1 || m > 12 || d < 1 || d > 31) return std::nullopt;
    // days from civil (proleptic Gregorian), shifted so that March starts the year
    y -= m <= 2 ? 1 : 0;
    // An era is 400 years, or 146097 days. Integer division rounds toward zero, so 399 is taken
    // off a negative year first to round down instead.
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    // Day within a year that starts in March: 1 March gives 2 / 5 = 0, and 1 January gives (153 *
    // 10 + 2) / 5 = 306. With this shift a leap day falls at the very end of the year and moves no
    // other day.
    const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return static_cast<double>(era * 146097 + doe);
}

// Hours of a time "H:MM", "H:MM:SS" or decimal hours.
std::optional<double> hours(const std::string& t) {
    // Without a colon the field is returned as the plain number it holds. ROUTING_STEP relies on
    // this, as it reads such a number as seconds.
    if (t.find(':') == std::string::npos) {
        double v = 0.0;
        const auto res = std::from_chars(t.data(), t.data() + t.size(), v);
        if (res.ec != std::errc() || res.ptr != t.data() + t.size() || !std::isfinite(v)) return std::nullopt;
        return v;
    }
    int h = 0, m = 0, s = 0;
    char extra = 0;
    // Two matches mean H:MM and three mean H:MM:SS, so 1:30:00 gives 1.5. The extra character
    // makes the count four when text follows the seconds, which is refused. Hours have no upper
    // limit, so 36:00 is valid.
    const int n = std::sscanf(t.c_str(), "%d:%d:%d%c", &h, &m, &s, &extra);
    if (n < 2 || n > 3 || m < 0 || m > 59 || s < 0 || s > 59) return std::nullopt;
    return h + m / 60.0 + s / 3600.0;
}

void Reader::read_options() {
    Options& o = net_.options;
    // Kept aside until all the options are read, because the date and the time may come in either
    // order.
    std::optional<double> date, time;
    for (const Record& r : records("OPTIONS")) {
        if (!need(r, 2)) return;
        const std::string key = upper(r.f[0]);
        const std::string val = upper(r.f[1]);
        if (key == "FLOW_UNITS") {
            // cfs is the number of cubic feet per second in one unit of flow: for LPS about
            // 0.0353, so 100 litres per second become 3.53. The same choice decides whether
            // lengths are in metres or feet.
            const struct { const char* name; bool metric; double cfs; } kUnits[] = {
                {"CFS", false, 1.0}, {"GPM", false, kCubicFootPerCubicMetre * 0.003785411784 / 60.0},
                {"MGD", false, kCubicFootPerCubicMetre * 3785.411784 / 86400.0},
                {"CMS", true, kCubicFootPerCubicMetre}, {"LPS", true, kCubicFootPerCubicMetre / 1000.0},
                {"MLD", true, kCubicFootPerCubicMetre * 1000.0 / 86400.0}};
            bool known = false;
            for (const auto& u : kUnits)
                if (val == u.name) {
                    o.metric = u.metric;
                    o.flow_factor = u.cfs;
                    known = true;
                }
            // The loop goes on after a refusal, which is harmless because fail keeps the first
            // error and run tests it before the next stage.
            if (!known) refuse(r, r.f[1], "flow unit");
        } else if (key == "LINK_OFFSETS") {
            if (val != "DEPTH" && val != "ELEVATION") refuse(r, r.f[1], "link offset convention");
            o.offsets_as_elevation = val == "ELEVATION";
        } else if (key == "MIN_SURFAREA") {
            // A zero or negative value is passed over and leaves the setting as it was; only
            // unreadable text is an error. HEAD_TOLERANCE works the same way.
            if (auto v = number(r, 1); v && *v > 0.0) o.min_surface_area = *v;  // unit fixed after all options
        } else if (key == "ROUTING_STEP") {
            auto v = hours(r.f[1]);
            if (!v) return void(fail(code::bad_number, r.line, r.f[1], "unreadable number"));
            // The form of the field decides its unit: 30 is 30 seconds, while 0:00:30 is read as
            // hours and multiplied by 3600, again giving 30.
            const double s = r.f[1].find(':') == std::string::npos ? *v : *v * 3600.0;
            if (s <= 0.0) return void(fail(code::not_positive, r.line, r.f[1], "routing step must be positive"));
            o.routing_step = s;
        } else if (key == "HEAD_TOLERANCE") {
            if (auto v = number(r, 1); v && *v > 0.0) o.head_tolerance = *v;
        } else if (key == "MAX_TRIALS") {
            // A fraction is cut off, so 8.9 gives 8 trials.
            if (auto v = number(r, 1); v && *v >= 1.0) o.max_trials = static_cast<int>(*v);
        } else if (key == "ALLOW_PONDING") {
            o.allow_ponding = val == "YES";
        } else if (key == "START_DATE") {
            date = day_number(r.f[1]);
            if (!date) return void(fail(code::bad_number, r.line, r.f[1], "unreadable date"));
        } else if (key == "START_TIME") {
            time = hours(r.f[1]);
            if (!time) return void(fail(code::bad_number, r.line, r.f[1], "unreadable time"));
        } else {
            net_.notes.push_back("  option " + key + " " + r.f[1] + " not used");
        }
    }
    // Waits for the end of the loop because FLOW_UNITS may come after these settings, and metric
    // is known for certain only now.
    if (o.metric) {
        o.min_surface_area *= kFootPerMetre * kFootPerMetre;
        o.head_tolerance *= kFootPerMetre;
    }
    if (date) {
        o.has_start_date = true;
        // The time becomes a fraction of a day: a START_TIME of 6:00 adds 0.25. A START_TIME
        // without a START_DATE has no effect.
        o.start_day = *date + time.value_or(0.0) / 24.0;
    }
}

bool Reader::add_node(const Record& r, NodeKind kind, int index) {
    const std::string key = upper(r.f[0]);
    // The test spans junctions, outfalls and storages, as all three share one name map. The map
    // key is upper case, while the node keeps its spelling from the file.
    if (net_.node_by_name.count(key)) return fail(code::duplicate_name, r.line, r.f[0], "duplicate node name");
    Node n;
    n.name = r.f[0];
    n.kind = kind;
    n.index = index;
    n.line = r.line;
    auto inv = number(r, 1);
    if (!inv) return false;
    n.invert = *inv * length_factor();
    net_.nodes.push_back(n);
    // Read after the push, so the count is the number of the node just added. Callers use
    // node_count() in the same way right after this call.
    net_.node_by_name[key] = net_.node_count();
    return true;
}

void Reader::read_junctions() {
    for (const Record& r : records("JUNCTIONS")) {
        // The order matters: need proves that the fields exist before add_node reads the name and
        // the invert.
        if (!need(r, 3) || !add_node(r, NodeKind::junction, 0)) return;
        Node& n = net_.nodes.back();
        const double lf = length_factor();
        auto dmax = number(r, 2);
        auto d0 = optional_number(r, 3, 0.0);
        auto sur = optional_number(r, 4, 0.0);
        auto pond = optional_number(r, 5, 0.0);
        if (!dmax || !d0 || !sur || !pond) return;
        n.max_depth = *dmax * lf;
        n.init_depth = *d0 * lf;
        n.surcharge_depth = *sur * lf;
        n.ponded_area = *pond * lf * lf;
        // add_node was given 0 as a placeholder. Junctions get their own running number from 1
        // here, once the row has proved readable.
        n.index = ++net_.junction_count;
    }
}

void Reader::read_outfalls() {
    for (const Record& r : records("OUTFALLS")) {
        // The index passed is the size of the list before this outfall is added, which is the slot
        // that the push at the end of the loop fills. Nothing may be pushed to outfalls in
        // between.
        if (!need(r, 3) || !add_node(r, NodeKind::outfall, static_cast<int>(net_.outfalls.size()))) return;
        Outfall o;
        o.node = net_.node_count();
        const std::string type = upper(r.f[2]);
        // The flap gate column depends on the type. FREE and NORMAL have it in field 3; FIXED and
        // TIMESERIES have a stage or series name there, so in "O1 10 FIXED 11.5 NO" the gate is
        // field 4.
        std::size_t gate = 3;
        if (type == "FREE") o.rule = OutfallRule::free;
        else if (type == "NORMAL") o.rule = OutfallRule::normal;
        else if (type == "FIXED" || type == "TIMESERIES") {
            if (!need(r, 4)) return;
            gate = 4;
            if (type == "FIXED") {
                o.rule = OutfallRule::fixed;
                auto s = number(r, 3);
                if (!s) return;
                o.stage = *s * length_factor();
            } else {
                o.rule = OutfallRule::series;
                o.series = table(net_.series, r, 3, "time series");
                if (!o.series) return;
            }
        } else return void(refuse(r, r.f[2], "outfall type"));
        if (r.f.size() > gate) {
            const std::string g = upper(r.f[gate]);
            if (g != "YES" && g != "NO") return void(refuse(r, r.f[gate], "flap gate value"));
            o.flap = g == "YES";
        }
        if (r.f.size() > gate + 1) net_.notes.push_back("  outfall " + r.f[0] + ": route-to subcatchment not used");
        net_.outfalls.push_back(o);
    }
}

void Reader::read_storage() {
    for (const Record& r : records("STORAGE")) {
        if (!need(r, 5) || !add_node(r, NodeKind::storage, static_cast<int>(net_.storages.size()))) return;
        Node& n = net_.nodes.back();
        const double lf = length_factor();
        auto dmax = number(r, 2);
        auto d0 = number(r, 3);
        if (!dmax || !d0) return;
        n.max_depth = *dmax * lf;
        n.init_depth = *d0 * lf;
        Storage s;
        s.node = net_.node_count();
        const std::string shape = upper(r.f[4]);
        // Index of the first field after those that belong to the shape: 6 for TABULAR, 8 for
        // FUNCTIONAL. The ponded area and the seepage rate are found from it.
        std::size_t next = 0;
        if (shape == "TABULAR") {
            if (!need(r, 6)) return;
            s.tabular = true;
            s.curve = table(net_.curves, r, 5, "storage curve");
            if (!s.curve) return;
            next = 6;
        } else if (shape == "FUNCTIONAL") {
            if (!need(r, 8)) return;
            auto a = number(r, 5), b = number(r, 6), c = number(r, 7);
            if (!a || !b || !c) return;
            // area = a d^b + c in the input's units; in feet: a' = a L^2 / L^b
            s.a = *a * lf * lf / std::pow(lf, *b);
            s.b = *b;
            s.c = *c * lf * lf;
            // One of the two terms may be zero, but not both, as the storage would then have no
            // area.
            if (s.a < 0.0 || s.c < 0.0 || s.a + s.c <= 0.0)
                return void(fail(code::not_positive, r.line, r.f[7], "storage area must be positive"));
            next = 8;
        } else return void(refuse(r, r.f[4], "storage shape"));
        auto pond = optional_number(r, next, 0.0);
        // The seepage rate stands three fields after the ponded area. Zero or a missing value is
        // accepted, and anything above zero is refused below.
        auto ksat = optional_number(r, next + 3, 0.0);
        if (!pond || !ksat) return;
        n.ponded_area = *pond * lf * lf;
        if (*ksat > 0.0) return void(refuse(r, r.f[next + 3], "seepage rate"));
        net_.storages.push_back(s);
    }
}

// Time of a series row: hours, or a date and time relative to the start.
double Reader::series_time(const Record& r, std::size_t& i) {
    // A slash marks a date, which takes two fields with its time; otherwise one field is used. The
    // index is moved past what was read, so the caller finds the value next. A failure returns
    // 0.0, which is also a valid time, so the caller must test err_.
    if (r.f[i].find('/') != std::string::npos) {
        auto d = day_number(r.f[i]);
        if (!d || i + 1 >= r.f.size()) {
            fail(code::bad_number, r.line, r.f[i], "unreadable date");
            return 0.0;
        }
        if (!net_.options.has_start_date) {
            fail(code::refused_keyword, r.line, r.f[i], "a dated series needs START_DATE");
            return 0.0;
        }
        auto h = hours(r.f[i + 1]);
        if (!h) {
            fail(code::bad_number, r.line, r.f[i + 1], "unreadable time");
            return 0.0;
        }
        i += 2;
        // With a start at 6:00, start_day ends in .25, so a row on the same date at 8:00 gives
        // -0.25 * 24 + 8 = 2 hours. Rows before the start come out negative.
        return (*d - net_.options.start_day) * 24.0 + *h;
    }
    auto h = hours(r.f[i]);
    if (!h) {
        fail(code::bad_number, r.line, r.f[i], "unreadable time");
        return 0.0;
    }
    ++i;
    return *h;
}

void Reader::read_tables(const char* name, std::vector<Table>& out, bool curves) {
    for (const Record& r : records(name)) {
        if (!need(r, 2)) return;
        // Only the last table can be continued, so the rows of one table must stand together. A
        // name that matches an earlier table is reported as a duplicate below.
        Table* t = out.size() > 1 && upper(out.back().name) == upper(r.f[0]) ? &out.back() : nullptr;
        std::size_t i = 1;
        if (!t) {
            for (std::size_t k = 1; k < out.size(); ++k)
                if (upper(out[k].name) == upper(r.f[0]))
                    return void(fail(code::duplicate_name, r.line, r.f[0], "table rows not together"));
            out.push_back(Table{r.f[0], {}, {}});
            t = &out.back();
            if (curves) {
                const std::string type = upper(r.f[1]);
                if (type != "STORAGE") return void(refuse(r, r.f[1], "curve type"));
                // Only the first row of a curve carries the type word. Later rows start with
                // numbers at field 1, and a repeated type word there fails as a number.
                i = 2;
            } else if (upper(r.f[1]) == "FILE") {
                return void(refuse(r, r.f[1], "time series from a file"));
            }
        }
        const double lf = length_factor();
        // A row may hold several pairs: "T1 0:00 5 1:00 8" adds two points.
        while (i < r.f.size()) {
            double x = 0.0;
            if (curves) {
                auto v = number(r, i++);
                if (!v) return;
                x = *v * lf;
            } else {
                x = series_time(r, i);
                if (err_.failed()) return;
            }
            // A first value without its second. Asking for one field more than the row has always
            // fails, which reports the record as cut short.
            if (i >= r.f.size()) return void(need(r, r.f.size() + 1));
            auto y = number(r, i++);
            if (!y) return;
            // Compared with the last point of the table, also across rows, and equal values are
            // refused too. The index is already past the second value, so i - 2 is the field that
            // held the first.
            if (!t->x.empty() && x <= t->x.back())
                return void(fail(code::not_ascending, r.line, r.f[i - 2], "first column not ascending"));
            t->x.push_back(x);
            // A curve holds areas, hence the factor squared. Series values keep the units of the
            // file; for inflows the flow factor goes into the scale instead.
            t->y.push_back(curves ? *y * lf * lf : *y);
        }
    }
}

void Reader::read_conduits() {
    // Can be taken once for the whole loop because the options are complete by now.
    const double lf = length_factor();
    for (const Record& r : records("CONDUITS")) {
        if (!need(r, 7)) return;
        const std::string key = upper(r.f[0]);
        if (net_.link_by_name.count(key)) return void(fail(code::duplicate_name, r.line, r.f[0], "duplicate conduit name"));
        Link l;
        l.name = r.f[0];
        l.line = r.line;
        l.from = node(r, 1);
        l.to = node(r, 2);
        // node has already recorded the failure, so leaving is enough.
        if (!l.from || !l.to) return;
        if (l.from == l.to) return void(fail(code::self_link, r.line, r.f[1], "conduit from a node to itself"));
        auto len = positive(r, 3, "length");
        auto n = positive(r, 4, "roughness");
        if (!len || !n) return;
        // Offsets have to be written as numbers, since number does not take "*". They are stored
        // as given apart from the unit, whether they are depths or elevations;
        // offsets_as_elevation tells which.
        auto in = number(r, 5), out = number(r, 6);
        auto q0 = optional_number(r, 7, 0.0), qmax = optional_number(r, 8, 0.0);
        if (!in || !out || !q0 || !qmax) return;
        // Zero means no limit was asked for, so only a positive value is refused.
        if (*qmax > 0.0) return void(refuse(r, r.f[8], "maximum flow"));
        l.length = *len * lf;
        l.roughness = *n;
        l.in_offset = *in * lf;
        l.out_offset = *out * lf;
        l.init_flow = *q0 * net_.options.flow_factor;
        net_.links.push_back(l);
        net_.link_by_name[key] = net_.link_count();
    }
}

void Reader::read_xsections() {
    const double lf = length_factor();
    for (const Record& r : records("XSECTIONS")) {
        if (!need(r, 3)) return;
        const int k = link(r);
        if (!k) return;
        // Stays valid through the loop body, as no links are added in this stage.
        XSection& x = net_.links[k].xs;
        const std::string shape = upper(r.f[1]);
        static constexpr struct { const char* name; Shape shape; int sizes; } kShapes[] = {
            {"CIRCULAR", Shape::circular, 1}, {"RECT_CLOSED", Shape::rect_closed, 2},
            {"RECT_OPEN", Shape::rect_open, 2}, {"TRAPEZOIDAL", Shape::trapezoidal, 2},
            {"TRIANGULAR", Shape::triangular, 2}};
        // Also serves as the found flag: 0 after the search means that the shape is not in the
        // table. Otherwise it says how many sizes must be present and positive.
        int sizes = 0;
        for (const auto& s : kShapes)
            if (shape == s.name) {
                x.shape = s.shape;
                sizes = s.sizes;
            }
        if (!sizes) return void(refuse(r, r.f[1], "cross-section shape"));
        if (!need(r, 2 + static_cast<std::size_t>(sizes))) return;
        auto g1 = positive(r, 2, "size");
        if (!g1) return;
        x.depth = *g1 * lf;
        if (sizes > 1) {
            auto g2 = positive(r, 3, "size");
            if (!g2) return;
            x.width = *g2 * lf;
        }
        // The side slopes are ratios and are not scaled. Zero is allowed and gives an upright
        // side.
        if (x.shape == Shape::trapezoidal) {
            auto g3 = optional_number(r, 4, 0.0), g4 = optional_number(r, 5, 0.0);
            if (!g3 || !g4) return;
            x.left = *g3;
            x.right = *g4;
            if (x.left < 0.0 || x.right < 0.0) return void(fail(code::not_positive, r.line, r.f[4], "side slope must not be negative"));
        }
        auto barrels = optional_number(r, 6, 1.0);
        if (!barrels) return;
        if (*barrels < 1.0) return void(fail(code::not_positive, r.line, r.f[6], "barrels must be positive"));
        // A fraction is dropped, so 2.7 counts as 2 barrels.
        x.barrels = static_cast<int>(*barrels);
        // Compared as text, so only "0" and "*" mean no culvert; "0.0" would be refused.
        if (r.f.size() > 7 && r.f[7] != "0" && r.f[7] != "*") return void(refuse(r, r.f[7], "culvert inlet code"));
        // Runs after the sizes, slopes and barrels are in place. The set flag is raised last, and
        // check_network refuses any conduit that lacks it.
        complete_section(x);
        x.set = true;
    }
}

void Reader::read_losses() {
    // The section is optional, and a conduit without a row here keeps the loss values it was
    // created with.
    for (const Record& r : records("LOSSES")) {
        if (!need(r, 4)) return;
        const int k = link(r);
        if (!k) return;
        Link& l = net_.links[k];
        auto e = number(r, 1), x = number(r, 2), a = number(r, 3);
        auto seep = optional_number(r, 5, 0.0);
        if (!e || !x || !a || !seep) return;
        l.k_entry = *e;
        l.k_exit = *x;
        l.k_avg = *a;
        // Any word other than YES counts as no flap gate, while an outfall accepts only YES or NO.
        if (r.f.size() > 4) l.flap = upper(r.f[4]) == "YES";
        if (*seep > 0.0) return void(refuse(r, r.f[5], "seepage rate"));
    }
}

void Reader::read_inflows() {
    for (const Record& r : records("INFLOWS")) {
        if (!need(r, 3)) return;
        Inflow in;
        in.node = node(r, 0);
        if (!in.node) return;
        if (upper(r.f[1]) != "FLOW") return void(refuse(r, r.f[1], "pollutant inflow"));
        // A quoted empty field means that there is no series, and the inflow then has only its
        // baseline.
        if (!r.f[2].empty() && r.f[2] != "\"\"") {
            in.series = table(net_.series, r, 2, "time series");
            if (!in.series) return;
        }
        if (r.f.size() > 3 && upper(r.f[3]) != "FLOW") return void(refuse(r, r.f[3], "inflow type"));
        auto scale = optional_number(r, 5, 1.0), base = optional_number(r, 6, 0.0);
        if (!scale || !base) return;
        if (r.f.size() > 7 && !r.f[7].empty()) return void(refuse(r, r.f[7], "inflow pattern"));
        // The flow factor is folded into the scale, so a series value times the scale is in cubic
        // feet per second. In LPS a baseline of 10 becomes about 0.353.
        in.scale = *scale * net_.options.flow_factor;
        in.baseline = *base * net_.options.flow_factor;
        net_.inflows.push_back(in);
    }
}

void Reader::check_tables(const std::vector<Table>& tables, const char* name) {
    section_ = std::string("[") + name + "]";
    for (std::size_t k = 1; k < tables.size(); ++k)
        if (tables[k].x.empty()) fail(code::missing_table, 0, tables[k].name, "table without rows");
}

void Reader::check_network() {
    section_ = "[CONDUITS]";
    // Conduit ends at each node, indexed by node number. A conduit cannot join a node to itself,
    // so each one adds to two different nodes.
    std::vector<int> outfall_links(net_.nodes.size(), 0);
    for (int k = 1; k <= net_.link_count(); ++k) {
        const Link& l = net_.links[k];
        if (!l.xs.set) return void(fail(code::no_xsection, l.line, l.name, "conduit without cross-section"));
        ++outfall_links[l.from];
        ++outfall_links[l.to];
    }
    section_ = "[OUTFALLS]";
    for (int i = 1; i <= net_.node_count(); ++i)
        if (net_.nodes[i].kind == NodeKind::outfall && outfall_links[i] > 1)
            return void(fail(code::outfall_links, net_.nodes[i].line, net_.nodes[i].name, "outfall joined by more than one conduit"));
    section_ = "[STORAGE]";
    for (std::size_t s = 1; s < net_.storages.size(); ++s) {
        const Storage& st = net_.storages[s];
        if (!st.tabular) continue;
        // The curve number is never 0 here, as read_storage stops when the named curve is missing.
        const Table& c = net_.curves[st.curve];
        for (double a : c.y)
            if (a <= 0.0) return void(fail(code::not_positive, net_.nodes[st.node].line, c.name, "storage area must be positive"));
    }
}

// Each stage relies on the ones before it, so a new section has to be placed after everything it
// looks up by name. Every stage is skipped once a failure is recorded, and err_ is returned
// whether or not it holds one.
InputError Reader::run(const std::filesystem::path& file) {
    if (!split_file(file)) return err_;
    read_options();
    if (!err_.failed()) read_tables("CURVES", net_.curves, true);
    if (!err_.failed()) read_tables("TIMESERIES", net_.series, false);
    if (!err_.failed()) check_tables(net_.curves, "CURVES");
    if (!err_.failed()) check_tables(net_.series, "TIMESERIES");
    if (!err_.failed()) read_junctions();
    if (!err_.failed()) read_outfalls();
    if (!err_.failed()) read_storage();
    if (!err_.failed()) read_conduits();
    if (!err_.failed()) read_xsections();
    if (!err_.failed()) read_losses();
    if (!err_.failed()) read_inflows();
    if (!err_.failed()) check_network();
    return err_;
}

}  // namespace

std::string InputError::text() const {
    // The section and the line are left out when they are unknown, that is empty or 0. The
    // offending value always closes the message in quotes.
    std::string s = "  ERROR " + std::to_string(code) + ": " + what;
    if (!section.empty()) s += " in " + section;
    if (line > 0) s += " at line " + std::to_string(line);
    s += ": \"" + value + "\"";
    return s;
}

InputError read_network(const std::filesystem::path& file, Network& net) {
    // Clears whatever the caller's network held, since the reader only adds to it.
    net = Network();
    Reader reader(net);
    InputError err = reader.run(file);
    // A failure can leave half of the network filled in, so it is cleared again. The notes
    // gathered so far are lost with it.
    if (err.failed()) net = Network();
    return err;
}

}  // namespace rivula::stormdrain
