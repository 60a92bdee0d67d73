// The list packages: constant heads (CHD), wells (WEL), general heads (GHB)
// and drains (DRN). Each reads MXACT and its options once, then per stress
// period ITMP and ITMP cell records (ITMP < 0 reuses the last period's list).
#include "platform/groundwater_model/boundary_lists.h"

#include <algorithm>
#include <cmath>

#include "platform/groundwater_model/model_state.h"

namespace rivula::groundwater {

namespace {

// One cell record with its 0-based cell index. The values depend on the package: start and end
// head for CHD, rate for WEL, boundary head and conductance for GHB, drain elevation and
// conductance for DRN.
struct ListEntry {
    std::size_t cell = 0;
    double v1 = 0, v2 = 0;
};

// Holds the reading and budget code shared by the list packages. A derived class gives its number
// of values and labels to the constructor and overrides check, after_read, formulate, rate or
// advance where it differs. A null label means that the package books no budget term.
class ListPackage : public Package {
public:
    ListPackage(const char* type, int nvalues, bool has_cb, const char* label, const char* text)
        : type_(type), nvalues_(nvalues), has_cb_(has_cb), label_(label), text_(text) {}

    // A leading SPECIFY record is skipped and MXACT is taken from the record after it. The fixed
    // layout has MXACT in columns 1 to 10 and, for packages with a budget unit, that unit in
    // columns 11 to 20.
    void allocate_read(Model& m, InputFile& in) override {
        m.listing().line(std::string(" ") + type_ + " LIST PACKAGE INPUT READ FROM " + in.name());
        std::string rec = in.next_data("MXACT", &m.listing());
        Words first(in, rec);
        std::string w0 = first.done() ? std::string() : first.upper_word("first word");
        if (w0 == "PARAMETER") in.error(std::string("parameters of the ") + type_ + " package are not supported");
        if (w0 == "SPECIFY") rec = in.next_data("MXACT", &m.listing());
        Words w(in, rec);
        long mxact = m.free_format() ? w.integer("MXACT") : field_integer(in, rec, 1, 10, "MXACT");
        if (has_cb_) cb_unit_ = int(m.free_format() ? w.integer("cell-by-cell unit") : field_integer(in, rec, 11, 10, "cell-by-cell unit"));
        // In the fixed layout options start after the numeric fields, at column 21 with a budget
        // unit and at column 11 without one. The size test is needed because substr throws when
        // the start lies beyond the end of a short record.
        Words opts(in, m.free_format() ? w.rest() : (rec.size() > std::size_t(has_cb_ ? 20 : 10) ? rec.substr(has_cb_ ? 20 : 10) : std::string()));
        while (!opts.done()) {
            std::string o = opts.upper_word("option");
            if (o == "AUX" || o == "AUXILIARY") in.error(std::string("auxiliary variables of the ") + type_ + " package are not supported");
            if (o != "NOPRINT" && o != "CBCALLOCATE") in.error("\"" + o + "\" is not an option of the " + type_ + " package");
        }
        // Ten entries per cell are allowed, with a floor of 1000 for small grids: 50 cells give a
        // limit of 1000, and 1000 cells give 10000.
        long limit = std::max<long>(1000, long(m.cell_count()) * 10);
        if (mxact < 0 || mxact > limit)
            in.error("MXACT " + std::to_string(mxact) + " is outside 0 to " + std::to_string(limit));
        mxact_ = mxact;
        entries_.reserve(std::size_t(mxact));
    }

    void read_period(Model& m, InputFile& in, int kper) override {
        std::string rec = in.next_data("ITMP", nullptr);
        long itmp = m.free_format() ? Words(in, rec).integer("ITMP") : field_integer(in, rec, 1, 10, "ITMP");
        // Returning here leaves entries_ untouched and skips after_read, whose effect on the cells
        // was applied when the list was read.
        if (itmp < 0) {
            if (kper == 1) in.error("ITMP " + std::to_string(itmp) + " in the first stress period: there is no list to reuse");
            m.listing().line(std::string(" REUSING ") + type_ + " LIST FROM LAST STRESS PERIOD");
            return;
        }
        if (itmp > mxact_) in.error("ITMP " + std::to_string(itmp) + " is greater than MXACT " + std::to_string(mxact_));
        // The new list replaces the old one completely, so an ITMP of 0 switches the package off
        // for the period.
        entries_.clear();
        for (long e = 0; e < itmp; ++e) entries_.push_back(read_entry(m, in));
        m.listing().line(" " + std::to_string(itmp) + " " + type_ + " ENTRIES IN STRESS PERIOD " + std::to_string(kper));
        after_read(m);
    }

