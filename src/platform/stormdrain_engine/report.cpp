/*
 * Builds the report text and returns it as strings; opening and writing the file is left to the
 * caller. The engine replaces the old report with the header, appends the input summary once a
 * start has succeeded, and appends the closing report at the end call. The summary needs only the
 * network, while the closing report also takes the ledger and the facts gathered during routing.
 */
#include "platform/stormdrain_engine/report.h"

#include <cstdio>

namespace rivula::stormdrain {
namespace {

// One row of the continuity table: the label is padded to 28 characters and the value set right in
// 18, so the numbers line up. The unit may be empty.
std::string line(const char* label, double value, const char* unit) {
    char buf[128];
    std::snprintf(buf, sizeof buf, "  %-28s %18.6f %s\n", label, value, unit);
    return buf;
}

}  // namespace

std::string report_header() {
    return "\n  Storm-drain network engine, build 200722\n"
           "  ----------------------------------------\n\n";
}

std::string input_summary(const Network& net, bool continued_run) {
    int junctions = 0, storages = 0, outfalls = 0;
    for (int i = 1; i <= net.node_count(); ++i) {
        const NodeKind k = net.nodes[i].kind;
        // Each comparison adds 1 or 0. Counting by kind runs over the nodes from 1, leaving out
        // the placeholder at 0.
        junctions += k == NodeKind::junction;
        storages += k == NodeKind::storage;
        outfalls += k == NodeKind::outfall;
    }
    char buf[512];
    std::snprintf(buf, sizeof buf,
                  "  Input summary\n"
                  "    Junctions ............ %d\n"
                  "    Storage nodes ........ %d\n"
                  "    Outfalls ............. %d\n"
                  "    Conduits ............. %d\n"
                  "    Inflows .............. %zu\n"
                  "    Flow units ........... %s\n"
                  "    Routing step ......... %.3f s\n"
                  "    Head tolerance ....... %.6f ft\n"
                  "    Maximum trials ....... %d\n"
                  "    Ponding allowed ...... %s\n\n",
                  junctions, storages, outfalls, net.link_count(), net.inflows.size(),
                  net.options.metric ? "metric (lengths converted to feet)" : "US customary",
                  net.options.routing_step, net.options.head_tolerance, net.options.max_trials,
                  net.options.allow_ponding ? "YES" : "NO");
    std::string s = buf;
    if (!net.notes.empty()) {
        s += "  Notes\n";
        for (const std::string& n : net.notes) s += n + "\n";
        s += "\n";
    }
    // Stated in the report because a restart brings back the clock but not the water in the pipes.
    if (continued_run)
        s += "  Continued run: the restart holds no storm-drain state; the network starts from its\n"
             "  initial state at the restored time.\n\n";
    return s;
}

std::string closing_report(const Network& net, const Ledger& l, const ClosingFacts& f) {
    std::string s = "\n  Flow Routing Continuity                     Volume (ft3)\n"
                    "  ------------------------------------------------------------\n";
    s += line("Wet Weather Inflow", l.wet_inflow(), "");
    s += line("External Inflow", l.direct_inflow, "");
    s += line("External Outflow", l.outfall_outflow, "");
    s += line("Return Flow to Surface", l.return_flow, "");
    s += line("Flooding Loss", l.flooding, "");
    s += line("Initial Stored Volume", l.initial_storage, "");
    s += line("Final Stored Volume", f.final_storage, "");
    char buf[160];
    // The label is passed as an argument, so its percent sign is not read as a conversion.
    std::snprintf(buf, sizeof buf, "  %-28s %18.6f\n\n", "Continuity Error (%)", l.error_percent(f.final_storage));
    s += buf;
    std::snprintf(buf, sizeof buf, "  Routing steps: %ld; steps whose iteration did not close: %ld\n\n", f.steps,
                  f.steps_not_closed);
    s += buf;
    bool any = false;
    // The table is per node and 1-based, like the network's. The heading is written only when the
    // first flooded node turns up; if none does, the line after the loop says so.
    for (int i = 1; i < static_cast<int>(f.flooding.size()); ++i) {
        if (f.flooding[i] <= 0.0) continue;
        if (!any) s += "  Flooded junctions                      Volume (ft3)\n";
        any = true;
        std::snprintf(buf, sizeof buf, "    %-30s %18.6f\n", net.nodes[i].name.c_str(), f.flooding[i]);
        s += buf;
    }
    if (!any) s += "  No junction flooded.\n";
    return s;
}

}  // namespace rivula::stormdrain
