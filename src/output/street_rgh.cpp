// WRTOSTRT: the revised street file "STREET.RGH" in the layout of
// "STREET.DAT", with every value as the street file gave it except the n of
// each street element, which is the largest n the run reached. It is written
// from the records the street reader kept, so it needs no second reading of
// "STREET.DAT" and has no limit on the records of a street.
#include "output/street_rgh.h"

#include "model/model.h"
#include "output/end_of_run.h"

namespace rivula::output {

namespace {

using records::Layout;
using records::Value;

constexpr int STREET_RGH_UNIT = 110;

const Layout& first_line() {
    static const Layout l("( F6.3 I5 F6.2 F7.3 F5.0 )");
    return l;
}
const Layout& name_line() {
    static const Layout l(R"(( 1X "N" 1X A15 ))");
    return l;
}
const Layout& s_line() {
    static const Layout l(R"(( 1X "S" I7 F6.2 F6.3 F10.2 ))");
    return l;
}
const Layout& w_line() {
    static const Layout l(R"(( 1X "W" I7 F5.0 ))");
    return l;
}

}  // namespace

void WRTOSTRT(Model& m) {
    const StreetState& st = m.street;
    bool opened = false;
    records::RecordFile* out = open_report_file(m, STREET_RGH_UNIT, "STREET.RGH", opened);
    if (out == nullptr) return;
    out->write(first_line(), {Value(st.STRMAN), Value(static_cast<long long>(st.STR_FIRST_ISTRFLO)), Value(st.STRFNO),
                              Value(st.STR_DEPX), Value(st.STR_WIDST)});
    for (const StreetState::StreetRecord& r : st.STREET_RECORDS) {
        switch (r.tag) {
            case 'N':
                out->write(name_line(), {Value(std::string_view(r.name))});
                break;
            case 'S': {
                const int e = st.STR_ELEMENT_OF_CELL.holds(r.cell_or_dir) ? st.STR_ELEMENT_OF_CELL(r.cell_or_dir) : 0;
                const double n = st.STR_MANNING_N_RGH.holds(e) ? st.STR_MANNING_N_RGH(e) : 0.0;
                out->write(s_line(), {Value(static_cast<long long>(r.cell_or_dir)), Value(r.curb), Value(n),
                                      Value(r.elev)});
                break;
            }
            default:
                out->write(w_line(), {Value(static_cast<long long>(r.cell_or_dir)), Value(r.curb)});
                break;
        }
    }
    out->flush();
}

}  // namespace rivula::output
