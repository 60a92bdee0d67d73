// The end-of-run report of a large grid: wall time of OUTPUT for a grid of a
// million cells (1000 x 1000) with every floodplain result file open, on all
// threads and on one. Run by hand:
//
//     end_of_run_bench [SIDE [THREADS]]   (default 1000 cells a side, all threads)
//
// It writes its files in a scratch folder of the temporary folder and removes it.
#include <omp.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "input/alloc_tables.h"
#include "model/model.h"
#include "output/output_sequence.h"
#include "platform/ui/headless_ui.h"

namespace {

namespace fs = std::filesystem;

// The unit number is the key a file is opened under, so each may appear only once in this list.
constexpr struct {
    int unit;
    const char* name;
} FILES[] = {
    {2, "BASE.OUT"},        {11, "SUMMARY.OUT"},      {19, "TIME.OUT"},         {27, "DEPTHTOL.OUT"},
    {45, "FLOODWAY.OUT"},   {60, "DEPFP.OUT"},        {62, "FINALDEP.OUT"},     {63, "VELDIREC.OUT"},
    {64, "VELFP.OUT"},      {641, "VELRESMAX.OUT"},   {81, "FINALVEL.OUT"},     {83, "FINALDIR.OUT"},
    {92, "INTERGWS.OUT"},   {101, "IMPACT.OUT"},      {102, "STATICPRESS.OUT"}, {104, "SPECENERGY.OUT"},
    {105, "MAXQHYD.OUT"},   {106, "MAXQBYDIR.OUT"},   {107, "MAXQRESOLVED.OUT"}, {118, "VELTIMEFP.OUT"},
    {124, "MAXWSELEV.OUT"}, {190, "TIMETWOFT.OUT"},   {191, "TIMETOPEAK.OUT"},  {192, "TIMEONEFT.OUT"},
    {193, "FLOODWAVETIME.OUT"}, {20, "DEPTH.OUT"},
};

// Times one report on a fresh model and a fresh folder, so that every thread count does the same
// work from the same state.
double run_once(int side, int threads) {
    const fs::path scratch = fs::temp_directory_path() / ("rivula_end_of_run_bench_" + std::to_string(threads));
    // Clears what an interrupted earlier run may have left; a folder that does not exist is no
    // error.
    fs::remove_all(scratch);
    fs::create_directories(scratch);
    auto m = std::make_unique<rivula::Model>();
    m->files = rivula::records::UnitTable(scratch);
    // The cell count must be set before ALLOC, which gets only the model and sizes the tables
    // filled below.
    m->grid.GRID_ELEMENT_COUNT = side * side;
    m->grid.CELL_SIZE = 10.0f;
    rivula::ALLOC(*m);
    const auto n = static_cast<std::size_t>(side) * static_cast<std::size_t>(side);
    rivula::OutputState& o = m->output;
    // These tables get their size here, with the same time of 0.5 for every cell.
    for (rivula::Table<double>* t : {&o.TIME_TWOFT, &o.TIME_ONEFT, &o.TIME_TO_PEAK, &o.FLOODTIME, &o.DEFLOOD_TIME}) {
        t->assign(n, 0.5);
    }
    for (std::size_t k = 1; k <= n; ++k) {
        const long i = static_cast<long>(k);
        // Cells run row by row with y falling: for side 1000, cell 1001 lies at (0, -10).
        m->grid.CELL_X(i) = 10.0 * static_cast<double>((k - 1) % static_cast<std::size_t>(side));
        m->grid.CELL_Y(i) = -10.0 * static_cast<double>((k - 1) / static_cast<std::size_t>(side));
        m->grid.CELL_ELEV(i) = 100.0;
        m->floodplain.CELL_TOL(i) = 0.004;
        m->floodplain.OVR_SURFACE_AREA(i) = 100.0;
        // The prime moduli keep the patterns from lining up with the rows. Cell 1000 gets a depth
        // of 0.003, under the tolerance of 0.004, and a maximum depth of 2.0.
        m->floodplain.OVR_DEPTH(i) = 0.001 * static_cast<double>(k % 997);
        m->floodplain.OVR_OUTFLOW_VELOCITY(i) = 0.01 * static_cast<double>(k % 311);
        m->floodplain.OVR_V_DIR(i, 2) = -0.5;
        o.MAX_DEPTH(i) = 0.002 * static_cast<double>(k % 1009);
        // Keeps the highest water surface equal to ground plus maximum depth, 102.0 for cell 1000.
        o.MAX_WSE(i) = 100.0 + o.MAX_DEPTH(i);
    }
    // Opened before the clock starts, so the time covers the report and not the creation of its
    // files.
    for (const auto& f : FILES) m->files.open(f.unit, f.name, rivula::records::OpenMode::replace);
    omp_set_num_threads(threads);
    rivula::ui::HeadlessUi ui;
    rivula::output::EndOfRunParts parts;
    const auto start = std::chrono::steady_clock::now();
    rivula::output::OUTPUT(*m, ui, parts);
    // Closing is part of the measured time, since buffered text may be written only then.
    m->files.close_all();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    fs::remove_all(scratch);
    return seconds;
}

}  // namespace

int main(int argc, char** argv) {
    const int side = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int all = argc > 2 ? std::atoi(argv[2]) : omp_get_max_threads();
    // atoi gives 0 for text that is not a number, so such arguments end here as well.
    if (side < 1 || all < 1) {
        std::fprintf(stderr, "usage: end_of_run_bench [SIDE [THREADS]]\n");
        return 1;
    }
    // The fill is repeated for each count, but only the report is timed, so the two printed times
    // compare directly.
    for (const int threads : {all, 1}) {
        const double s = run_once(side, threads);
        std::printf("%d cells, %d thread(s): end-of-run report %.2f s\n", side * side, threads, s);
    }
    return 0;
}
