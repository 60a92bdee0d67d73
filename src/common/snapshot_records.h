// The records of the restart snapshot, as each component lists them.
//
// A component that keeps state across a continued run lists its snapshot
// records once, in file order, against a SnapshotRecords receiver: the
// snapshot writer writes what it receives and the restart reader reads each
// record back into the same items, so the two cannot drift apart. The file
// layer (framing, temporary names, the set description) is the writer's and
// the reader's, not the component's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace rivula {

// One item of a record: the model value it holds, with its stored type.
using SnapshotItem = std::variant<double*, float*, std::int32_t*, std::span<double>>;

// Bytes an item takes in a record.
std::size_t snapshot_item_bytes(const SnapshotItem& item);

// Receives the records of a snapshot file in order (the writer writes them, the
// restart reader reads them into the items). `what` says which record it is and
// `cell` the cell it belongs to (0: none), for messages. False stops the file
// (the receiver keeps the reason).
class SnapshotRecords {
public:
    virtual ~SnapshotRecords() = default;
    virtual bool record(long cell, std::string_view what, std::initializer_list<SnapshotItem> items) = 0;
};

// "<what>" or "<what> of cell <cell>".
std::string snapshot_record_name(long cell, std::string_view what);

}  // namespace rivula
