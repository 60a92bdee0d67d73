// The erosion breach model of one levee side: the driver BREACH, its set-up
// BREACHINITIAL, the piping stage PIPEFAILURE and the open-channel stage
// BREACH_CHANNEL. Feet, seconds and cfs inside; BREACH converts a metric
// project's values at entry and back at exit.
#pragma once

namespace rivula {
struct BreachState;
}

namespace rivula::levee::breach {

// The hydraulics of one transport call of a breach (English units).
struct BreachTransportCall {
    int grid = 0;            // grid element of the levee element
    float manning_n = 0.0f;
    double velocity = 0.0;   // ft/s
    double depth = 0.0;      // hydraulic radius, ft
    double width = 0.0;      // flow width, ft
    double slope = 0.0;      // energy slope
    float gradation = 0.0f;
    float d50 = 0.0f;        // mm
    float critical = 0.0f;   // critical value 0.0032787 x Shields x D50
};

// Where a breach takes its sediment transport capacity (ft3/s of sediment).
class BreachTransport {
public:
    virtual ~BreachTransport() = default;
    virtual double capacity(const BreachTransportCall& call) = 0;
};

// Values of one BREACH call shared by its stages.
struct BreachStep {
    double levee_height = 0.0;   // crest minus ground, ft
    double pipe_q = 0.0, pipe_sed_q = 0.0, pipe_area = 0.0;
    double channel_q = 0.0;
    double step_sed_volume = 0.0;
    double pipe_submergence = 1.0;
};

// The failure driver's table entries of the side (project units).
struct BreachSideFlow {
    double q = 0.0;             // BREACH_Q
    double overtop_q = 0.0;     // LEVEE_OVERTOP_Q_DIR
    double sed_q = 0.0;         // BREACH_SED_Q
    double area = 0.0;          // BREACH_AREA
    double bottom_width = 0.0;  // BREACH_BOTTOM_WIDTH
    double elev = 0.0;          // BREACH_ELEV
    double sed_conc = 0.0;      // BREACH_SED_CONC
};

// One time step of the breach of side (l, d) under upstream and downstream
// water surfaces h_up and h_dn (project units).
void BREACH(BreachState& b, BreachTransport& transport, double dt, double h_up, double h_dn, BreachSideFlow& side,
            bool metric, int l, int d);

// The first step of a side: the starting pipe (or crest notch) of the breach.
void BREACHINITIAL(BreachState& b, double& Z, double ground, double crest, int l, int d, double& W);

// One step of the piping stage.
void PIPEFAILURE(BreachState& b, BreachTransport& transport, BreachStep& step, double& Z, double h_up, double crest,
                 double ground, double h_dn, double& C, double dt, int l, int d, double& W);

// One step of the open-channel stage; returns its sediment discharge.
double BREACH_CHANNEL(BreachState& b, BreachTransport& transport, BreachStep& step, double dt, double& Z,
                      double ground, double crest, double& h_up, double overtop_q, double& W, double h_dn, double& C,
                      int l, int d);

}  // namespace rivula::levee::breach