    // Inflow and outflow are summed per entry, while the saved array holds the net rate per cell.
    // Two wells of +5 and -3 in one cell book 5 in and 3 out, but store 2.
    void budget(Model& m) override {
        if (!label_) return;
        bool save = has_cb_ && cb_unit_ > 0 && m.icbcfl() > 0;
        std::vector<float> buf;
        if (save) buf.assign(m.cell_count(), 0.0f);
        double in = 0, out = 0;
        for (const auto& e : entries_) {
            // Inactive and constant-head cells are left out, matching the test in the formulate
            // methods, so the budget counts just the terms that entered the equations.
            if (m.ibound()[e.cell] <= 0) continue;
            double q = rate(m, e);
            (q >= 0 ? in : out) += std::abs(q);
            if (save) buf[e.cell] += float(q);
        }
        m.book(label_, in, out);
        if (save) m.save_budget_full(cb_unit_, text_, buf);
    }

protected:
    virtual void after_read(Model&) {}
    virtual double rate(Model&, const ListEntry&) const { return 0; }
    const char* type_;
    int nvalues_;
    bool has_cb_;
    const char* label_;
    const char* text_;
    int cb_unit_ = 0;
    long mxact_ = 0;
    std::vector<ListEntry> entries_;

private:
    ListEntry read_entry(Model& m, InputFile& in) {
        std::string rec = in.next(std::string(type_) + " cell record");
        bool free = m.free_format();
        Words w(in, rec);
        long lrc[3];
        const char* names[3] = {"layer", "row", "column"};
        long limits[3] = {m.nlay(), m.nrow(), m.ncol()};
        for (int i = 0; i < 3; ++i) {
            lrc[i] = free ? w.integer(names[i]) : field_integer(in, rec, 1 + 10 * i, 10, names[i]);
            if (lrc[i] < 1 || lrc[i] > limits[i])
                in.error(std::string(names[i]) + " " + std::to_string(lrc[i]) + " is outside 1 to " + std::to_string(limits[i]));
        }
        double v[2] = {0, 0};
        for (int i = 0; i < nvalues_; ++i)
            v[i] = free ? w.real("value") : field_real(in, rec, 31 + 10 * i, 10, "value");
        check(in, v);
        // Records give layer, row, column, but cell() takes column, row, layer, hence the reversed
        // indices. The limits were checked above because cell() does no checking itself.
        return ListEntry{m.cell(int(lrc[2]), int(lrc[1]), int(lrc[0])), v[0], v[1]};
    }
    virtual void check(const InputFile&, const double*) const {}
};

class ChdPackage : public ListPackage {
public:
    // The null label keeps these flows out of the list budget; flow_budget books them under
    // CONSTANT HEAD from the cell-face flows.
    ChdPackage() : ListPackage("CHD", 2, false, nullptr, nullptr) {}
    // A negative ibound marks a constant-head cell. Taking the absolute value first keeps a cell
    // that is already negative from flipping back, and inactive cells stay at 0.
    void after_read(Model& m) override {
        for (const auto& e : entries_)
            if (m.ibound()[e.cell] != 0) m.ibound()[e.cell] = -std::abs(m.ibound()[e.cell]);
    }
    void advance(Model& m) override;
};

class WelPackage : public ListPackage {
public:
    WelPackage() : ListPackage("WEL", 1, true, "WELLS", "           WELLS") {}
    // A positive rate is water entering the cell. The known inflow moves to the right-hand side of
    // the equation, which is why it is subtracted.
    void formulate(Model& m, Coefficients& c) override {
        for (const auto& e : entries_)
            if (m.ibound()[e.cell] > 0) c.rhs[e.cell] -= e.v1;
    }
    double rate(Model&, const ListEntry& e) const override { return e.v1; }
};

class GhbPackage : public ListPackage {
public:
    GhbPackage() : ListPackage("GHB", 2, true, "HEAD DEP BOUNDS", " HEAD DEP BOUNDS") {}
    void formulate(Model& m, Coefficients& c) override {
        for (const auto& e : entries_)
            if (m.ibound()[e.cell] > 0) {
                // The inflow v2 * (v1 - h) is split into a part that depends on the head, which
                // goes to hcof, and a known part, which goes to rhs. The rate method must keep the
                // same formula or the budget will not balance.
                c.hcof[e.cell] -= e.v2;
                c.rhs[e.cell] -= e.v2 * e.v1;
            }
    }
    double rate(Model& m, const ListEntry& e) const override { return e.v2 * (e.v1 - m.head()[e.cell]); }
    void check(const InputFile& in, const double* v) const override {
        if (v[1] < 0) in.error("the conductance " + std::to_string(v[1]) + " is negative");
    }
};

class DrnPackage : public ListPackage {
public:
    DrnPackage() : ListPackage("DRN", 2, true, "DRAINS", "          DRAINS") {}
    // The drain acts only while the head is above its elevation, so the test is repeated with the
    // current head on each call and a drain can switch on or off between iterations.
    void formulate(Model& m, Coefficients& c) override {
        for (const auto& e : entries_)
            if (m.ibound()[e.cell] > 0 && m.head()[e.cell] > e.v1) {
                c.hcof[e.cell] -= e.v2;
                c.rhs[e.cell] -= e.v2 * e.v1;
            }
    }
    // The result is 0 or negative, as a drain only removes water: elevation 10, conductance 2 and
    // head 13 give 2 * (10 - 13) = -6.
    double rate(Model& m, const ListEntry& e) const override {
        double h = m.head()[e.cell];
        return h > e.v1 ? e.v2 * (e.v1 - h) : 0.0;
    }
    void check(const InputFile& in, const double* v) const override {
        if (v[1] < 0) in.error("the conductance " + std::to_string(v[1]) + " is negative");
    }
};

}  // namespace

// Moves the head linearly from v1 to v2 over the period: from 10 to 20, at time 25 of 100, it is
// 12.5. A period of length 0 goes straight to the end head. If a cell is listed twice, the later
// entry wins.
void ChdPackage::advance(Model& m) {
    double perlen = m.perlen(m.kper());
    double frac = perlen > 0 ? m.pertim() / perlen : 1.0;
    for (const auto& e : entries_)
        if (m.ibound()[e.cell] < 0) m.set_head(e.cell, e.v1 + (e.v2 - e.v1) * frac);
}

std::unique_ptr<Package> make_list_package(std::string_view type) {
    if (type == "CHD") return std::make_unique<ChdPackage>();
    if (type == "WEL") return std::make_unique<WelPackage>();
    if (type == "GHB") return std::make_unique<GhbPackage>();
    if (type == "DRN") return std::make_unique<DrnPackage>();
    return nullptr;
}

}  // namespace rivula::groundwater
