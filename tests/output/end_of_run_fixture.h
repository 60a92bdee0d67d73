// A model with its end-of-run report files open in a scratch project folder,
// for the tests of the end-of-run report.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "output/end_of_run.h"
#include "output_fixture.h"

namespace rivula::testing {

struct ReportFile {
    int unit;
    const char* name;
};

// The report files the driver and the input reader open before a floodplain run.
inline const std::vector<ReportFile>& floodplain_report_files() {
    static const std::vector<ReportFile> files = {
        {2, "BASE.OUT"},          {11, "SUMMARY.OUT"},     {19, "TIME.OUT"},        {27, "DEPTHTOL.OUT"},
        {45, "FLOODWAY.OUT"},     {60, "DEPFP.OUT"},       {62, "FINALDEP.OUT"},    {63, "VELDIREC.OUT"},
        {64, "VELFP.OUT"},        {641, "VELRESMAX.OUT"},  {81, "FINALVEL.OUT"},    {83, "FINALDIR.OUT"},
        {92, "INTERGWS.OUT"},     {101, "IMPACT.OUT"},     {102, "STATICPRESS.OUT"}, {104, "SPECENERGY.OUT"},
        {105, "MAXQHYD.OUT"},     {106, "MAXQBYDIR.OUT"},  {107, "MAXQRESOLVED.OUT"}, {112, "OUTNQMAX.TMP"},
        {118, "VELTIMEFP.OUT"},   {124, "MAXWSELEV.OUT"},  {190, "TIMETWOFT.OUT"},  {191, "TIMETOPEAK.OUT"},
        {192, "TIMEONEFT.OUT"},   {193, "FLOODWAVETIME.OUT"}, {20, "DEPTH.OUT"},
    };
    return files;
}

// The files of a channel run that the element pass writes besides those above.
inline const std::vector<ReportFile>& channel_report_files() {
    static const std::vector<ReportFile> files = {
        {93, "CHANWS.OUT"}, {61, "DEPCH.OUT"}, {261, "DEPCHFINAL.OUT"}, {262, "VELCHFINAL.OUT"},
        {74, "CHNBEDEL.OUT"}, {24, "VELOC.OUT"}, {14, "CHANMAX.OUT"}, {8, "CHMAX2.TMP"}, {117, "VELTIMEC.OUT"},
    };
    return files;
}

// A model of cols x rows cells (output_model) in a scratch project folder,
// with the timing tables allocated and the floodplain report files open.
struct ReportRig {
    ProjectDir dir;
    std::unique_ptr<Model> m;

    ReportRig(int cols, int rows) : m(output_model(cols, rows)) {
        m->files = records::UnitTable(dir.path());
        const auto n = static_cast<std::size_t>(cols * rows);
        OutputState& o = m->output;
        for (Table<double>* t : {&o.TIME_TWOFT, &o.TIME_ONEFT, &o.TIME_TO_PEAK, &o.FLOODTIME, &o.FLOODTIME_CHAN,
                                 &o.DEFLOOD_TIME, &o.DEFLOOD_TIME_CHAN}) {
            t->assign(n, 0.0);
        }
        m->floodplain.OVR_MANNING_N_ORIG.fill(0.04);
        m->floodplain.OVR_N_MAX_VALUE.fill(0.04);
        m->floodplain.OVR_RAIN_AREA.assign(n, 100.0);
        open(floodplain_report_files());
    }

    void open(const std::vector<ReportFile>& files) {
        for (const ReportFile& f : files) m->files.open(f.unit, f.name, records::OpenMode::replace);
    }

    // The lines of a file once every file is closed.
    std::vector<std::string> lines(const char* name) {
        m->files.close_all();
        return lines_of(dir.read(name));
    }
    std::string text(const char* name) {
        m->files.close_all();
        return dir.read(name);
    }
};

// The common line of the per-element files: I9 1X F15.2 1X F15.2 1X F15.4.
inline std::string l1_line(int element, double x, double y, double value) {
    char buf[128];
    std::snprintf(buf, sizeof buf, "%9d %15.2f %15.2f %15.4f", element, x, y, value);
    return buf;
}

// The value in columns first..last (1-based) of the line that begins with
// `label` in a report, or a very large number when there is no such line or
// no number there.
inline double value_after(const std::string& text, const std::string& label, int first, int last) {
    for (const std::string& line : lines_of(text)) {
        if (line.rfind(label, 0) == 0 && static_cast<int>(line.size()) >= last) {
            const std::string field =
                line.substr(static_cast<std::size_t>(first - 1), static_cast<std::size_t>(last - first + 1));
            char* end = nullptr;
            const double v = std::strtod(field.c_str(), &end);
            return end != field.c_str() ? v : 1.0e300;
        }
    }
    return 1.0e300;
}

inline bool has_line(const std::string& text, const std::string& label) {
    for (const std::string& line : lines_of(text)) {
        if (line.rfind(label, 0) == 0) return true;
    }
    return false;
}

}  // namespace rivula::testing
