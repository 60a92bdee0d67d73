// Channel set-up benchmark: writes a "CHAN.DAT" of 100,000 channel elements
// (20 segments, a bank file, confluence and no-exchange records) for a grid of
// 4 million cells, and times the channel reader on it, topology included (links,
// blocked sides, interior cells, terminus). Every element is wide: its right
// bank lies two rows from its left bank, so every element lays a bank polygon.
// The reader must stay near-linear: one counting pass, element lookups through
// maps built once, interior cells through a spatial hash of the cell centres.
//
// Usage: channel_setup_bench [elements, default 100000] [cells, default 4000000]
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>

#include "channel/channel_reader.h"
#include "channel/channel_tables.h"
#include "model/model.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr long COLUMNS = 2000;              // cells per grid row

// Element idx (0-based) lies on every cell of every fourth grid row; its right
// bank two rows further, the row between them being the channel interior.
long cell_of(long idx) { return 4 * (idx / COLUMNS) * COLUMNS + idx % COLUMNS + 1; }

void write_project(const fs::path& dir, long elements, long cells) {
    std::FILE* chan = std::fopen((dir / "CHAN.DAT").c_str(), "w");
    std::FILE* bank = std::fopen((dir / "CHANBANK.DAT").c_str(), "w");
    if (chan == nullptr || bank == nullptr) {
        std::perror("cannot write the benchmark project");
        std::exit(2);
    }
    const long segments = 20;
    const long per_segment = elements / segments;
    long idx = 0;
    for (long s = 1; s <= segments; ++s) {
        std::fprintf(chan, "0.0 0.9 0.3\n");
        for (long e = 1; e <= per_segment; ++e, ++idx) {
            const long cell = cell_of(idx);
            const long right = cell + 2 * COLUMNS <= cells ? cell + 2 * COLUMNS : 0;
            std::fprintf(chan, "R %ld 100.5 100.0 0.040 20 4 100\n", cell);
            std::fprintf(bank, "%ld %ld\n", cell, right);
        }
    }
    for (long s = 2; s <= segments; ++s) std::fprintf(chan, "C %ld %ld\n", cell_of((s - 1) * per_segment), cell_of(per_segment / 2));
    for (long e = 0; e < elements; e += 100) std::fprintf(chan, "E %ld\n", cell_of(e));
    std::fclose(chan);
    std::fclose(bank);
}

}  // namespace

int main(int argc, char** argv) {
    const long elements = argc > 1 ? std::atol(argv[1]) : 100000;
    const long cells = argc > 2 ? std::atol(argv[2]) : 4000000;
    const fs::path dir = fs::temp_directory_path() / ("rivula_channel_bench_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    write_project(dir, elements, cells);

    auto model = std::make_unique<rivula::Model>();
    rivula::Model& m = *model;
    m.files = rivula::records::UnitTable(dir);
    m.input.check.set_echo(nullptr);
    if (!m.input.check.open(dir).ok()) return 2;
    m.grid.GRID_ELEMENT_COUNT = static_cast<int>(cells);
    m.grid.CELL_SIZE = 100.0f;
    m.control.ICHANNEL = 1;
    rivula::channel::size_channel_tables(m);
    // Ground, coordinates and floodplain surfaces of the grid, which the
    // element set-up revises; cells lie in rows of 2,000.
    const auto n = static_cast<std::size_t>(cells);
    m.grid.CELL_X.assign(n);
    m.grid.CELL_Y.assign(n);
    m.grid.CELL_ELEV.assign(n, 100.0);
    for (long i = 1; i <= cells; ++i) {
        m.grid.CELL_X(i) = static_cast<double>((i - 1) % COLUMNS) * 100.0;
        m.grid.CELL_Y(i) = static_cast<double>((i - 1) / COLUMNS) * 100.0;
    }
    // Neighbours of the row-major grid (rows of COLUMNS cells, y growing with the row).
    m.grid.NEIGHBOR.assign(n, 8, 0);
    const long rows = (cells + COLUMNS - 1) / COLUMNS;
    constexpr int DX[9] = {0, 0, 1, 0, -1, 1, 1, -1, -1};
    constexpr int DY[9] = {0, 1, 0, -1, 0, 1, -1, -1, 1};
    for (long i = 1; i <= cells; ++i) {
        const long col = (i - 1) % COLUMNS;
        const long row = (i - 1) / COLUMNS;
        for (int d = 1; d <= 8; ++d) {
            const long c = col + DX[d];
            const long r = row + DY[d];
            const long k = r * COLUMNS + c + 1;
            if (c >= 0 && c < COLUMNS && r >= 0 && r < rows && k <= cells) m.grid.NEIGHBOR(i, d) = static_cast<int>(k);
        }
    }
    m.floodplain.OVR_SURFACE_AREA.assign(n, 10000.0);
    m.floodplain.OVR_RAIN_AREA.assign(n, 10000.0);
    m.floodplain.OVR_FREE_AREA_FRACTION.assign(n, 1.0);
    m.floodplain.OVR_MANNING_N.assign(n, 0.04);
    m.floodplain.OVR_MANNING_N_ORIG.assign(n, 0.04);
    for (auto [unit, name] : {std::pair{56, "CHANNEL.CHK"}, std::pair{86, "CHANBANKEL.CHK"}, std::pair{26, "FPREV.NEW"}}) {
        if (!m.files.open(unit, name, rivula::records::OpenMode::replace).ok()) return 2;
    }
    if (!m.files.open(rivula::channel::CHAN_DAT_UNIT, "CHAN.DAT", rivula::records::OpenMode::existing).ok()) return 2;
    m.input.check.begin_file("CHAN.DAT");

    const auto start = Clock::now();
    int flag = 0;
    const rivula::Flow f = rivula::channel::CHNREAD(m, flag);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    long interior = 0, terminus = 0;
    for (long i = 1; i <= cells; ++i) {
        if (m.channel.CHAN_INTERIOR_CELL.holds(i) && m.channel.CHAN_INTERIOR_CELL(i) > 0) ++interior;
        if (m.channel.CHAN_TERMINUS_CELL.holds(i) && m.channel.CHAN_TERMINUS_CELL(i) == 1) ++terminus;
    }
    std::printf("channel reader: %ld elements, %d segments, %d confluences on %ld cells: %.2f s (%s, read error %d); "
                "%d links, %ld interior cells, %ld terminus cells\n",
                static_cast<long>(m.channel.CHAN_ELEMENT_COUNT), m.channel.ICHNSEG, m.channel.CHAN_CONFLUENCE_COUNT,
                cells, seconds, f == rivula::Flow::go_on ? "read" : "stopped", m.channel.CHAN_READ_ERROR,
                m.channel.CHAN_LINK_COUNT, interior, terminus);
    m.input.check.close();
    m.files.close_all();
    fs::remove_all(dir);
    return 0;
}
