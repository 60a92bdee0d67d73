// Grid files: both layouts, the write-back of the other layout, the neighbour
// cache "NEIGHBORS.DAT", the roughness file checks and the cell size.
#include <cstdarg>
#include <cstdio>

#include <omp.h>

#include "grid_sections_fixture.h"

namespace rivula::input::test {
namespace {

using testing::ProjectDir;

// The attribute makes the compiler check the arguments from the second on against the format
// string. It needs this separate declaration because GCC does not accept it after the parameter
// list of a definition.
std::string fmt(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string fmt(const char* format, ...) {
    // Text beyond 255 characters would be cut off without an error. The longest line built here,
    // one of "FPLAIN.DAT", has five fields of 9, one of 8 and one of 10: 63 characters.
    char buf[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    return buf;
}

// 7 8 9
// 4 5 6
// 1 2 3
const std::vector<std::vector<std::int32_t>> THREE_BY_THREE = {
    {4, 2, 0, 0, 5, 0, 0, 0}, {5, 3, 0, 1, 6, 0, 0, 4}, {6, 0, 0, 2, 0, 0, 0, 5},
    {7, 5, 1, 0, 8, 2, 0, 0}, {8, 6, 2, 4, 9, 3, 1, 7}, {9, 0, 3, 5, 0, 0, 2, 8},
    {0, 8, 4, 0, 0, 5, 0, 0}, {0, 9, 5, 7, 0, 6, 4, 0}, {0, 0, 6, 8, 0, 0, 5, 0},
};

// Copies the model's neighbours, numbered from 1, into rows counted from 0. The directions run
// north, east, south, west, north-east, south-east, south-west, north-west, with 0 for no
// neighbour: cell 5 of the 3 x 3 grid has 8, 6, 2, 4, 9, 3, 1, 7.
std::vector<std::vector<std::int32_t>> neighbor_table(const Model& m) {
    std::vector<std::vector<std::int32_t>> rows;
    for (long i = 1; i <= m.grid.GRID_ELEMENT_COUNT; ++i) {
        rows.emplace_back();
        for (int d = 1; d <= 8; ++d) rows.back().push_back(m.grid.NEIGHBOR(i, d));
    }
    return rows;
}

// With no "NEIGHBORS.DAT" in the folder, the neighbours are computed from the coordinates, kept in
// the model and written to the cache.
TEST(GridFiles, TopoLayoutIsReadAndWrittenBackInTheOlderLayout) {
    ProjectDir dir;
    dir.write("TOPO.DAT", topo_text(3, 3, 10.0));
    dir.write("MANNINGS_N.DAT", mannings_text(9));
    GridSetup s;
    s.TOL = 0.2;
    auto run = run_grid(dir, s);
    ASSERT_EQ(run.flow, Flow::go_on) << run.chk;
    const Model& m = run.m();
    EXPECT_EQ(m.grid.GRID_ELEMENT_COUNT, 9);
    EXPECT_FLOAT_EQ(m.grid.CELL_SIZE, 10.0f);
    EXPECT_DOUBLE_EQ(m.grid.CELL_X(6), 1020.0);
    EXPECT_DOUBLE_EQ(m.grid.CELL_Y(6), 2010.0);
    EXPECT_DOUBLE_EQ(m.grid.CELL_ELEV(6), 100.06);
    EXPECT_DOUBLE_EQ(m.floodplain.OVR_MANNING_N(6), 0.045);
    for (long i = 1; i <= 9; ++i) EXPECT_DOUBLE_EQ(m.floodplain.CELL_TOL(i), 0.2);
    EXPECT_EQ(neighbor_table(m), THREE_BY_THREE);
    EXPECT_EQ(neighbor_rows(dir.read("NEIGHBORS.DAT")), THREE_BY_THREE);
    EXPECT_EQ(m.input.check.DATA_ERROR_FLAG, 0);

    std::string cadpts, fplain;
    for (int i = 1; i <= 9; ++i) {
        // Cells run west to east, then south to north. For cell 6, 5 % 3 = 2 gives x = 1020 and 5
        // / 3 = 1 gives y = 2010.
        const double x = 1000.0 + ((i - 1) % 3) * 10.0, y = 2000.0 + ((i - 1) / 3) * 10.0;
        const auto& nb = THREE_BY_THREE[static_cast<std::size_t>(i - 1)];
        cadpts += fmt("%9d%15.3f%15.3f\n", i, x, y);
        // Only the first four neighbours, those across a side, have fields in this layout; the
        // diagonal ones do not appear.
        fplain += fmt("%9d%9d%9d%9d%9d%8.3f%10.2f\n", i, nb[0], nb[1], nb[2], nb[3], 0.045, 100.0 + i / 100.0);
    }
    EXPECT_EQ(dir.read("CADPTS.DAT"), cadpts);
    EXPECT_EQ(dir.read("FPLAIN.DAT"), fplain);
    EXPECT_EQ(lines_of(fplain)[4], "        5        8        6        2        4   0.045    100.05");
}

TEST(GridFiles, OlderLayoutOfALargeGridIsTheSameTextOnOneAndThreeThreads) {
    // 300 x 250 = 75,000 cells: more than one block of 65,536 cells and many
    // runs of 1,024, so the lines are made by several threads and joined.
    constexpr int cols = 300, rows = 250, cells = cols * rows;
    // Ground elevations at the edges of the F10.2 field; the rest 100 + cell / 100.
    const std::vector<std::pair<int, const char*>> special = {
        {1024, "9.995"},        // binary 9.99499999...: "      9.99"
        {1025, "-0.0"},         // negative zero is written without its sign
        {65536, "0.0005"},      // rounds to "      0.00"
        {65537, "-0.004"},      // a negative value that rounds to zero keeps its sign
        {70000, "1234567.125"}, // an exact tie rounds to even: "1234567.12"
        {70001, "12345678.9"},  // eleven characters do not fit: ten asterisks
    };
    const std::vector<std::pair<int, const char*>> written = {
        {1024, "      9.99"}, {1025, "      0.00"}, {65536, "      0.00"},
        {65537, "     -0.00"}, {70000, "1234567.12"}, {70001, "**********"},
    };
    std::string topo;
    // The index moves on only when its cell comes up, so the pairs must stand in rising cell
    // order; one out of order would block those after it.
    std::size_t next_special = 0;
    for (int k = 1; k <= cells; ++k) {
        const int c = (k - 1) % cols, r = (k - 1) / cols;
        std::string elev = fmt("%.2f", 100.0 + k / 100.0);
        if (next_special < special.size() && special[next_special].first == k) elev = special[next_special++].second;
        topo += fmt("%.1f %.1f ", 1000.0 + c * 10.0, 2000.0 + r * 10.0) + elev + "\n";
    }
    std::string cadpts, fplain;
    std::size_t next_written = 0;
    for (int k = 1; k <= cells; ++k) {
        const int c = (k - 1) % cols, r = (k - 1) / cols;
        cadpts += fmt("%9d%15.3f%15.3f\n", k, 1000.0 + c * 10.0, 2000.0 + r * 10.0);
        // A cell on the rim gets 0 on its open side. Cell 65537 lies in column 136 and row 218,
        // counted from 0, so its neighbours are 65837, 65538, 65237 and 65536.
        const int north = r < rows - 1 ? k + cols : 0, east = c < cols - 1 ? k + 1 : 0;
        const int south = r > 0 ? k - cols : 0, west = c > 0 ? k - 1 : 0;
        std::string line = fmt("%9d%9d%9d%9d%9d%8.3f", k, north, east, south, west, 0.045);
        if (next_written < written.size() && written[next_written].first == k) {
            // The special cells take fixed text instead of printf output. For 12345678.9 printf
            // would widen the field to eleven characters, where ten asterisks are expected.
            line += written[next_written++].second;
        } else {
            line += fmt("%10.2f", 100.0 + k / 100.0);
        }
        fplain += line + "\n";
    }
    for (const int threads : {1, 3}) {
        ProjectDir dir;
        dir.write("TOPO.DAT", topo);
        dir.write("MANNINGS_N.DAT", mannings_text(cells));
        // The thread count outlives this test unless it is put back. That happens right after the
        // run, before the first ASSERT, because a failed ASSERT returns at once and would leave
        // the changed count to later tests.
        const int before = omp_get_max_threads();
        omp_set_num_threads(threads);
        auto run = run_grid(dir);
        omp_set_num_threads(before);
        ASSERT_EQ(run.flow, Flow::go_on) << run.chk;
        EXPECT_EQ(run.m().grid.GRID_ELEMENT_COUNT, cells);
        // Comparing inside EXPECT_TRUE keeps a failure short; EXPECT_EQ would print texts of
        // 75,000 lines.
        EXPECT_TRUE(dir.read("CADPTS.DAT") == cadpts) << "threads " << threads;
        const std::string got = dir.read("FPLAIN.DAT");
        EXPECT_TRUE(got == fplain) << "threads " << threads;
        const auto lines = lines_of(got);
        ASSERT_EQ(lines.size(), static_cast<std::size_t>(cells));
        // Index 65536 holds cell 65537, the first cell of the second block, where a slip in
        // joining the blocks would show.
        EXPECT_EQ(lines[65536], "    65537    65837    65538    65237    65536   0.045     -0.00");
        EXPECT_EQ(lines[70000], "    70001    70301    70002    69701    70000   0.045**********");
    }
}

// Without "TOPO.DAT" the coordinates come from "CADPTS.DAT" and the roughness and elevation from
// "FPLAIN.DAT"; the newer pair is then written from them.
TEST(GridFiles, CadptsLayoutIsReadAndWrittenBackInTheNewerLayout) {
    ProjectDir dir;
    std::string cadpts, fplain;
    for (int i = 1; i <= 9; ++i) {
        cadpts += fmt("%d %g %g\n", i, 500.0 + ((i - 1) % 3) * 20.0, 700.0 + ((i - 1) / 3) * 20.0);
        // The four neighbours of the file are replaced by the computed ones.
        fplain += fmt("%d 9 9 9 9 0.0%d %g\n", i, 30 + i, 50.0 + i * 0.25);
    }
    dir.write("CADPTS.DAT", cadpts);
    dir.write("FPLAIN.DAT", fplain);
    GridSetup s;
    s.IBACKUP = 1;
    auto run = run_grid(dir, s);
    ASSERT_EQ(run.flow, Flow::go_on) << run.chk;
    const Model& m = run.m();
    EXPECT_EQ(m.grid.GRID_ELEMENT_COUNT, 9);
    EXPECT_FLOAT_EQ(m.grid.CELL_SIZE, 20.0f);
    EXPECT_EQ(neighbor_table(m), THREE_BY_THREE);
    EXPECT_DOUBLE_EQ(m.floodplain.OVR_MANNING_N(4), 0.034);

    std::string topo, mannings, bac;
    for (int i = 1; i <= 9; ++i) {
        topo += fmt("%20.3f %20.3f %12.2f\n", 500.0 + ((i - 1) % 3) * 20.0, 700.0 + ((i - 1) / 3) * 20.0, 50.0 + i * 0.25);
        mannings += fmt("%9d%8.3f\n", i, 0.03 + i / 1000.0);
        // The echo shows the records as read, so it keeps the four 9s that the computed neighbours
        // replace in the model.
        bac += fmt("%9d%9d%9d%9d%9d%8.3f%10.2f\n", i, 9, 9, 9, 9, 0.03 + i / 1000.0, 50.0 + i * 0.25);
    }
    EXPECT_EQ(dir.read("TOPO.DAT"), topo);
    EXPECT_EQ(dir.read("MANNINGS_N.DAT"), mannings);
    EXPECT_EQ(dir.read("FPLAIN.BAC"), bac);
    EXPECT_EQ(lines_of(topo)[0], "             500.000              700.000        50.25");
    EXPECT_EQ(dir.read("CADPTS.DAT"), cadpts);  // the layout read stays as it was
    EXPECT_EQ(dir.read("FPLAIN.DAT"), fplain);
}

// The write-back is decided file by file: "CADPTS.DAT" exists and is left alone even though its
// text is no grid, while the absent "FPLAIN.DAT" is still written.
TEST(GridFiles, ExistingCadptsIsNeverTruncated) {
    ProjectDir dir;
    dir.write("TOPO.DAT", topo_text(3, 3, 10.0));
    dir.write("MANNINGS_N.DAT", mannings_text(9));
    dir.write("CADPTS.DAT", "kept as it is\n");
    auto run = run_grid(dir);
    ASSERT_EQ(run.flow, Flow::go_on) << run.chk;
    EXPECT_EQ(dir.read("CADPTS.DAT"), "kept as it is\n");
    EXPECT_EQ(lines_of(dir.read("FPLAIN.DAT")).size(), 9u);
}

TEST(GridFiles, FilesFoundInAnotherLetterCaseKeepTheirNames) {
    ProjectDir dir;
    dir.write("topo.dat", topo_text(3, 3, 10.0));
    dir.write("Mannings_N.dat", mannings_text(9));
    dir.write("neighbors.dat", neighbors_file({{0}}));  // stale: one record for nine cells
    auto run = run_grid(dir);
    ASSERT_EQ(run.flow, Flow::go_on) << run.chk;
    // The rebuilt cache goes back into the file that was found. A new "NEIGHBORS.DAT" beside it
    // would leave two caches that disagree.
    EXPECT_EQ(neighbor_rows(dir.read("neighbors.dat")), THREE_BY_THREE);
    EXPECT_FALSE(dir.exists("NEIGHBORS.DAT"));
    EXPECT_TRUE(dir.exists("FPLAIN.DAT"));
}

// ---------------------------------------------------------------- the neighbour cache

TEST(GridFiles, FittingNeighborCacheIsUsedAsItStands) {
    ProjectDir dir;
    dir.write("TOPO.DAT", topo_text(3, 3, 10.0));
    dir.write("MANNINGS_N.DAT", mannings_text(9));
    auto rows = THREE_BY_THREE;
    // The gap serves as a marker: computing the neighbours again would put 5 back in the
    // south-west place, so an unchanged table proves that the cache was used. A one-sided link is
    // no reason to refuse a cache, as cell 5 still names cell 9.
    rows[8] = {0, 0, 6, 8, 0, 0, 0, 0};  // cell 9 without its south-west neighbour
    const std::string cache = neighbors_file(rows);
    dir.write("NEIGHBORS.DAT", cache);
    auto run = run_grid(dir);
    ASSERT_EQ(run.flow, Flow::go_on) << run.chk;
    EXPECT_EQ(neighbor_table(run.m()), rows);
    EXPECT_EQ(dir.read("NEIGHBORS.DAT"), cache);
}

// The cache has the right record count and no number outside the grid. The newer layout still
// computes the neighbours, without a warning, and rewrites the file; the older layout keeps the
// zeros in the model and on disk.
TEST(GridFiles, CacheOfZerosIsComputedOnlyInTheTopoLayout) {
    const std::vector<std::vector<std::int32_t>> zeros(9, std::vector<std::int32_t>(8, 0));
    {
        ProjectDir dir;
        dir.write("TOPO.DAT", topo_text(3, 3, 10.0));
        dir.write("MANNINGS_N.DAT", mannings_text(9));
        dir.write("NEIGHBORS.DAT", neighbors_file(zeros));
        auto run = run_grid(dir);
        ASSERT_EQ(run.flow, Flow::go_on) << run.chk;
        EXPECT_EQ(neighbor_table(run.m()), THREE_BY_THREE);
        EXPECT_EQ(neighbor_rows(dir.read("NEIGHBORS.DAT")), THREE_BY_THREE);
        EXPECT_FALSE(contains(run.chk, "WARNING"));
    }
    {
        ProjectDir dir;
        std::string cadpts, fplain;
        for (int i = 1; i <= 9; ++i) {
            cadpts += fmt("%d %d %d\n", i, ((i - 1) % 3) * 10, ((i - 1) / 3) * 10);
            fplain += fmt("%d 0 0 0 0 0.04 10\n", i);
        }
        dir.write("CADPTS.DAT", cadpts);
        dir.write("FPLAIN.DAT", fplain);
        dir.write("NEIGHBORS.DAT", neighbors_file(zeros));
        auto run = run_grid(dir);
        EXPECT_EQ(neighbor_table(run.m()), zeros);
        EXPECT_EQ(neighbor_rows(dir.read("NEIGHBORS.DAT")), zeros);
    }
}

struct StaleCase {
    const char* name;
    // The whole content of the file, so that a case can also hold something that is not an
    // unformatted file.
    std::string cache;
    bool cadpts_layout;
};

class StaleNeighborCache : public ::testing::TestWithParam<StaleCase> {};

// A stale cache does not count as a data error: the neighbours are computed, the file is
// rewritten, a warning is given and the error flag stays 0.
TEST_P(StaleNeighborCache, IsComputedAgainWithAWarning) {
    const StaleCase& p = GetParam();
    ProjectDir dir;
    if (p.cadpts_layout) {
        // Both branches describe the same cells, 10 units apart from (1000, 2000), so one expected
        // table serves either layout.
        std::string cadpts, fplain;
        for (int i = 1; i <= 9; ++i) {
            cadpts += fmt("%d %d %d\n", i, 1000 + ((i - 1) % 3) * 10, 2000 + ((i - 1) / 3) * 10);
            fplain += fmt("%d 0 0 0 0 0.04 10\n", i);
        }
        dir.write("CADPTS.DAT", cadpts);
        dir.write("FPLAIN.DAT", fplain);
    } else {
        dir.write("TOPO.DAT", topo_text(3, 3, 10.0));
        dir.write("MANNINGS_N.DAT", mannings_text(9));
    }
    dir.write("NEIGHBORS.DAT", p.cache);
    auto run = run_grid(dir);
    ASSERT_EQ(run.flow, Flow::go_on) << p.name << "\n" << run.chk;
    EXPECT_TRUE(contains(run.chk, "  WARNING: NEIGHBORS.DAT DOES NOT MATCH THE GRID")) << p.name << "\n" << run.chk;
    EXPECT_EQ(neighbor_table(run.m()), THREE_BY_THREE) << p.name;
    EXPECT_EQ(neighbor_rows(dir.read("NEIGHBORS.DAT")), THREE_BY_THREE) << p.name;
    EXPECT_EQ(run.m().input.check.DATA_ERROR_FLAG, 0) << p.name;
}

// Changes one entry of a copy; the rows are passed by value, so the shared table stays intact.
// Cell and direction count from 1: cell 5, direction 1, value 10 turns the northern neighbour 8
// into a number one past the last cell.
std::vector<std::vector<std::int32_t>> with(std::vector<std::vector<std::int32_t>> rows, std::size_t cell, int dir,
                                            std::int32_t value) {
    rows[cell - 1][static_cast<std::size_t>(dir - 1)] = value;
    return rows;
}

std::vector<std::vector<std::int32_t>> first_rows(std::size_t count) {
    auto rows = THREE_BY_THREE;
    // Below nine this drops the last cells; above nine it adds rows of eight zeros. With 10 the
    // first nine records fit the grid exactly, so only the count gives the cache away.
    rows.resize(count, std::vector<std::int32_t>(8, 0));
    return rows;
}

INSTANTIATE_TEST_SUITE_P(
    Caches, StaleNeighborCache,
    ::testing::Values(StaleCase{"fewer records", neighbors_file(first_rows(8)), false},
                      StaleCase{"fewer records, older layout", neighbors_file(first_rows(8)), true},
                      StaleCase{"more records", neighbors_file(first_rows(10)), false},
                      StaleCase{"cell beyond the grid", neighbors_file(with(THREE_BY_THREE, 5, 1, 10)), false},
                      StaleCase{"negative cell", neighbors_file(with(THREE_BY_THREE, 2, 6, -1)), true},
                      StaleCase{"not an unformatted file", std::string("1 2 3 4 5 6 7 8\n"), false}));

// ---------------------------------------------------------------- roughness file

TEST(GridFiles, ManningsMismatchedNumberStopsNow) {
    ProjectDir dir;
    dir.write("TOPO.DAT", topo_text(3, 3, 10.0));
    // The third record carries number 4 where 3 is due. The mismatch is what gets reported,
    // although the file is also six records short.
    dir.write("MANNINGS_N.DAT", "1 0.04\n2 0.04\n4 0.04\n");
    auto run = run_grid(dir);
    EXPECT_EQ(run.flow, Flow::data_error_exit);
    const auto lines = lines_of(run.chk);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines.back(), "  THE MANNINGS_N.DAT FILE HAS A MISMATCHED GRID ELEMENT NUMBER...CHECK THE END OF THIS FILE");
    EXPECT_EQ(lines[lines.size() - 2], "");
    EXPECT_EQ(lines[lines.size() - 3], "");
    EXPECT_FALSE(dir.exists("FPLAIN.DAT"));  // no write-back after the stop
}

TEST(GridFiles, ManningsCellOutsideTheGridIsAMismatchInTheCheckMode) {
    ProjectDir dir;
    dir.write("TOPO.DAT", topo_text(3, 3, 10.0));
    // Eight good records are followed by a number far outside the grid, which must not serve as an
    // index. The check mode carries on after the message, and cell 9 keeps 0.
    dir.write("MANNINGS_N.DAT", mannings_text(8) + "900000 0.04\n");
    GridSetup s;
    s.check_mode = true;
    auto run = run_grid(dir, s);
    EXPECT_EQ(run.flow, Flow::go_on);
    EXPECT_TRUE(contains(run.chk, "MISMATCHED GRID ELEMENT NUMBER"));
    EXPECT_TRUE(contains(dir.read("DEBUG_TEST.OUT"), "   900000,   500,"));
    EXPECT_EQ(run.m().floodplain.OVR_MANNING_N(9), 0.0);
}

// The eight records have the right numbers, so only the total is wrong and a different message
// results. Values read before the stop stay in the model: cell 8 has 0.045, cell 9 has 0.
TEST(GridFiles, ManningsWithOneRecordTooFewGivesTheCountMessage) {
    ProjectDir dir;
    dir.write("TOPO.DAT", topo_text(3, 3, 10.0));
    dir.write("MANNINGS_N.DAT", mannings_text(8));
    auto run = run_grid(dir);
    EXPECT_EQ(run.flow, Flow::data_error_exit);
    EXPECT_EQ(lines_of(run.chk).back(),
              "  THE MANNINGS_N.DAT FILE HAS A NUMBER OF GRID ELEMENTS THAT IS LESS OR GREATER THAN THE NUMBER OF "
              "NODES IN THE PROJECT");
    EXPECT_EQ(run.m().floodplain.OVR_MANNING_N(9), 0.0);
    EXPECT_DOUBLE_EQ(run.m().floodplain.OVR_MANNING_N(8), 0.045);
}

// "FPLAIN.DAT" is absent too, so it cannot supply the roughness instead. The normal run stops
// before the write-back, while the check mode goes on and writes nine lines.
TEST(GridFiles, MissingRoughnessFileStopsNowButTheCheckModeWritesTheGridBack) {
    const char* message = "     THE MANNINGS_N.DAT FILES DOES NOT EXIST. CREATE THE FILE BEFORE PROCEEDING";
    {
        ProjectDir dir;
        dir.write("TOPO.DAT", topo_text(3, 3, 10.0));
        auto run = run_grid(dir);
        EXPECT_EQ(run.flow, Flow::data_error_exit);
        EXPECT_EQ(lines_of(run.chk).back(), message);
        EXPECT_FALSE(dir.exists("FPLAIN.DAT"));
    }
    {
        ProjectDir dir;
        dir.write("TOPO.DAT", topo_text(3, 3, 10.0));
        GridSetup s;
        s.check_mode = true;
        auto run = run_grid(dir, s);
        EXPECT_EQ(run.flow, Flow::go_on);
        EXPECT_TRUE(contains(run.chk, message));
        EXPECT_EQ(lines_of(dir.read("FPLAIN.DAT")).size(), 9u);
        EXPECT_TRUE(contains(dir.read("DEBUG_TEST.OUT"),
                             "General Error. MANNINGS_N.DAT files do not exist. Create the file before proceeding"));
    }
}

TEST(GridFiles, RoughnessComesFromFplainWhenTopoHasNoManningsFile) {
    ProjectDir dir;
    dir.write("TOPO.DAT", topo_text(3, 3, 10.0));
    std::string fplain;
    // The roughness is 0.05 plus the cell number in thousandths, 0.053 for cell 3. The elevation
    // 1.0 differs from those in "TOPO.DAT", so it would show if it replaced them.
    for (int i = 1; i <= 9; ++i) fplain += fmt("%d 0 0 0 0 0.0%d 1.0\n", i, 50 + i);
    dir.write("FPLAIN.DAT", fplain);
    auto run = run_grid(dir);
    ASSERT_EQ(run.flow, Flow::go_on) << run.chk;
    EXPECT_DOUBLE_EQ(run.m().floodplain.OVR_MANNING_N(3), 0.053);
    EXPECT_DOUBLE_EQ(run.m().grid.CELL_ELEV(3), 100.03);  // the elevations of "TOPO.DAT" stand
    EXPECT_DOUBLE_EQ(run.m().floodplain.CELL_TOL(3), 0.1);
    EXPECT_EQ(dir.read("FPLAIN.DAT"), fplain);
    EXPECT_FALSE(dir.exists("MANNINGS_N.DAT"));

    // A second folder keeps the files of the first run out of this one. Two roughness records for
    // nine cells give the count message, now with the name of the file that supplied them.
    ProjectDir short_dir;
    short_dir.write("TOPO.DAT", topo_text(3, 3, 10.0));
    short_dir.write("FPLAIN.DAT", "1 0 0 0 0 0.05 1\n2 0 0 0 0 0.05 1\n");
    auto short_run = run_grid(short_dir);
    EXPECT_EQ(short_run.flow, Flow::data_error_exit);
    EXPECT_TRUE(contains(short_run.chk, "THE FPLAIN.DAT FILE HAS A NUMBER OF GRID ELEMENTS"));
}

struct CoordinateCase {
    const char* name;
    const char* first_cell;  // "x y elev" of cell 1; cell 2 lies 10 units west of it
    double x2;
    double y2;
    bool rejected;
};

class GridCoordinates : public ::testing::TestWithParam<CoordinateCase> {};

// The limit itself is allowed. A float near 1e9 moves in steps of 64, so 1000000000.5 can be told
// from the limit only while the coordinates are held in double precision.
TEST_P(GridCoordinates, LimitIsOneBillion) {
    const CoordinateCase& p = GetParam();
    ProjectDir dir;
    dir.write("TOPO.DAT", std::string(p.first_cell) + "\n" + fmt("%.3f %.3f 5\n", p.x2, p.y2));
    dir.write("MANNINGS_N.DAT", mannings_text(2));
    auto run = run_grid(dir);
    const bool message = contains(run.chk, "     THE GRID ELEMENT COORDIATES EXCEED 1000000000.");
    EXPECT_EQ(message, p.rejected) << p.name << "\n" << run.chk;
    EXPECT_EQ(run.flow, p.rejected ? Flow::data_error_exit : Flow::go_on) << p.name;
}

// The two cells lie 10 units apart in each case, so the spacing is regular and the coordinates
// alone decide the result.
INSTANTIATE_TEST_SUITE_P(
    Limits, GridCoordinates,
    ::testing::Values(CoordinateCase{"x of exactly 1e9", "1000000000 5 5", 999999990.0, 5.0, false},
                      CoordinateCase{"x above 1e9", "1000000000.5 5 5", 999999990.5, 5.0, true},
                      CoordinateCase{"y of exactly 1e9", "5 1000000000 5", -5.0, 1000000000.0, false},
                      CoordinateCase{"y above 1e9", "5 1000000001 5", -5.0, 1000000001.0, true}));

// ---------------------------------------------------------------- cell size

TEST(GridFiles, SecondCellThreeCellsAwayGivesThreeCellWidths) {
    // A regular 4 x 2 grid of 10 units whose cell 2 sits three cells east of
    // cell 1: the cell size becomes 30, and cell 1's neighbours (from the
    // cache) lie 10 units away, so the side-length test fails.
    ProjectDir dir;
    // "TOPO.DAT" carries no cell numbers; the place of a record gives the number. Cell 2 is
    // therefore at (30, 0), and cells 3 and 4 fill the gap at x = 10 and 20.
    const double xs[8] = {0, 30, 10, 20, 0, 10, 20, 30};
    const double ys[8] = {0, 0, 0, 0, 10, 10, 10, 10};
    std::string topo;
    for (int i = 0; i < 8; ++i) topo += fmt("%g %g 1\n", xs[i], ys[i]);
    dir.write("TOPO.DAT", topo);
    dir.write("MANNINGS_N.DAT", mannings_text(8));
    // The cache follows the real positions: cell 1 has cell 5 to the north and cell 3 to the east,
    // both 10 units away, which does not match a cell size of 30.
    dir.write("NEIGHBORS.DAT", neighbors_file({{5, 3, 0, 0, 6, 0, 0, 0},
                                               {8, 0, 0, 4, 0, 0, 0, 7},
                                               {6, 4, 0, 1, 7, 0, 0, 5},
                                               {7, 2, 0, 3, 8, 0, 0, 6},
                                               {0, 6, 1, 0, 0, 3, 0, 0},
                                               {0, 7, 3, 5, 0, 4, 1, 0},
                                               {0, 8, 4, 6, 0, 2, 3, 0},
                                               {0, 0, 2, 7, 0, 0, 4, 0}}));
    auto run = run_grid(dir);
    EXPECT_FLOAT_EQ(run.m().grid.CELL_SIZE, 30.0f);
    // The failed side-length test sets the error flag but does not stop the run here.
    EXPECT_EQ(run.flow, Flow::go_on);
    EXPECT_EQ(run.m().input.check.DATA_ERROR_FLAG, 1);
    EXPECT_EQ(lines_of(run.chk).back(),
              "  GRID ELEMENT 1 HAS NO NEIGHBOR GRID ELEMENTS WITH A CORRECT SIDE LENGTH, CHECK THE TOPO.DAT, "
              "CADPTS.DAT OR FPLAIN.DAT FILES");
}

TEST(GridFiles, OneCellGridGivesBothCellSizeMessages) {
    ProjectDir dir;
    // With one cell there is no second one to measure a distance to, so the cell size is 0.
    dir.write("TOPO.DAT", "100 200 3\n");
    dir.write("MANNINGS_N.DAT", "1 0.05\n");
    GridSetup s;
    s.check_mode = true;
    auto run = run_grid(dir, s);
    EXPECT_EQ(run.flow, Flow::go_on);
    EXPECT_EQ(run.m().grid.CELL_SIZE, 0.0f);
    EXPECT_TRUE(contains(run.chk, "  GRID ELEMENT 1 HAS NO NEIGHBOR GRID ELEMENTS, CHECK THE TOPO.DAT"));
    EXPECT_TRUE(contains(run.chk, "  GRID ELEMENT 1 HAS NO NEIGHBOR GRID ELEMENTS WITH A CORRECT SIDE LENGTH"));
    EXPECT_EQ(run.m().input.check.DATA_ERROR_FLAG, 1);  // set by the side-length test in the check mode too
    const std::string log = dir.read("DEBUG_TEST.OUT");
    EXPECT_TRUE(contains(log, "        1,   100,"));
    EXPECT_FALSE(contains(log, "CORRECT SIDE LENGTH"));
}

// ---------------------------------------------------------------- the older layout's checks

TEST(GridFiles, CadptsCellNumberOutOfOrderStopsNow) {
    ProjectDir dir;
    dir.write("CADPTS.DAT", "1 0 0\n2 10 0\n3 20 0\n");
    // The second record carries 5 instead of 2. The message gives the position, 2, and the log the
    // number read, 5.
    dir.write("FPLAIN.DAT", "1 0 0 0 0 0.04 1\n5 0 0 0 0 0.04 1\n3 0 0 0 0 0.04 1\n");
    GridSetup s;
    s.check_mode = true;
    auto run = run_grid(dir, s);
    EXPECT_TRUE(contains(run.chk, "  CADPTS.DAT FILE HAS AN ERROR AT GRID:          2"));
    EXPECT_TRUE(contains(dir.read("DEBUG_TEST.OUT"), "        5,   200,"));

    // The same input without the check mode stops. A new folder keeps anything the first run wrote
    // away from the test that no "TOPO.DAT" was made.
    ProjectDir plain;
    plain.write("CADPTS.DAT", "1 0 0\n2 10 0\n3 20 0\n");
    plain.write("FPLAIN.DAT", "1 0 0 0 0 0.04 1\n5 0 0 0 0 0.04 1\n3 0 0 0 0 0.04 1\n");
    EXPECT_EQ(run_grid(plain).flow, Flow::data_error_exit);
    EXPECT_FALSE(plain.exists("TOPO.DAT"));  // nothing half written
}

TEST(GridFiles, CadptsLastNumberBeyondItsRecordsIsRejectedBeforeAllocation) {
    ProjectDir dir;
    // Taking the grid size from the last number would mean tables for two million cells from a
    // file of three records. The number is refused instead, and the cell count stays at 3 or less.
    dir.write("CADPTS.DAT", "1 0 0\n2 10 0\n2000000 20 0\n");
    dir.write("FPLAIN.DAT", "1 0 0 0 0 0.04 1\n2 0 0 0 0 0.04 1\n3 0 0 0 0 0.04 1\n");
    auto run = run_grid(dir);
    EXPECT_EQ(run.flow, Flow::data_error_exit);
    EXPECT_TRUE(contains(run.chk, "  CADPTS.DAT FILE HAS AN ERROR AT GRID:    2000000"));
    EXPECT_LE(run.m().grid.GRID_ELEMENT_COUNT, 3);
}

TEST(GridFiles, NoGridStopsWithAClearMessage) {
    ProjectDir dir;
    auto run = run_grid(dir);
    EXPECT_EQ(run.flow, Flow::data_error_exit);
    EXPECT_TRUE(contains(run.chk, "THERE IS NO GRID: NEITHER TOPO.DAT NOR FPLAIN.DAT EXISTS IN THE PROJECT FOLDER."));
    EXPECT_EQ(run.m().grid.GRID_ELEMENT_COUNT, 0);
}

TEST(GridFiles, UnreadableTopoRecordTakesTheReadErrorExit) {
    ProjectDir dir;
    // The second elevation is not a number. The name of the file being read is still in the model
    // after the exit, so the failure can be traced to "TOPO.DAT".
    dir.write("TOPO.DAT", "0 0 1\n10 0 x\n20 0 1\n");
    dir.write("MANNINGS_N.DAT", mannings_text(3));
    auto run = run_grid(dir);
    EXPECT_EQ(run.flow, Flow::read_error_exit);
    EXPECT_EQ(run.m().input.check.CURRENT_DATA_FILE, "TOPO.DAT");
}

// ---------------------------------------------------------------- switches

TEST(GridFiles, AreaFactorIsTurnedOnceAndTheChannelFlagSet) {
    ProjectDir dir;
    dir.write("TOPO.DAT", topo_text(3, 3, 10.0));
    dir.write("MANNINGS_N.DAT", mannings_text(9));
    GridSetup s;
    s.XARF = 0.25f;
    s.through_interfaces = true;
    auto run = run_grid(dir, s);
    ASSERT_EQ(run.flow, Flow::go_on) << run.chk;
    // The factor 0.25 becomes 1 - 0.25 = 0.75. Turning it a second time would give 0.25 again, so
    // 0.75 in both the control value and cell 5 shows that it happened once.
    EXPECT_FLOAT_EQ(run.m().control.XARF, 0.75f);
    EXPECT_DOUBLE_EQ(run.m().floodplain.OVR_FREE_AREA_FRACTION(5), 0.75);
    EXPECT_EQ(run.m().control.CHANNEL_ON, 0);
}

TEST(GridFiles, DepthDurationFilesOpenAboveOneHundredth) {
    // The limit is exclusive: 0.01 itself leaves the files uncreated and the tables empty, while
    // 0.011 opens both files and sizes the tables for the nine cells.
    for (const float depth : {0.01f, 0.011f}) {
        ProjectDir dir;
        dir.write("TOPO.DAT", topo_text(3, 3, 10.0));
        dir.write("MANNINGS_N.DAT", mannings_text(9));
        GridSetup s;
        s.DEPTH_DURATION = depth;
        auto run = run_grid(dir, s);
        const bool open = depth > 0.01f;
        EXPECT_EQ(dir.exists("DEPTHDUR.OUT"), open) << depth;
        EXPECT_EQ(dir.exists("DEPTHDUR2.OUT"), open) << depth;
        EXPECT_EQ(run.m().output.DEPTH_DURATION_TIME.size(), open ? 9u : 0u) << depth;
        EXPECT_EQ(run.m().output.DEPTH_DURATION_2FT.size(), open ? 9u : 0u) << depth;
    }
}

}  // namespace
}  // namespace rivula::input::test
