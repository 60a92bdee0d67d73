// Evaporation: the calendar month, the hourly fraction and the cells that lose water.
#include <gtest/gtest.h>

#include <vector>

#include "floodplain/evaporation.h"

namespace rivula::floodplain {
namespace {

TEST(EvaporationMonth, CalendarAdvancesForwardAndReturnsToJanuaryAtTheYearEnd) {
    struct Case {
        const char* what;
        int month, day;
        // The day expected back through the third argument: 365 stays as it is, while later days
        // keep the remainder by 365, so 366 gives 1 and 730 gives 0.
        int expected_month, stored_day;
    };
    const Case cases[] = {
        {"31 January stays in January", 1, 31, 1, 31},
        {"day 32 is February", 1, 32, 2, 32},
        {"June start on day 220 passes July to August", 6, 220, 8, 220},
        {"day 365 keeps December", 12, 365, 12, 365},
        {"day 366 is 1 January", 12, 366, 1, 1},
        {"day 730 is 0: January", 12, 730, 1, 0},
        {"the month never moves backward", 5, 40, 5, 40},
    };
    for (const Case& c : cases) {
        // No case expects -1, so a call that leaves the day unwritten fails.
        int stored = -1;
        EXPECT_EQ(evaporation_month(c.month, c.day, stored), c.expected_month) << c.what;
        EXPECT_EQ(stored, c.stored_day) << c.what;
    }
}

TEST(EvaporationDepth, HourlyFractionOfTheMonthlyRateProportionalToTheStep) {
    std::vector<float> rate(12, 0.0f);
    rate[2] = 0.024f;  // March, ft per day
    // Twelve rows of 24 hours, months counted from 0: March, hour 13-14 is entry 2 * 24 + 13 = 61.
    std::vector<float> hourly(12 * 24, 0.0f);
    hourly[2 * 24 + 0] = 0.01f;   // March, hour 0-1
    hourly[2 * 24 + 13] = 0.1f;   // March, hour 13-14
    hourly[2 * 24 + 23] = 0.05f;  // March, hour 23-24
    struct Case {
        float hour;
        float fraction;
    };
    // The last two hours lie outside the day and must give no evaporation.
    const Case cases[] = {{0.0f, 0.01f}, {13.5f, 0.1f}, {23.99f, 0.05f}, {24.0f, 0.0f}, {-0.5f, 0.0f}};
    for (const Case& c : cases) {
        int month = 3;
        int stored = 0;
        const double d = evaporation_depth(month, stored, 70, c.hour, rate, hourly, 30.0);
        // At hour 13.5 this is 0.1 * 0.024 * 30 / 3600 = 0.00002 ft. The factors are widened
        // before multiplying, because a product rounded to float would miss the tolerance of a
        // double comparison.
        EXPECT_DOUBLE_EQ(d, static_cast<double>(c.fraction) * static_cast<double>(0.024f) * 30.0 / 3600.0)
            << "hour " << c.hour;
    }
    int month = 3;
    int stored = 0;
    const double full = evaporation_depth(month, stored, 70, 13.5f, rate, hourly, 20.0);
    const double half = evaporation_depth(month, stored, 70, 13.5f, rate, hourly, 10.0);
    EXPECT_DOUBLE_EQ(half, full / 2.0);
}

TEST(EvaporateCells, OnlyCellsDeeperThanTheLimitAndNotOutflowNodesLoseWater) {
    std::vector<double> depth = {0.1, 0.5, 0.5, 0.10001};
    const std::vector<double> area = {100.0, 100.0, 200.0, 50.0};
    const std::vector<int> outflow = {0, 0, 1, 0};
    // The limit 0.1f widens to slightly more than the double 0.1, so the first cell lies just
    // below it and the last, at 0.10001, above.
    const double v = evaporate_cells(depth, area, outflow, 0.001, 0.1f);
    EXPECT_EQ(depth[0], 0.1);    // exactly 0.1 ft does not evaporate
    EXPECT_DOUBLE_EQ(depth[1], 0.499);
    EXPECT_EQ(depth[2], 0.5);    // outflow node
    EXPECT_DOUBLE_EQ(depth[3], 0.10001 - 0.001);
    // The volume counts just the two cells that lost water, 0.1 + 0.05 = 0.15 ft3; the outflow
    // node's 200 ft2 add nothing.
    EXPECT_DOUBLE_EQ(v, 100.0 * 0.001 + 50.0 * 0.001);
}

}  // namespace
}  // namespace rivula::floodplain
