// The channel reader: reads the channel network of a project ("CHAN.DAT" with
// the optional bank file "CHANBANK.DAT" and interior-node file
// "CHAN_INTERIOR_NODES.DAT") into the channel tables of ChannelState.
//
// The input reader opens "CHAN.DAT" (and "CHAN.BAC" with IBACKUP 1), names
// the file in "ERROR.CHK" and calls CHNREAD once when channels are on. The
// reader counts the segments and elements, sizes the tables from the counts,
// reads the bank files, the segment headers and element records, and the
// confluence and no-exchange records. Every data error of the channel files is
// written to "ERROR.CHK" with the file, line and value; it sets
// CHAN_READ_ERROR outside the check mode (debug record "1000" in it), and the
// reader goes on so that all errors of the channel files are reported at once.
// At its end a reader that found errors writes the closing note and leaves
// INPUT_STATUS 1.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

#include "common/check_file.h"

namespace rivula {
struct Model;
struct ChannelState;
}

namespace rivula::channel {

inline constexpr int CHAN_DAT_UNIT = 36;          // "CHAN.DAT"
inline constexpr int CHAN_BAC_UNIT = 46;          // "CHAN.BAC" (IBACKUP 1)
inline constexpr int CHANBANK_UNIT = 2101;        // "CHANBANK.DAT" (optional)
inline constexpr int CHAN_INTERIOR_DAT_UNIT = 2102;  // "CHAN_INTERIOR_NODES.DAT" (optional)
inline constexpr int CONFLUENCE_UNIT = 2103;      // "CONFLUENCE.OUT"
inline constexpr std::string_view CHAN_FILE = "CHAN.DAT";
inline constexpr std::string_view CHANBANK_FILE = "CHANBANK.DAT";
inline constexpr std::string_view CHAN_INTERIOR_FILE = "CHAN_INTERIOR_NODES.DAT";
inline constexpr std::string_view CHAN_CODE = "1000";   // debug-log code of the channel data errors

// Reads the channel network. CHAN_INITIAL_DEPTH_FLAG becomes 1 when a segment
// header gives an initial depth. Returns go_on, or the read-error exit when a
// record that must be readable is not (the reader then stops at once). When
// data errors were found outside the check mode, INPUT_STATUS is 1 on return.
Flow CHNREAD(Model& m, int& CHAN_INITIAL_DEPTH_FLAG);

// Sizes the channel tables from ICHNSEG, CHAN_ELEMENT_COUNT and the grid, with
// the switch-dependent ones by their switches; every entry starts at 0.
void ALLOCHAN(Model& m);

// ---- steps of the reader (one source each)

// Opens "CHANBANK.DAT" when it exists (CHANBANK_SWITCH 1), and reads
// "CHAN_INTERIOR_NODES.DAT" when it exists (its cells marked 2 in CHAN_INTERIOR_CELL).
Flow open_bank_files(Model& m);
// One bank record per channel element: the left and right bank cells and the
// per-cell maps of each bank pair. CHANBANK_SWITCH falls to 0 when no record
// gives a right bank.
Flow read_bank_records(Model& m);
// The segment pass: segment headers and element records R, V, T (N records are
// refused for now), with "CHAN.BAC" and the reading messages.
Flow read_segments(Model& m, int& CHAN_INITIAL_DEPTH_FLAG);
// The confluence ("C") and no-exchange ("E") records, read from the start of "CHAN.DAT".
Flow read_confluence_records(Model& m);

// Neighbour check of every channel grid element: clears CHAN_OUTFLOW_FLAG
// and CHAN_TERMINUS_ELEMENT (set again by later steps) and reports neighbour
// numbers outside the grid in "ERROR.CHK" without stopping the run.
void check_channel_neighbours(Model& m);
// Bank marks (floodway, movable-bed bank cells) and the closing of the
// floodplain sides that cross the channel, element by element in file order.
void block_channel_interfaces(Model& m);

// The link table: segment links between consecutive elements in neighbouring
// grid elements (diagonals only through an orthogonal neighbour), then one
// confluence link per confluence record, with its line of "CONFLUENCE.OUT".
void build_segment_links(Model& m);
void add_confluence_links(Model& m);
// Appends the link of a channel-to-channel structure from its inflow to its
// outflow grid element: the first direction in which they are neighbours, else
// the last direction whose cells beside both ends carry no channel, else 0.
void append_structure_link(Model& m, int inflow, int outflow);
int structure_link_direction(const Model& m, int inflow, int outflow);
// Channel-to-channel structures: a link when both nodes carry a channel
// element, else a data error naming the structure.
void check_channel_structures(Model& m);
// Bank cells whose levee faces the channel interior or a right bank, listed in
// "CHANNEL.CHK"; any of them is a data error (bank file and levees on).
void check_levee_crossing(Model& m);
// Storm-drain inlets on channel bank cells and outfalls on channel elements or
// right banks, listed on standard output and in "ERROR.CHK" (storm drain on).
void check_stormdrain_nodes(Model& m);
// Link ends meeting at each confluence's main grid element.
void count_confluence_connections(Model& m);
// Bed-elevation warning and the connection error (fewer than 3 link ends).
void check_confluences(Model& m);
// Direction codes of a segment link from a to b and of a confluence link from
// tributary t to main grid element `main`; 0 when the rule finds none.
int segment_link_direction(const Model& m, int a, int b);
int confluence_link_direction(const Model& m, int t, int main);

// ---- interior cells and channel terminus

// Columns of a terminus list as first sized; a list that needs more grows.
inline constexpr std::size_t TERMINUS_LIST_COLUMNS = 100;

// How the interior-cell step finds the cells to test for one element: through
// a spatial hash of the cell centres over the bank polygon's bounding box, or
// by visiting every grid-element number between the smallest and largest bank
// number. Both visit the same cells in the same ascending order; the range
// visit is kept as the reference the hashed search is tested against.
enum class InteriorSearch { hashed, number_range };

// The cells between the two banks of every wide channel element: each
// element's bank polygon, grown by a quarter cell, claims the cells whose
// centres it holds (CHAN_INTERIOR_CELL = its left bank grid element). On the
// way the cells at the segment ends are attached to the end elements' terminus
// lists, and a levee cell inside a channel is warned about in "CHANNEL.CHK".
// At the end the bank cells themselves carry no interior mark.
void find_interior_cells(Model& m, InteriorSearch search = InteriorSearch::hashed);
// Appends `cell` to the terminus list of element e (CHAN_INTERIOR_COUNT(e) + 1),
// widening every list when e's is full.
void attach_terminus_cell(ChannelState& ch, long e, int cell);
// The terminus of each segment end: channel outflow nodes, structure nodes and
// confluence elements keep no list; the other ends keep the floodplain cells
// that are no bank of the neighbouring elements (CHAN_TERMINUS_CELL 1,
// CHAN_TERMINUS_ELEMENT 1), with their ground lowered to the channel bed.
void set_up_terminus(Model& m);

// ---- messages of the channel files

// A data error of the channel files under its own layout: the message, the
// debug record (element, code "1000", `note`) in the check mode, and
// CHAN_READ_ERROR outside it.
void channel_error(Model& m, const records::Layout& layout, std::initializer_list<records::Value> values,
                   long element, std::string_view note);
// A data error of one record of `file`, written "<file> LINE <line>: <what>",
// with the same effect.
void channel_record_error(Model& m, std::string_view file, long line, std::string_view what);
// "<what> <cell> IS OUTSIDE THE GRID (1 TO <cells>)", the text of a cell out of range.
std::string outside_grid(const Model& m, long cell, std::string_view what);

}  // namespace rivula::channel
