// No allocation inside a step attempt: the reduced valley (rain, Green-Ampt
// infiltration, an inflow hydrograph, outflow nodes) runs with every
// allocation of the program counted; from the end of the first output interval
// to the end of the loops, the steps allocate nothing (the interval reports,
// which write files, are left out of the count).
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "driver/default_hooks.h"
#include "driver/driver.h"
#include "driver_fixtures.h"
#include "model/model.h"
#include "platform/ui/scripted_ui.h"

namespace {

std::atomic<long long> allocations{0};

}  // namespace

// Every allocation of the test program is counted.
// The replacement operators pair malloc with free; GCC cannot see that the
// counted operator new below is the one that allocated what free releases.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t& t) noexcept { return ::operator new(size, t); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace rivula::driver {
namespace {

using testing::model_for;
using testing::ProjectDir;

// Counts the allocations of the time loop after the first interval, less
// those of the interval reports.
class CountingRun : public DefaultHooks {
public:
    long long in_steps = 0;
    int intervals = 0;
    int attempts_counted = 0;

    void OVRLAND(Model& m, const floodplain::RoutingHooks& sources) override {
        if (intervals > 0) ++attempts_counted;
        DefaultHooks::OVRLAND(m, sources);
    }
    void interval_report(Model& m, ui::Ui& ui) override {
        if (intervals > 0) in_steps += allocations.load() - since_;
        DefaultHooks::interval_report(m, ui);
        ++intervals;
        since_ = allocations.load();
    }

private:
    long long since_ = 0;
};

TEST(StepAllocation, StepAttemptsOfTheReducedValleyAllocateNothing) {
    ProjectDir dir;
    dir.copy_fixture("valley_small");
    auto m = model_for(dir);
    m->input.check.set_echo(nullptr);
    CountingRun hooks;
    ui::ScriptedUi ui;
    ASSERT_EQ(run_model(*m, ui, hooks), EXIT_COMPLETED);

    ASSERT_GT(hooks.intervals, 2);
    EXPECT_GT(hooks.attempts_counted, 100);  // the count covers many step attempts
    EXPECT_EQ(hooks.in_steps, 0);
}

}  // namespace
}  // namespace rivula::driver
