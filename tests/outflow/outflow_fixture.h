// An upstream model with the outflow-node scratch files of a run, for the
// tests of the outflow hydrograph report and the downstream grid transfer.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "driver/driver_fixtures.h"
#include "model/model.h"
#include "outflow/outnq.h"
#include "testing/project_dir.h"

namespace rivula::testing {

// The discharge of one outflow node at every output interval.
struct NodeSeries {
    NodeSeries(int c, std::vector<double> discharge, std::vector<double> concentration = {})
        : cell(c), q(std::move(discharge)), conc(std::move(concentration)) {}
    int cell = 0;
    std::vector<double> q;     // cfs or m3/s, interval 1, 2, ...
    std::vector<double> conc;  // mudflow or sediment runs
};

struct OutflowRig {
    ProjectDir dir;
    std::unique_ptr<Model> m = std::make_unique<Model>();

    // A grid of cols x rows cells of side `size` (cell = row * cols + col + 1,
    // centre x = col * size, y = -row * size).
    OutflowRig(int cols, int rows, float size) {
        make_grid(*m, cols, rows, size);
        m->files = records::UnitTable(dir.path());
        m->input.check.set_echo(nullptr);
        m->input.check.open(dir.path());
    }

    // The scratch files as the driver leaves them after intervals of `interval`
    // hours up to `end_time`; the maximum of each node from its series.
    void scratch_files(const std::vector<NodeSeries>& nodes, double interval, double end_time, bool with_conc = false) {
        m->clock.OUTPUT_INTERVAL = interval;
        m->clock.TIME = end_time;
        m->files.open(outflow::OUTNQ_TMP_UNIT, "OUTNQ.TMP", records::OpenMode::replace);
        m->files.open(outflow::OUTNQ2_TMP_UNIT, "OUTNQ2.TMP", records::OpenMode::replace);
        m->files.open(outflow::OUTNQMAX_TMP_UNIT, "OUTNQMAX.TMP", records::OpenMode::replace);
        char buf[128];
        std::snprintf(buf, sizeof buf, "%7d%12.3f\n", static_cast<int>(nodes.size()), interval);
        std::string tmp = buf;
        const std::size_t intervals = nodes.empty() ? 0 : nodes[0].q.size();
        for (std::size_t j = 0; j < intervals; ++j) {
            for (const NodeSeries& n : nodes) {
                std::snprintf(buf, sizeof buf, "        %7d     %12.2f%12.2f", n.cell, interval * static_cast<double>(j + 1),
                              n.q[j]);
                tmp += buf;
                if (with_conc) {
                    std::snprintf(buf, sizeof buf, "%10.3f", n.conc[j]);
                    tmp += buf;
                }
                tmp += "\n";
            }
        }
        m->files.file(outflow::OUTNQ_TMP_UNIT)->write(tmp);
        std::snprintf(buf, sizeof buf, "%10.4f\n", end_time);
        m->files.file(outflow::OUTNQ2_TMP_UNIT)->write(buf);
        std::string max;
        for (const NodeSeries& n : nodes) {
            double q = 0.0;
            double t = 0.0;
            for (std::size_t j = 0; j < n.q.size(); ++j) {
                if (n.q[j] > q) {
                    q = n.q[j];
                    t = interval * static_cast<double>(j + 1);
                }
            }
            std::snprintf(buf, sizeof buf, "     %9d   %10.2f%10.2f\n", n.cell, q, t);
            max += buf;
        }
        m->files.file(outflow::OUTNQMAX_TMP_UNIT)->write(max);
    }

    // Downstream grid system n takes the outflow of these cells.
    void system(int n, const std::vector<int>& cells) {
        m->outflow.OUTFLOW_DS_NODE_COUNT[static_cast<std::size_t>(n)] = static_cast<int>(cells.size());
        Table<int>& t = m->outflow.OUTFLOW_DS_NODES[static_cast<std::size_t>(n)];
        t.assign(cells.size(), 0);
        for (std::size_t k = 0; k < cells.size(); ++k) t(static_cast<long>(k + 1)) = cells[k];
    }

    void run() {
        outflow::OUTNQ(*m);
        m->files.close_all();
        m->input.check.close();
    }
};

// Lines of a text without their line ends.
inline std::vector<std::string> text_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    for (char ch : text) {
        if (ch == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += ch;
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

}  // namespace rivula::testing
