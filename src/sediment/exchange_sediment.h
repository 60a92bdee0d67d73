// Bed material carried by the water that crosses a channel bank or a street
// curb (ISED 1). Return flow (floodplain to channel or street) picks material
// up from the cell's bed and lays it on the channel or street bed; overbank
// flow takes it from the channel or street bed and lays it on the cell. The
// rate is the transport capacity of the exchange flow, per size fraction
// limited by what the source's fraction store holds; the cell never scours
// below its initial ground and a street never below its initial surface.
#pragma once

namespace rivula {
struct Model;
}

namespace rivula::sediment {

inline constexpr int EXCHANGE_SED_CHANNEL = 0;
inline constexpr int EXCHANGE_SED_STREET = 1;

// One exchange position as the water exchange left it.
struct ExchangeSedimentPosition {
    int mode = EXCHANGE_SED_CHANNEL;
    int cell = 0;           // floodplain cell c
    int element = 0;        // channel element or street element
    double hf = 0.0;        // floodplain water surface
    double hc = 0.0;        // channel or street water surface
    double reference = 0.0; // reference level R of the return-flow slope
    double depth = 0.0;     // flow depth over the bank y
    double velocity = 0.0;  // exchange velocity V
    double n = 0.0;         // exchange n
    double width = 0.0;     // flow width of the position
    double slope = 0.0;     // water-surface slope of the water exchange
};

// The sediment of one exchange position, in the position's order.
void exchange_sediment(Model& m, const ExchangeSedimentPosition& p);

}  // namespace rivula::sediment
