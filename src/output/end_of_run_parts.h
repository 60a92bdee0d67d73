// The report writers of other subsystems that the end-of-run report calls at
// fixed places of its sequence, and the comparison with an earlier run's
// results (display mode 3).
//
// The report reads the components' tables from the model itself and decides
// from a component's switch or element count whether its rows are written.
// The base class does nothing, which is what a run does while those writers
// are not built.
#pragma once

#include <string_view>


namespace rivula {
struct Model;
}

namespace rivula::output {

class EndOfRunParts {
public:
    virtual ~EndOfRunParts() = default;

    // ---- report writers of other subsystems, called in the report's order
    virtual void DEPPLT(Model&) {}      // the map of maxima (display mode 2)
    virtual void OUTNQ(Model&) {}       // "OUTNQ.OUT" and the downstream grid files
    virtual void levee_reports(Model&) {}  // "BREACH.OUT", "LEVOVERTOP.OUT", "LEVOVERTOPMAX.OUT"
    virtual void XSEC_OUT(Model&) {}    // "XSEC.OUT" (channels, sediment transport)
    virtual void WRTOCHAN(Model&) {}    // "CHAN.RGH"
    virtual void HYCHAN(Model&) {}      // "HYCHAN.OUT"
    virtual void CROSSQ(Model&) {}      // "CROSSQ.OUT"
    virtual void HYCROSS(Model&) {}     // "HYCROSS.OUT"
    virtual void SWMMOUT(Model&) {}     // storm-drain hydrograph reports
    virtual void WRTOSTRT(Model&) {}    // "STREET.RGH"
    virtual void sediment_size_reports(Model&) {}  // "FPSEDSIZE.OUT", "CHANSEDSIZE.OUT"

    // ---- comparison with an earlier run's results (display mode 3)
    // After the line of element `element` was written to compared file
    // `member` (1 "DEPFP.OUT", 2 "DEPCH.OUT", 3 "DEPCHFINAL.OUT", 4
    // "FINALDEP.OUT", 5 "VELFP.OUT", 6 "DEPTH.OUT", 7 "VELOC.OUT"), with the line
    // as written (without its line end). Called in element order.
    virtual void compare_element_line(Model&, int /*member*/, int /*element*/, std::string_view /*line*/) {}
    // After the element pass, once every line of the compared files is written.
    virtual void compare_element_files(Model&) {}
    // After a ranked list is complete: 8 "VELTIMEFP.OUT", 9 "VELTIMEC.OUT".
    virtual void compare_ranked_list(Model&, int /*member*/) {}
    // The summary lines of "BATCH.CHK".
    virtual void comparison_summary(Model&) {}
};

}  // namespace rivula::output
