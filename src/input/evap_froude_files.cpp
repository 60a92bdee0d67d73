// Two small floodplain files.
//
// "EVAPOR.DAT": the calendar start of the simulation, an evaporation total for
// each month (turned into a depth per day) and, for each month, the shares of
// the day's evaporation in its 24 hours.
// "FPFROUDE.DAT": limiting Froude numbers of single cells, replacing the global
// FROUDL of those cells; echoed to "FPFROUDE.BAC" with IBACKUP 1.
#include <string>

#include "input/record_checks.h"

namespace rivula::input {

namespace {

using records::IoResult;
using records::Layout;
using records::OpenMode;
using records::RecordFile;
using records::Value;

constexpr int EVAPOR_UNIT = 95;
constexpr int EVAPOR_BAC_UNIT = 35;
constexpr int FROUDE_UNIT = 125;
constexpr int FROUDE_BAC_UNIT = 127;

constexpr std::string_view EVAPOR_FILE = "EVAPOR.DAT";
constexpr std::string_view FROUDE_FILE = "FPFROUDE.DAT";

constexpr int MONTHS = 12;
constexpr int HOURS_PER_DAY = 24;
constexpr int MONTH_NAME_LENGTH = 15;
constexpr float MONTH_TOTAL_MIN = 0.0001f;  // totals at or below it stay unconverted

// Days of each month and days of the year before it (a year of 365 days).
constexpr int DAYS_IN_MONTH[MONTHS + 1] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
constexpr int DAYS_BEFORE_MONTH[MONTHS + 1] = {0, 0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

const Layout& layout_start() { static const Layout l("( 2I5 F8.2 )"); return l; }
const Layout& layout_month() { static const Layout l("( A15 F8.2 )"); return l; }
const Layout& layout_hour() { static const Layout l("( F10.4 )"); return l; }
const Layout& layout_froude() { static const Layout l(R"(( 1X "F" 1X I9 F8.2 ))"); return l; }

}  // namespace

Flow read_evaporation_file(Model& m) {
    auto& e = m.evap;
    RecordFile* in = m.files.file(EVAPOR_UNIT);
    if (in == nullptr) return Flow::go_on;  // missing: reported when the data files were opened
    m.input.check.begin_file(EVAPOR_FILE);

    // Record 1: start month, day and hour.
    e.EVAP_MONTH.assign(3, 0);
    const long first_line = in->next_line();
    int month = 0;
    int day = 0;
    if (auto f = required_record(m, in->read({month, day, e.EVAP_START_HOUR}), "record 1"); f != Flow::go_on)
        return f;
    echo(m, EVAPOR_BAC_UNIT, layout_start(), {int_value(month), int_value(day), Value(e.EVAP_START_HOUR)});
    e.EVAP_MONTH(1) = month;
    e.EVAP_START_DAY = day;

    // The start month's day count converts every month's total (as the
    // evaporation routine expects); a month outside 1..12 has none.
    int days = 0;
    if (month >= 1 && month <= MONTHS) {
        days = DAYS_IN_MONTH[month];
        e.EVAP_START_DAY += DAYS_BEFORE_MONTH[month];
    } else if (auto f = record_error(m, EVAPOR_FILE, first_line,
                                     "THE START MONTH " + std::to_string(month) + " IS NOT A MONTH 1 TO 12", "100");
               f != Flow::go_on) {
        return f;
    }
    const float divisor = static_cast<float>(days) * (m.units.metric() ? MM_PER_METRE : INCHES_PER_FOOT);

    e.EVAP_MONTHLY_RATE.assign(MONTHS, 0.0f);
    e.EVAP_TABLE.assign(MONTHS, HOURS_PER_DAY, 0.0f);
    for (int mo = 1; mo <= MONTHS; ++mo) {
        std::string name;
        float total = 0.0f;
        if (auto f = required_record(m, in->read({records::text(name, MONTH_NAME_LENGTH), total}), "a month record");
            f != Flow::go_on)
            return f;
        echo(m, EVAPOR_BAC_UNIT, layout_month(), {Value(std::string_view(name)), Value(total)});
        if (total > MONTH_TOTAL_MIN && days > 0) total /= divisor;
        e.EVAP_MONTHLY_RATE(mo) = total;
        for (int h = 1; h <= HOURS_PER_DAY; ++h) {
            if (auto f = required_record(m, in->read({e.EVAP_TABLE(mo, h)}), "an hour record"); f != Flow::go_on)
                return f;
            echo(m, EVAPOR_BAC_UNIT, layout_hour(), {Value(e.EVAP_TABLE(mo, h))});
        }
    }
    return Flow::go_on;
}

Flow read_froude_file(Model& m) {
    auto& chk = m.input.check;
    if (!project_file_exists(m, FROUDE_FILE)) return Flow::go_on;
    if (auto f = open_optional_file(m, FROUDE_UNIT, FROUDE_FILE, "100"); f != Flow::go_on) return f;
    RecordFile* in = m.files.file(FROUDE_UNIT);
    if (in == nullptr) return Flow::go_on;
    chk.begin_file(FROUDE_FILE);
    if (m.control.IBACKUP == 1) {
        if (auto f = open_reader_file(m, FROUDE_BAC_UNIT, "FPFROUDE.BAC", OpenMode::replace); !f.ok()) {
            return open_output_file(m, FROUDE_BAC_UNIT, "FPFROUDE.BAC");  // reports why it cannot be written
        }
    }

    for (;;) {
        const long line = in->next_line();
        std::string tag;
        int cell = 0;
        float froude = 0.0f;
        const IoResult res = in->read({records::text(tag, 1), cell, froude});
        if (clean_end(res)) break;
        if (!res.ok()) return required_record(m, res, "a record of a cell and its Froude number");
        echo(m, FROUDE_BAC_UNIT, layout_froude(), {int_value(cell), Value(froude)});
        Flow f = Flow::go_on;
        if (!cell_in_grid(m, cell, FROUDE_FILE, line, "100", f)) {
            if (f != Flow::go_on) return f;
            continue;
        }
        m.floodplain.OVR_FROUDE_LIMIT(cell) = froude;
    }
    return Flow::go_on;
}

}  // namespace rivula::input
