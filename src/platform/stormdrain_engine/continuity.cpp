/*
 * Scales the ledger's residual to percent, giving 0 instead of dividing by an empty base.
 */
#include "platform/stormdrain_engine/continuity.h"

namespace rivula::stormdrain {

double Ledger::error_percent(double storage) const {
    const double base = initial_storage + total_inflow();
    return base > 0.0 ? 100.0 * residual(storage) / base : 0.0;
}

}  // namespace rivula::stormdrain
