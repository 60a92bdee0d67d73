// Helpers of the reader tests: a project folder, a Model reading it, and the
// lines of the files it wrote.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "input/inputd.h"
#include "input/sections.h"
#include "model/model.h"
#include "testing/project_dir.h"

namespace rivula::input::test {

// A clean English project: 24 hours, output every 0.5 hours, no components.
inline const char* const CLEAN_CONT =
    "24 0.5 0 0 0\n"
    "0 0 0 0 0\n"
    "0 0 0 0 0 0 0\n"
    "0 0 0\n"
    "0 0 0 0 0 0\n"
    "0 0\n"
    "0 0\n";
inline const char* const CLEAN_TOLER = "0.1 0.25\nC 0.6\n";

// The clean project as the program rewrites it.
inline const char* const CLEAN_CONT_REWRITTEN =
    "  24.000   0.500    0    0    0     RIVULA Model - Build No. 20.07.22\n"
    "    0    0    0    0    0\n"
    "    0    0    0    0    0    0    0\n"
    "    0    0    0\n"
    "  0.000  0.00  0.000  0.000  0.000 0.000\n"
    "        0          0.00\n"
    "    0      0.00\n";
inline const char* const CLEAN_TOLER_REWRITTEN = "  0.1000   0.250\n C  0.600\n";

inline std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

inline bool contains(const std::string& text, std::string_view part) {
    return text.find(part) != std::string::npos;
}

inline ui::DateTimeValues start_time() {
    ui::DateTimeValues t;
    t.year = 2026;
    t.month = 3;
    t.day = 9;
    t.hour = 14;
    t.minute = 5;
    t.second = 9;
    return t;
}

inline const char* const DEBUG_LOG = "DEBUG_ 3. 9.2026-14. 5. 9.OUT";

// A reading of a project folder.
struct Reading {
    std::unique_ptr<Model> model = std::make_unique<Model>();
    std::optional<ProgramEnd> end;
    Model& m() { return *model; }
};

inline bool start_reading(const testing::ProjectDir& dir, Reading& r) {
    Model& m = r.m();
    m.files = records::UnitTable(dir.path());
    m.input.check.set_echo(nullptr);
    m.input.DATE_TIME_VALUES = start_time();
    const auto opened = open_control_files(m);
    EXPECT_TRUE(opened.ok()) << opened.message;
    if (!opened.ok()) return false;
    const auto first = read_control_record_1(m);
    EXPECT_TRUE(first.ok()) << first.message;
    return first.ok();
}

inline void finish(Reading& r) {
    // Close everything so the files can be read back.
    r.m().input.check.close();
    r.m().files.close_all();
}

// The frame with steps 1 to 5 of INPUTD (check file, check mode, control file, tolerance
// file, data files), the test point before the street file and the end of the
// reading (or of the check mode): what the reader does for a project whose grid
// and component sections have nothing to report.
inline Reading read_project(const testing::ProjectDir& dir) {
    Reading r;
    if (!start_reading(dir, r)) return r;
    Model& m = r.m();
    for (auto step : {open_check_file, start_check_mode, read_control_file, read_tolerance_file, open_data_files}) {
        const Flow f = step(m);
        if (f != Flow::go_on) {
            r.end = take_exit(m, f);
            finish(r);
            return r;
        }
    }
    if (const Flow f = m.input.check.test_point(); f != Flow::go_on) {
        r.end = take_exit(m, f);
    } else {
        r.end = m.input.check.check_mode() ? end_of_check_mode(m) : end_of_reading(m);
    }
    finish(r);
    return r;
}

// The whole reader, INPUTD, as the program runs it.
inline Reading read_whole_project(const testing::ProjectDir& dir) {
    Reading r;
    if (!start_reading(dir, r)) return r;
    r.end = INPUTD(r.m());
    finish(r);
    return r;
}

// A Model ready for one section: "ERROR.CHK" open, nothing else.
inline std::unique_ptr<Model> section_model(const testing::ProjectDir& dir) {
    auto m = std::make_unique<Model>();
    m->files = records::UnitTable(dir.path());
    m->input.check.set_echo(nullptr);
    m->input.DATE_TIME_VALUES = start_time();
    EXPECT_TRUE(m->input.check.open(dir.path()).ok());
    return m;
}

}  // namespace rivula::input::test
