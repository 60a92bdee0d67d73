// Grid files: the cell list with ground elevations and roughness, the cell
// size, the neighbour table and the grid written back in the other layout.
//
// Two layouts describe a grid: "TOPO.DAT" (cell centres and elevations) with
// "MANNINGS_N.DAT" (roughness per cell), or the older "CADPTS.DAT" (cell
// centres) with "FPLAIN.DAT" (four neighbours, roughness and elevation). The
// layout found is read and the other one written, so that both exist after a
// run. The eight-direction neighbour table comes from "NEIGHBORS.DAT", the
// program's own cache, or is computed from the cell centres and saved there.
//
// Beyond the classic reader:
// - "NEIGHBORS.DAT" with another record count than the grid, an unreadable
//   record, or a value outside 0..N is a stale cache: it is computed again and
//   rewritten, with a warning.
// - A project with neither "TOPO.DAT" nor "FPLAIN.DAT" stops with a message;
//   "TOPO.DAT" with "FPLAIN.DAT" but no "MANNINGS_N.DAT" takes the roughness
//   from "FPLAIN.DAT", checking its cell numbers and count.
// - A cell number outside the grid is never used as an index.
// - Files are written as new copies renamed into place, never left half
//   written; an existing "CADPTS.DAT" is never touched.
#include "input/grid_files.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/ordered_text.h"
#include "input/alloc_tables.h"
#include "grid/neighbors.h"
#include "input/sections.h"

