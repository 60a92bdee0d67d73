/*
 * Gathers what the display reads from the model into one view. Switches and counts are copied,
 * while tables are referred to by pointer, so the model must outlive the view, and a count that
 * changes later needs a new view.
 */
#include "display/display_view.h"

#include "model/model.h"

namespace rivula::display {

// The right-bank tables of the channels (CHAN_RIGHT_BANK_CELL,
// CHAN_LEFT_BANK_MARK, CHAN_RIGHT_OF_LEFT) and the levee sides (LEVEE_SIDE)
// join the view with their readers.
DisplayView display_view(const Model& m) {
    // Members not set below keep their defaults. A table pointer left null reads as 0 through
    // at(), which the drawing code takes as no such element.
    DisplayView v;
    v.MULTCHN_SWITCH = m.control.MULTCHN_SWITCH;
    v.MULTCHN_FLAG = &m.multchn.MULTCHN_FLAG;
    v.MULTCHN_DEPTH = &m.multchn.MULTCHN_DEPTH;
    v.CHAN_ELEMENT_COUNT = m.channel.CHAN_ELEMENT_COUNT;
    v.ICHNSEG = m.channel.ICHNSEG;
    v.CHAN_SEG_ELEMENT_COUNT = &m.channel.CHAN_SEG_ELEMENT_COUNT;
    v.CHAN_GRID_ELEMENT = &m.channel.CHAN_GRID_ELEMENT;
    v.CHAN_LEFT_BANK_OF_CELL = &m.channel.CHAN_LEFT_BANK_OF_CELL;
    v.CHAN_ELEMENT_OF_CELL = &m.channel.CHAN_ELEMENT_OF_CELL;
    v.CHAN_DEPTH = &m.channel.CHAN_DEPTH;
    v.CHAN_BED_ELEV = &m.channel.CHAN_BED_ELEV;
    v.STREET_SWITCH = m.control.STREET_SWITCH;
    v.STREET_ELEMENT_COUNT = m.street.STREET_ELEMENT_COUNT;
    v.STR_ELEMENT_OF_CELL = &m.street.STR_ELEMENT_OF_CELL;
    v.STR_DEPTH = &m.street.STR_DEPTH;
    v.STR_ELEV = &m.street.STR_ELEV;
    v.LEVEE_SWITCH = m.control.LEVEE_SWITCH;
    v.LEVEE_OF_CELL = &m.levee.LEVEE_OF_CELL;
    return v;
}

}  // namespace rivula::display
