// OUTPUT, the end-of-run report writer.
//
// The driver calls it once, after the time loop and after the groundwater
// model and the storm-drain engine are finished. It writes the end-of-run
// report files in one fixed order:
//   1. entry: the work tables; the values for the run summary reset;
//   2. display mode 2: the menu, the map of maxima, dialog 115 "Please wait...";
//   3. the separator of "BASE.OUT"; the headers of the maximum-discharge reports;
//   4. the "INFIL_DEPTH.OUT" header; 5. "OUTNQMAX.TMP"; 6. "CROSSMAX.OUT";
//   7. the "MULTCHN.OUT" header and the first record of "MULT.RGH";
//   8. the "DEPTHDUR.OUT" threshold; 9. "CHANMAX.OUT" and "CHMAX2.TMP";
//  10. the copies of the largest and the original n of every cell;
//  11. the element pass (per-element result files) and the mass-balance sums;
//  12. the cell records of "MULT.RGH";
//  13. the node tables of "BASE.OUT", then the floodplain part of the mass
//      balance, with the outflow-node report (OUTNQ) before its outflow line;
//  14. the levee and breach reports; 15. the channel reports and the channel
//      part of the mass balance; 16. the water below the depth tolerance;
//  17. the surface total (storm drain), the cross-section hydrographs and the
//      storm-drain reports;
//  18. the ranked lists; 19. "TIME.OUT" with the revised roughness files;
//  20. the evacuation reports; 21. the closing blocks of the mass balance;
//  22. dialog 115 taken away; the closing separators.
// Sections of components that are off (or not built) are skipped. The shared
// run totals converted to report units stay converted; a second call does
// nothing.
#pragma once

#include "output/end_of_run_parts.h"
#include "platform/ui/ui.h"

namespace rivula {
struct Model;
}

namespace rivula::output {

void OUTPUT(Model& m, ui::Ui& ui, EndOfRunParts& parts);

}  // namespace rivula::output