namespace rivula::input {

namespace {

namespace fs = std::filesystem;
using records::IoResult;
using records::Item;
using records::Layout;
using records::OpenMode;
using records::Value;

constexpr float ROW_TOLERANCE = 0.01f;        // |dx| or |dy| below: same row or column; side-length tolerance
constexpr float DEPTH_DURATION_MIN = 0.01f;   // depth-duration output above this depth, ft or m
constexpr int LGPLOT_DEPTH_MAP = 2;
constexpr std::size_t WRITE_CHUNK_BYTES = 1 << 20;

struct Layouts {
    Layout cadpts_line{"( I9, 2F15.3 )"};
    Layout fplain_line{"( 5I9, F8.3, F10.2 )"};
    Layout topo_line{"( F20.3, 1X, F20.3, 1X, F12.2 )"};
    Layout mannings_line{"( I9, F8.3 )"};
    Layout mannings_mismatch{
        R"(( / / 2X "THE MANNINGS_N.DAT FILE HAS A MISMATCHED GRID ELEMENT NUMBER...CHECK THE END OF THIS FILE" ))"};
    Layout coordinates{
        R"(( / / 2X "***** STOP *****" / / 5X "THE GRID ELEMENT COORDIATES EXCEED 1000000000." / 5X "REDUCE THE COORDINATE VALUES BEFORE PROCEEDING" ))"};
    Layout mannings_count{
        R"(( / / 2X "THE MANNINGS_N.DAT FILE HAS A NUMBER OF GRID ELEMENTS THAT IS LESS OR GREATER THAN THE NUMBER OF NODES IN THE PROJECT" ))"};
    Layout no_mannings{
        R"(( / / 2X "***** STOP *****" / / 5X "THE MANNINGS_N.DAT FILES DOES NOT EXIST. CREATE THE FILE BEFORE PROCEEDING" ))"};
    Layout cadpts_error{R"(( / 2X "CADPTS.DAT FILE HAS AN ERROR AT GRID:" 2X I9 ))"};
    Layout no_neighbor{
        R"(( / 2X "GRID ELEMENT 1 HAS NO NEIGHBOR GRID ELEMENTS, CHECK THE TOPO.DAT, CADPTS.DAT OR FPLAIN.DAT FILES" ))"};
    Layout side_length{
        R"(( / 2X "GRID ELEMENT 1 HAS NO NEIGHBOR GRID ELEMENTS WITH A CORRECT SIDE LENGTH, CHECK THE TOPO.DAT, CADPTS.DAT OR FPLAIN.DAT FILES" ))"};
    // Messages of this program's own checks.
    Layout no_grid{
        R"(( / / 2X "***** STOP *****" / / 5X "THERE IS NO GRID: NEITHER TOPO.DAT NOR FPLAIN.DAT EXISTS IN THE PROJECT FOLDER." / 5X "CREATE THE GRID FILES BEFORE PROCEEDING" ))"};
    Layout empty_grid{
        R"(( / / 2X "***** STOP *****" / / 5X "THE FILE " A " HOLDS NO GRID ELEMENTS. CREATE THE GRID BEFORE PROCEEDING" ))"};
    Layout no_cadpts{
        R"(( / / 2X "***** STOP *****" / / 5X "FPLAIN.DAT IS IN THE PROJECT FOLDER BUT CADPTS.DAT IS NOT. CREATE CADPTS.DAT OR TOPO.DAT BEFORE PROCEEDING" ))"};
    Layout cadpts_count{
        R"(( / 2X "CADPTS.DAT FILE HAS AN ERROR AT GRID:" 2X I9 / 2X "THE LAST GRID ELEMENT NUMBER DOES NOT MATCH THE " I9 " RECORDS OF THE FILE" ))"};
    Layout fplain_mismatch{
        R"(( / / 2X "THE FPLAIN.DAT FILE HAS A MISMATCHED GRID ELEMENT NUMBER...CHECK THE END OF THIS FILE" ))"};
    Layout fplain_count{
        R"(( / / 2X "THE FPLAIN.DAT FILE HAS A NUMBER OF GRID ELEMENTS THAT IS LESS OR GREATER THAN THE NUMBER OF NODES IN THE PROJECT" ))"};
    Layout mannings_unreadable{
        R"(( / 2X "WARNING: MANNINGS_N.DAT CANNOT BE READ AT LINE " I9 ". THE RECORDS FROM THERE ON ARE NOT READ" ))"};
    Layout stale_neighbors{
        R"(( / 2X "WARNING: NEIGHBORS.DAT DOES NOT MATCH THE GRID (" A "). THE NEIGHBOR TABLE WAS COMPUTED FROM THE GRID ELEMENT COORDINATES AND NEIGHBORS.DAT WRITTEN AGAIN" ))"};
    Layout not_written{R"(( / 2X "WARNING: THE FILE " A " COULD NOT BE WRITTEN: " A ))"};
    Layout ambiguous{
        R"(( / 2X "THE FILE " A " EXISTS MORE THAN ONCE IN THE PROJECT FOLDER, WITH NAMES THAT DIFFER ONLY IN LETTER CASE" ))"};
};

const Layouts& layouts() {
    static const Layouts l;
    return l;
}

// A grid file of the project folder and the name it was found under.
struct Found {
    bool exists = false;
    std::string name;  // the name on disk (the given name when missing)
};

// Looks a grid file up. Two names that differ only in letter case are a data
// error (stop now); the file then counts as missing.
Flow look_up(Model& m, std::string_view name, Found& out) {
    out = Found{false, std::string(name)};
    const auto found = records::find_file(m.files.project_dir(), name);
    if (found.status == records::Lookup::found) {
        out.exists = true;
        out.name = found.path.filename().string();
        return Flow::go_on;
    }
    if (found.status == records::Lookup::missing) return Flow::go_on;
    auto& chk = m.input.check;
    chk.begin_file(name);
    const std::string text = "General Error. File " + std::string(name) + " exists in more than one letter case";
    return chk.error(Severity::stop_now, layouts().ambiguous, {Value(name)}, DebugNote{1, "200", text, true});
}

// A new copy of a text file, written beside it and renamed into place when
// complete, so the file is never left half written.
class NewTextCopy {
public:
    NewTextCopy(const fs::path& dir, std::string target) : dir_(dir), target_(std::move(target)) {
        const IoResult r = file_.open(temp_path(), OpenMode::replace);
        if (!r.ok()) error_ = r.message;
    }
    NewTextCopy(const NewTextCopy&) = delete;
    NewTextCopy& operator=(const NewTextCopy&) = delete;
    ~NewTextCopy() {
        if (!finished_) discard();
    }

    void add(const Layout& layout, std::initializer_list<Value> values) {
        if (!error_.empty()) return;
        layout.format_to(buffer_, values);
        if (buffer_.size() >= WRITE_CHUNK_BYTES) flush();
    }
    // Lines made elsewhere, in the order they are handed in.
    void add_text(std::string_view text) {
        if (!error_.empty()) return;
        buffer_ += text;
        if (buffer_.size() >= WRITE_CHUNK_BYTES) flush();
    }

