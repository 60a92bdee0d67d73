// Simulation clock.
#pragma once

namespace rivula {

struct Clock {
    double TIME = 0.0;             // simulation time, hours
    double DT = 0.0;               // current time step, seconds
    double SIMUL = 0.0;            // end time of the simulation, hours
    double OUTPUT_INTERVAL = 0.0;  // output interval, hours
    double NEXT_OUTPUT_TIME = 0.0; // time of the next output interval, hours
};

inline constexpr double SECONDS_PER_HOUR = 3600.0;

}  // namespace rivula
