// What the display reads of the channel, street, multiple-channel and levee
// tables. Each table is named by a pointer, so a component whose tables do
// not exist yet leaves its pointer empty and the display draws less; tests
// fill the view with tables of their own.
#pragma once

#include "common/table.h"

namespace rivula {
struct Model;
}

namespace rivula::display {

struct DisplayView {
    int MULTCHN_SWITCH = 0;
    const Table<int>* MULTCHN_FLAG = nullptr;     // by cell: 0 none, > 0 channel or gutter, < 0 depth 0
    const Table<double>* MULTCHN_DEPTH = nullptr; // by cell

    int CHAN_ELEMENT_COUNT = 0;
    int ICHNSEG = 0;
    const Table<int>* CHAN_SEG_ELEMENT_COUNT = nullptr;  // by segment
    const Table<int>* CHAN_GRID_ELEMENT = nullptr;       // by channel element: left-bank cell
    const Table<int>* CHAN_RIGHT_BANK_CELL = nullptr;    // by channel element (0 none)
    const Table<int>* CHAN_LEFT_BANK_OF_CELL = nullptr;  // by cell
    const Table<int>* CHAN_ELEMENT_OF_CELL = nullptr;    // by cell
    const Table<int>* CHAN_LEFT_BANK_MARK = nullptr;     // by cell: 1 a left bank with a separate right bank
    const Table<int>* CHAN_RIGHT_OF_LEFT = nullptr;      // by cell: right-bank cell of a left bank
    const Table<double>* CHAN_DEPTH = nullptr;           // by channel element
    const Table<float>* CHAN_BED_ELEV = nullptr;         // by channel element

    int STREET_SWITCH = 0;
    int STREET_ELEMENT_COUNT = 0;
    const Table<int>* STR_ELEMENT_OF_CELL = nullptr;     // by cell
    const Table<double>* STR_DEPTH = nullptr;            // by street element
    const Table<float>* STR_ELEV = nullptr;              // by street element

    int LEVEE_SWITCH = 0;
    const Table<int>* LEVEE_OF_CELL = nullptr;           // by cell
    const Table2<int>* LEVEE_SIDE = nullptr;             // (levee element, direction 1..8)
};

// The view of the model's tables as they stand.
DisplayView display_view(const Model& m);

// An entry of a table in the view, or 0 where the table or the entry is missing.
template <class T>
T at(const Table<T>* t, long i) {
    return (t != nullptr && t->holds(i)) ? (*t)(i) : T{};
}

}  // namespace rivula::display
