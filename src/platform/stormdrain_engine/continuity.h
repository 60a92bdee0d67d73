// The volume ledger of the network: every volume that enters, leaves or is
// stored, in cubic feet, kept in double precision for the whole run.
#pragma once

namespace rivula::stormdrain {

struct Ledger {
    double initial_storage = 0.0;
    double slot_inflow = 0.0;          // surface water taken in through coupled junctions
    double outfall_backflow = 0.0;     // surface water taken in through outfalls
    double direct_inflow = 0.0;        // all inflow of the input's inflow table
    double slot_direct_inflow = 0.0;   // the part of it that enters coupled junctions
    double outfall_outflow = 0.0;      // leaving through outfalls
    double return_flow = 0.0;          // back to the surface through coupled junctions
    double flooding = 0.0;             // lost above junctions that exchange nothing

    // "Wet Weather Inflow": what the surface hands to the network.
    double wet_inflow() const { return slot_inflow + outfall_backflow + slot_direct_inflow; }
    double total_inflow() const { return slot_inflow + outfall_backflow + direct_inflow; }
    double total_outflow() const { return outfall_outflow + return_flow + flooding; }
    // Volume not accounted for, given the volume stored now.
    double residual(double storage) const { return initial_storage + total_inflow() - total_outflow() - storage; }
    // Continuity error in percent of everything that entered or was stored at the start.
    double error_percent(double storage) const;
};

}  // namespace rivula::stormdrain