    // Puts the copy in place; returns the reason when that failed (the copy
    // is then removed and the target left as it was).
    std::string finish() {
        finished_ = true;
        flush();
        if (error_.empty()) {
            const IoResult r = file_.close();
            if (!r.ok()) error_ = r.message;
        }
        if (error_.empty()) {
            const IoResult r = records::replace_file(temp_path(), dir_ / target_);
            if (!r.ok()) error_ = r.message;
        }
        if (!error_.empty()) discard();
        return error_;
    }

private:
    fs::path temp_path() const { return dir_ / ("." + target_ + ".new"); }
    void flush() {
        if (error_.empty() && !buffer_.empty()) {
            const IoResult r = file_.write(buffer_);
            if (!r.ok()) error_ = r.message;
        }
        buffer_.clear();
    }
    void discard() {
        if (file_.is_open()) file_.close();
        std::error_code ec;
        fs::remove(temp_path(), ec);
    }

    fs::path dir_;
    std::string target_;
    records::RecordFile file_;
    std::string buffer_;
    std::string error_;
    bool finished_ = false;
};

Flow warn_not_written(Model& m, std::string_view name, std::string_view reason) {
    const std::string text = "General Error. File " + std::string(name) + " could not be written";
    return m.input.check.error(Severity::warning, layouts().not_written, {Value(name), Value(reason)},
                               DebugNote{1, "200", text, true});
}

// ---------------------------------------------------------------- NEIGHBORS.DAT

constexpr std::size_t NEIGHBOR_RECORD_BYTES = 8 * 4;

// Reads the neighbour table of n cells from the cache. Returns why the cache
// does not fit the grid (empty when it fits); sets any_link when an entry is
// not 0.
std::string read_neighbor_cache(const fs::path& path, Table2<int>& neighbor, long n, bool& any_link) {
    any_link = false;
    records::BinaryFile file;
    if (const IoResult r = file.open(path, OpenMode::existing); !r.ok()) return "IT CANNOT BE READ";
    std::vector<std::byte> record;
    for (long i = 1; i <= n; ++i) {
        const IoResult r = file.read_record(record);
        if (r.eof()) return "FEWER RECORDS THAN GRID ELEMENTS";
        if (!r.ok() || record.size() != NEIGHBOR_RECORD_BYTES) return "RECORD " + std::to_string(i) + " CANNOT BE READ";
        records::RecordReader reader(record);
        for (int d = 1; d <= 8; ++d) {
            const std::int32_t v = reader.get_int32();
            if (v < 0 || v > n) return "RECORD " + std::to_string(i) + " NAMES A GRID ELEMENT OUTSIDE THE GRID";
            neighbor(i, d) = static_cast<int>(v);
            if (v != 0) any_link = true;
        }
    }
    const IoResult r = file.read_record(record);
    if (!r.eof()) return "MORE RECORDS THAN GRID ELEMENTS";
    return {};
}

// Writes the neighbour table as a new "NEIGHBORS.DAT"; returns the reason of a failure.
std::string write_neighbor_cache(const fs::path& dir, const std::string& name, const Table2<int>& neighbor, long n) {
    const fs::path temp = dir / ("." + name + ".new");
    std::string error;
    {
        records::BinaryFile file;
        if (const IoResult r = file.open(temp, OpenMode::replace); !r.ok()) return r.message;
        records::RecordWriter writer;
        for (long i = 1; i <= n && error.empty(); ++i) {
            writer.clear();
            for (int d = 1; d <= 8; ++d) writer.put(static_cast<std::int32_t>(neighbor(i, d)));
            if (const IoResult r = file.write_record(writer.bytes()); !r.ok()) error = r.message;
        }
        if (const IoResult r = file.close(); error.empty() && !r.ok()) error = r.message;
    }
    if (error.empty()) {
        if (const IoResult r = records::replace_file(temp, dir / name); !r.ok()) error = r.message;
    }
    if (!error.empty()) {
        std::error_code ec;
        fs::remove(temp, ec);
    }
    return error;
}

// The neighbour table: from "NEIGHBORS.DAT" when it fits the grid, otherwise
// computed from the cell centres and saved. In the "TOPO.DAT" layout a cache
// of zeros only is computed again.
Flow neighbour_table(Model& m, const Found& cache, bool recompute_zeros) {
    auto& g = m.grid;
    auto& chk = m.input.check;
    const long n = g.GRID_ELEMENT_COUNT;
    const fs::path dir = m.files.project_dir();
    if (cache.exists) {
        bool any_link = false;
        const std::string stale = read_neighbor_cache(dir / cache.name, g.NEIGHBOR, n, any_link);
        if (stale.empty() && (any_link || !recompute_zeros || n == 0)) return Flow::go_on;
        if (!stale.empty()) {
            chk.begin_file("NEIGHBORS.DAT");
            const std::string text = "General Error. NEIGHBORS.DAT does not match the grid (" + stale +
                                     "). It was computed again and rewritten";
            if (auto f = chk.error(Severity::warning, layouts().stale_neighbors, {Value(std::string_view(stale))},
                                   DebugNote{1, "200", text, true});
                f != Flow::go_on)
                return f;
        }
    }
    g.NEIGHBOR.fill(0);
    FIND_NEIGHBORS(g);
    FINDNQ(g);
    if (const std::string error = write_neighbor_cache(dir, cache.name, g.NEIGHBOR, n); !error.empty())
        return warn_not_written(m, "NEIGHBORS.DAT", error);
    return Flow::go_on;
}

// ---------------------------------------------------------------- shared steps

// Every cell's dry-depth tolerance starts at TOL (the spatial file may change it).
void set_cell_tolerances(Model& m) { m.floodplain.CELL_TOL.fill(m.control.TOL); }

bool beyond_limit(const GridState& g, long k) { return g.CELL_X(k) > COORDINATE_LIMIT || g.CELL_Y(k) > COORDINATE_LIMIT; }

Flow coordinates_error(Model& m, long k) {
    return m.input.check.error(
        Severity::stop_now, layouts().coordinates, {},
        DebugNote{k, "200", "Grid element coordinates exceed 1000000000. Reduce the coordinate values before proceeding", true});
}

// The cell size of the grid; a grid whose cell 1 has no neighbour has none.
Flow cell_size_step(Model& m, std::string_view code) {
    m.grid.CELL_SIZE = grid_cell_size(m.grid);
    if (m.grid.CELL_SIZE >= ROW_TOLERANCE) return Flow::go_on;
    return m.input.check.error(
        Severity::stop_after_checks, layouts().no_neighbor, {},
        DebugNote{1, code, "General Error. Grid element 1 has no neighbor grid elements. Check the CADPTS.DAT file", true});
}

// Cell 1 needs a side neighbour one cell size away.
void side_length_step(Model& m, std::string_view grid_file) {
    const auto& g = m.grid;
    const long n = g.GRID_ELEMENT_COUNT;
    if (n < 1) return;
    for (int d = 1; d <= 4; ++d) {
        const int j = g.NEIGHBOR(1, d);
        if (j < 1 || j > n) continue;
        const float dx = static_cast<float>(std::fabs(g.CELL_X(j) - g.CELL_X(1)));
        const float dy = static_cast<float>(std::fabs(g.CELL_Y(j) - g.CELL_Y(1)));
        if ((dx < ROW_TOLERANCE || dy < ROW_TOLERANCE) && std::fabs(std::max(dx, dy) - g.CELL_SIZE) < ROW_TOLERANCE)
            return;
    }
    auto& chk = m.input.check;
    chk.begin_file(grid_file);
    chk.write(layouts().side_length);
    chk.DATA_ERROR_FLAG = 1;
}

// The per-cell tables, sized by the cell count.
void allocate(Model& m, long n) {
    m.grid.GRID_ELEMENT_COUNT = static_cast<int>(n);
    ALLOC(m);
    set_cell_tolerances(m);
}

// Echo of a "FPLAIN.DAT" record to "FPLAIN.BAC".
void echo_fplain(Model& m, int number, const int (&links)[4], double n_value, double elev) {
    if (m.control.IBACKUP != 1) return;
    if (auto* bac = m.files.file(FPLAIN_BAC_UNIT)) {
        bac->write(layouts().fplain_line,
                   {Value(static_cast<long long>(number)), Value(static_cast<long long>(links[0])),
                    Value(static_cast<long long>(links[1])), Value(static_cast<long long>(links[2])),
                    Value(static_cast<long long>(links[3])), Value(n_value), Value(elev)});
    }
}

// ---------------------------------------------------------------- "TOPO.DAT" layout

// Roughness from "MANNINGS_N.DAT". Sets `complete` when the whole file was read.
Flow read_mannings(Model& m, const Found& file, bool& complete) {
    auto& chk = m.input.check;
    auto& g = m.grid;
    const long n = g.GRID_ELEMENT_COUNT;
    complete = false;
    chk.begin_file("MANNINGS_N.DAT");
    if (const IoResult r = open_reader_file(m, MANNINGS_N_UNIT, file.name, OpenMode::existing); !r.ok())
        return chk.read_error(r);
    records::RecordFile& in = *m.files.file(MANNINGS_N_UNIT);
    long counted = 0;
    for (;;) {
        int k = 0;
        double value = 0.0;
        const IoResult r = in.read({k, value});
        if (r.eof()) break;
        if (!r.ok()) {
            // The file ends here for the reader; the cells not read keep no
            // roughness and fail the roughness check of the per-cell set-up.
            return chk.error(Severity::warning, layouts().mannings_unreadable, {Value(static_cast<long long>(r.line))},
                             DebugNote{1, "500", "General Error. MANNINGS_N.DAT cannot be read to its end", true});
        }
        ++counted;
        const bool in_grid = k >= 1 && k <= n;
        if (in_grid) m.floodplain.OVR_MANNING_N(k) = value;
        if (!in_grid || k != counted) {
            if (auto f = chk.error(Severity::stop_now, layouts().mannings_mismatch, {},
                                   DebugNote{k, "500",
                                             "MANNINGS_N.DAT file has a mismatched grid element number...check the end "
                                             "of this file",
                                             true});
                f != Flow::go_on)
                return f;
        }
        if (in_grid && beyond_limit(g, k)) {
            if (auto f = coordinates_error(m, k); f != Flow::go_on) return f;
        }
    }
    in.rewind();
    complete = true;
    if (counted != n) {
        return chk.error(Severity::stop_now, layouts().mannings_count, {},
                         DebugNote{1, "500",
                                   "General Error. THE MANNINGS_N.DAT FILE HAS A NUMBER OF GRID ELEMENTS THAT IS LESS "
                                   "OR GREATER THAN THE NUMBER OF NODES IN THE PROJECT",
                                   true});
    }
    return Flow::go_on;
}

// Roughness from "FPLAIN.DAT" when a "TOPO.DAT" grid has no "MANNINGS_N.DAT":
// the cell numbers must run 1..N in order.
Flow read_fplain_roughness(Model& m, const Found& file) {
    auto& chk = m.input.check;
    auto& g = m.grid;
    const long n = g.GRID_ELEMENT_COUNT;
    chk.begin_file("FPLAIN.DAT");
    if (const IoResult r = open_reader_file(m, FPLAIN_UNIT, file.name, OpenMode::existing); !r.ok())
        return chk.read_error(r);
    records::RecordFile& in = *m.files.file(FPLAIN_UNIT);
    long counted = 0;
    for (;;) {
        int k = 0;
        int links[4] = {0, 0, 0, 0};
        double value = 0.0, elev = 0.0;
        const IoResult r = in.read({k, Item(std::span<int>(links)), value, elev});
        if (r.eof()) break;
        if (!r.ok()) return chk.read_error(r);
        ++counted;
        echo_fplain(m, k, links, value, elev);
        const bool in_grid = k >= 1 && k <= n;
        if (!in_grid || k != counted) {
            if (auto f = chk.error(Severity::stop_now, layouts().fplain_mismatch, {},
                                   DebugNote{k, "500",
                                             "FPLAIN.DAT file has a mismatched grid element number...check the end of "
                                             "this file",
                                             true});
                f != Flow::go_on)
                return f;
            continue;
        }
        m.floodplain.OVR_MANNING_N(k) = value;
        if (beyond_limit(g, k)) {
            if (auto f = coordinates_error(m, k); f != Flow::go_on) return f;
        }
    }
    in.rewind();
    if (counted != n) {
        return chk.error(Severity::stop_now, layouts().fplain_count, {},
                         DebugNote{1, "500",
                                   "General Error. THE FPLAIN.DAT FILE HAS A NUMBER OF GRID ELEMENTS THAT IS LESS OR "
                                   "GREATER THAN THE NUMBER OF NODES IN THE PROJECT",
                                   true});
    }
    return Flow::go_on;
}

// The "TOPO.DAT" grid in the older layout: "FPLAIN.DAT", and "CADPTS.DAT" when
// it does not exist yet.
Flow write_older_layout(Model& m, const Found& cadpts) {
    const auto& g = m.grid;
    const auto& fp = m.floodplain;
    const long n = g.GRID_ELEMENT_COUNT;
    const fs::path dir = m.files.project_dir();
    const bool with_cadpts = !cadpts.exists;
    NewTextCopy fplain(dir, "FPLAIN.DAT");
    std::optional<NewTextCopy> cad;
    if (with_cadpts) cad.emplace(dir, "CADPTS.DAT");
    const Layout& cadpts_line = layouts().cadpts_line;
    const Layout& fplain_line = layouts().fplain_line;
    // The lines of both files are made in parallel by blocks of cells and
    // written in cell order.
    format_in_order<2>(
        n,
        [&](long i, std::array<std::string, 2>& texts) {
            const auto cell = static_cast<long long>(i);
            if (with_cadpts) cadpts_line.format_to(texts[0], {Value(cell), Value(g.CELL_X(i)), Value(g.CELL_Y(i))});
            fplain_line.format_to(texts[1], {Value(cell), Value(static_cast<long long>(g.NEIGHBOR(i, 1))),
                                             Value(static_cast<long long>(g.NEIGHBOR(i, 2))),
                                             Value(static_cast<long long>(g.NEIGHBOR(i, 3))),
                                             Value(static_cast<long long>(g.NEIGHBOR(i, 4))), Value(fp.OVR_MANNING_N(i)),
                                             Value(g.CELL_ELEV(i))});
        },
        [&](std::size_t part, std::string_view text) {
            if (part == 1) {
                fplain.add_text(text);
            } else if (cad) {
                cad->add_text(text);
            }
        });
    if (cad) {
        if (const std::string e = cad->finish(); !e.empty()) {
            if (auto f = warn_not_written(m, "CADPTS.DAT", e); f != Flow::go_on) return f;
        }
    }
    if (const std::string e = fplain.finish(); !e.empty()) return warn_not_written(m, "FPLAIN.DAT", e);
    return Flow::go_on;
}

struct GridFiles {
    Found topo, fplain, cadpts, neighbors, mannings;
};

Flow read_topo_layout(Model& m, const GridFiles& files) {
    auto& chk = m.input.check;
    auto& g = m.grid;
    chk.begin_file("TOPO.DAT");
    if (const IoResult r = open_reader_file(m, TOPO_UNIT, files.topo.name, OpenMode::existing); !r.ok())
        return chk.read_error(r);
    records::RecordFile& in = *m.files.file(TOPO_UNIT);

    // 1. Count the records: every record counts, also one that cannot be read.
    long count = 0;
    for (;;) {
        double first = 0.0;
        const IoResult r = in.read({first});
        if (r.eof()) break;
        if (++count > INT_MAX - 1) break;
    }
    if (count == 0) {
        if (auto f = chk.error(Severity::stop_now, layouts().empty_grid, {Value(std::string_view("TOPO.DAT"))},
                               DebugNote{1, "200", "General Error. TOPO.DAT holds no grid elements", true});
            f != Flow::go_on)
            return f;
    }

    // 2. The tables and the cells.
    allocate(m, count);
    in.rewind();
    for (long i = 1; i <= count; ++i) {
        const IoResult r = in.read({g.CELL_X(i), g.CELL_Y(i), g.CELL_ELEV(i)});
        if (auto f = required_record(m, r, "the grid element list"); f != Flow::go_on) return f;
    }

    // 3. Cell size.
    if (auto f = cell_size_step(m, "100"); f != Flow::go_on) return f;

    // 4. Neighbour table.
    if (auto f = neighbour_table(m, files.neighbors, true); f != Flow::go_on) return f;

    // 5., 6. Roughness.
    bool write_back = !files.fplain.exists;
    if (files.mannings.exists) {
        bool complete = false;
        if (auto f = read_mannings(m, files.mannings, complete); f != Flow::go_on) return f;
        if (!complete) write_back = false;
    } else if (!files.fplain.exists) {
        if (auto f = chk.error(Severity::stop_now, layouts().no_mannings, {},
                               DebugNote{1, "500",
                                         "General Error. MANNINGS_N.DAT files do not exist. Create the file before "
                                         "proceeding",
                                         true});
            f != Flow::go_on)
            return f;
    } else {
        if (auto f = read_fplain_roughness(m, files.fplain); f != Flow::go_on) return f;
    }

    // 7. The grid in the older layout.
    if (write_back) return write_older_layout(m, files.cadpts);
    return Flow::go_on;
}

// ---------------------------------------------------------------- "CADPTS.DAT" layout

Flow read_cadpts_layout(Model& m, const GridFiles& files) {
    auto& chk = m.input.check;
    auto& c = m.control;
    auto& g = m.grid;
    auto& fp = m.floodplain;
    chk.begin_file("CADPTS.DAT");
    if (!files.cadpts.exists) {
        if (auto f = chk.error(Severity::stop_now, layouts().no_cadpts, {},
                               DebugNote{1, "200", "General Error. FPLAIN.DAT exists without CADPTS.DAT", true});
            f != Flow::go_on)
            return f;
        allocate(m, 0);
        return Flow::go_on;
    }

    // 1. The files.
    if (const IoResult r = open_reader_file(m, CADPTS_UNIT, files.cadpts.name, OpenMode::existing); !r.ok())
        return chk.read_error(r);
    if (const IoResult r = open_reader_file(m, FPLAIN_UNIT, files.fplain.name, OpenMode::existing); !r.ok()) {
        chk.CURRENT_DATA_FILE = "FPLAIN.DAT";
        return chk.read_error(r);
    }
    records::RecordFile& cad = *m.files.file(CADPTS_UNIT);
    records::RecordFile& fpl = *m.files.file(FPLAIN_UNIT);

    // 2. The cell count is the last cell number; it must fit the records.
    long records_read = 0;
    int last = 0;
    for (;;) {
        int number = 0;
        const IoResult r = cad.read({number});
        if (r.eof()) break;
        if (!r.ok()) return chk.read_error(r);
        last = number;
        ++records_read;
    }
    long n = last;
    if (records_read == 0 || last < 1 || last > records_read) {
        if (auto f = chk.error(Severity::stop_now, layouts().cadpts_count,
                               {Value(static_cast<long long>(last)), Value(static_cast<long long>(records_read))},
                               DebugNote{last, "200", "CADPTS.DAT file has an error", true});
            f != Flow::go_on)
            return f;
        n = std::clamp<long>(last, 0, records_read);
    }

    // 3. Large grids run without the depth display.
    m.input.GRAPHICS_OFF = 0;
    if (n >= GRAPHICS_CELL_LIMIT && c.LGPLOT == LGPLOT_DEPTH_MAP) {
        c.LGPLOT = 0;
        m.input.GRAPHICS_OFF = 1;
        c.GRAPTIM = 0.0f;
    }

    // 4. The tables.
    allocate(m, n);
    cad.rewind();

    // 5. The cells, written in the newer layout as they are read.
    const fs::path dir = m.files.project_dir();
    NewTextCopy topo(dir, "TOPO.DAT");
    NewTextCopy mannings(dir, files.mannings.name);
    for (long i = 1; i <= n; ++i) {
        int number = 0;
        IoResult r = cad.read({number, g.CELL_X(i), g.CELL_Y(i)});
        if (auto f = required_record(m, r, "the grid element list"); f != Flow::go_on) return f;
        auto row = g.NEIGHBOR.row(i);
        r = fpl.read({number, Item(row.first(4)), fp.OVR_MANNING_N(i), g.CELL_ELEV(i)});
        if (!r.ok()) {
            chk.CURRENT_DATA_FILE = "FPLAIN.DAT";
            return required_record(m, r, "the grid element list");
        }
        const int links[4] = {row[0], row[1], row[2], row[3]};
        echo_fplain(m, number, links, fp.OVR_MANNING_N(i), g.CELL_ELEV(i));
        if (number != i) {
            if (auto f = chk.error(Severity::stop_now, layouts().cadpts_error, {Value(static_cast<long long>(i))},
                                   DebugNote{number, "200", "CADPTS.DAT file has an error", true});
                f != Flow::go_on)
                return f;
        }
        if (beyond_limit(g, i)) {
            if (auto f = coordinates_error(m, i); f != Flow::go_on) return f;
        }
        topo.add(layouts().topo_line, {Value(g.CELL_X(i)), Value(g.CELL_Y(i)), Value(g.CELL_ELEV(i))});
        mannings.add(layouts().mannings_line, {Value(static_cast<long long>(i)), Value(fp.OVR_MANNING_N(i))});
    }
    if (const std::string e = topo.finish(); !e.empty()) {
        if (auto f = warn_not_written(m, "TOPO.DAT", e); f != Flow::go_on) return f;
    }
    if (const std::string e = mannings.finish(); !e.empty()) {
        if (auto f = warn_not_written(m, "MANNINGS_N.DAT", e); f != Flow::go_on) return f;
    }

    // 6. Cell size.
    if (auto f = cell_size_step(m, "200"); f != Flow::go_on) return f;

    // 7. Neighbour table; the four neighbours of "FPLAIN.DAT" are replaced
    //    either way, and a cache of zeros is used as it stands.
    return neighbour_table(m, files.neighbors, false);
}

}  // namespace

float grid_cell_size(const GridState& g) {
    const long n = std::min<long>(g.GRID_ELEMENT_COUNT, static_cast<long>(std::min(g.CELL_X.size(), g.CELL_Y.size())));
    for (long j = 2; j <= n; ++j) {
        const float dx = static_cast<float>(std::fabs(g.CELL_X(j) - g.CELL_X(1)));
        const float dy = static_cast<float>(std::fabs(g.CELL_Y(j) - g.CELL_Y(1)));
        if (dx < ROW_TOLERANCE || dy < ROW_TOLERANCE) return std::max(dx, dy);
    }
    return 0.0f;
}

Flow read_grid_files(Model& m) {
    auto& c = m.control;
    auto& chk = m.input.check;

    // 1. Channel flag; the reader holds the free-area share 1 - XARF from here on.
    c.CHANNEL_ON = (c.ICHANNEL >= 1 || c.STREET_SWITCH >= 1) ? 1 : 0;
    c.XARF = 1.0f - c.XARF;

    // 2. Which grid files exist.
    GridFiles files;
    for (auto [name, found] : {std::pair<std::string_view, Found*>{"TOPO.DAT", &files.topo},
                               {"FPLAIN.DAT", &files.fplain},
                               {"CADPTS.DAT", &files.cadpts},
                               {"NEIGHBORS.DAT", &files.neighbors},
                               {"MANNINGS_N.DAT", &files.mannings}}) {
        if (auto f = look_up(m, name, *found); f != Flow::go_on) return f;
    }

    // 3. - 6. The layout found.
    std::string_view grid_file = "TOPO.DAT";
    if (files.topo.exists) {
        if (auto f = read_topo_layout(m, files); f != Flow::go_on) return f;
    } else if (files.fplain.exists) {
        grid_file = "CADPTS.DAT";
        if (auto f = read_cadpts_layout(m, files); f != Flow::go_on) return f;
    } else {
        chk.begin_file("TOPO.DAT");
        if (auto f = chk.error(Severity::stop_now, layouts().no_grid, {},
                               DebugNote{1, "200", "General Error. Neither TOPO.DAT nor FPLAIN.DAT exists. Create the grid files before proceeding", true});
            f != Flow::go_on)
            return f;
        allocate(m, 0);
    }

    // 7. Side length of cell 1.
    side_length_step(m, grid_file);

    // 8. Depth-duration output.
    const auto cells = static_cast<std::size_t>(std::max(m.grid.GRID_ELEMENT_COUNT, 0));
    if (c.DEPTH_DURATION > DEPTH_DURATION_MIN) {
        if (auto f = open_output_file(m, DEPTHDUR_UNIT, "DEPTHDUR.OUT"); f != Flow::go_on) return f;
        if (auto f = open_output_file(m, DEPTHDUR2_UNIT, "DEPTHDUR2.OUT"); f != Flow::go_on) return f;
        m.output.DEPTH_DURATION_TIME.assign(cells);
        m.output.DEPTH_DURATION_2FT.assign(cells);
    } else {
        m.output.DEPTH_DURATION_TIME.clear();
        m.output.DEPTH_DURATION_2FT.clear();
    }
    return Flow::go_on;
}

}  // namespace rivula::input
