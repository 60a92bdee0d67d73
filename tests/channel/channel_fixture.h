// A Model ready for the channel reader: "ERROR.CHK" open with the "CHAN.DAT"
// marker, a grid of a given number of cells with the per-cell channel maps,
// "CHAN.DAT" (and "CHAN.BAC" when asked) open as the input reader opens them.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "channel/channel_reader.h"
#include "channel/channel_tables.h"
#include "common/directions.h"
#include "model/model.h"
#include "testing/project_dir.h"

namespace rivula::channel::test {

struct ChannelSetup {
    int cells = 400;
    bool backup = false;
    bool check_mode = false;
    int sediment = 0;
};

inline std::unique_ptr<Model> channel_model(const testing::ProjectDir& dir, const ChannelSetup& s = {}) {
    auto m = std::make_unique<Model>();
    m->files = records::UnitTable(dir.path());
    m->input.check.set_echo(nullptr);
    EXPECT_TRUE(m->input.check.open(dir.path()).ok());
    if (s.check_mode) {
        EXPECT_TRUE(m->input.check.open_debug_log(dir.path(), "DEBUG.OUT", "test").ok());
    }
    m->grid.GRID_ELEMENT_COUNT = s.cells;
    m->grid.CELL_SIZE = 100.0f;
    m->control.ICHANNEL = 1;
    m->control.ISED = s.sediment;
    m->control.IBACKUP = s.backup ? 1 : 0;
    size_channel_tables(*m);
    const auto found = records::find_file(dir.path(), "CHAN.DAT");
    if (found.status == records::Lookup::found) {
        EXPECT_TRUE(m->files.open(CHAN_DAT_UNIT, found.path.filename().string(), records::OpenMode::existing).ok());
    }
    if (s.backup) {
        EXPECT_TRUE(m->files.open(CHAN_BAC_UNIT, "CHAN.BAC", records::OpenMode::replace).ok());
    }
    m->input.check.begin_file("CHAN.DAT");
    return m;
}

// Runs the channel reader; returns its flow.
inline Flow read_channels(Model& m) {
    int flag = 0;
    const Flow f = CHNREAD(m, flag);
    m.channel.CHAN_INITIAL_DEPTH_FLAG = flag;
    return f;
}

// Closes the files so that they can be read back.
inline void close_files(Model& m) {
    m.input.check.close();
    m.files.close_all();
}

inline bool has(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

}  // namespace rivula::channel::test

namespace rivula::channel::test {

inline std::vector<std::string> lines_of_file(const testing::ProjectDir& dir, std::string_view name) {
    std::vector<std::string> lines;
    const std::string text = dir.read(name);
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// Neighbour table of a square grid of `columns` x `columns` cells, cell i at
// column (i - 1) % columns and row (i - 1) / columns, rows counted from the north.
inline void square_grid_neighbours(Model& m, int columns) {
    const int cells = columns * columns;
    m.grid.NEIGHBOR.assign(static_cast<std::size_t>(cells), DIRECTION_COUNT, 0);
    for (int i = 1; i <= cells; ++i) {
        const int col = (i - 1) % columns;
        const int row = (i - 1) / columns;
        for (int d = 1; d <= DIRECTION_COUNT; ++d) {
            const int c = col + DIR_DX[static_cast<std::size_t>(d)];
            const int r = row - DIR_DY[static_cast<std::size_t>(d)];
            if (c >= 0 && c < columns && r >= 0 && r < columns) m.grid.NEIGHBOR(i, d) = r * columns + c + 1;
        }
    }
}

}  // namespace rivula::channel::test
