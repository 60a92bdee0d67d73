/*
 * Sizes the state tables of the model by calling each component's sizing routine in turn on the
 * one shared model; the cell count and the control switches they read must be set beforehand.
 */
#include "input/alloc_tables.h"

#include "channel/channel_tables.h"
#include "floodplain/sources.h"
#include "grid/alloc.h"
#include "groundwater/groundwater_tables.h"
#include "levee/levee_tables.h"
#include "model/model.h"
#include "output/report_tables.h"
#include "sediment/sediment_tables.h"
#include "structures/structure_tables.h"

namespace rivula {

void ALLOC(Model& m) {
    size_grid_tables(m);
    output::size_report_tables(m);
    size_floodplain_sources(m);
    channel::size_channel_tables(m);
    channel::size_street_tables(m);
    structures::size_structure_tables(m);
    levee::size_levee_tables(m);
    sediment::size_sediment_tables(m);
    groundwater::size_groundwater_tables(m);
}

}  // namespace rivula
