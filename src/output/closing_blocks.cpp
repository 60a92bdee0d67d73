// The closing blocks of the mass balance.
#include "output/closing_blocks.h"

#include <cmath>
#include <string>

#include "sediment/channel_sediment_reports.h"

namespace rivula::output {

namespace {

using records::Layout;

// The single quotes belong to the returned text: it is spliced into layout strings, where a quoted
// run is printed literally. Without them the 130 equals signs would stand there as layout codes.
std::string equals() { return "'" + std::string(130, '=') + "'"; }

// 1/43560 as the single-precision constant the downstream volumes are scaled by.
constexpr float ACRE_FEET_PER_CUBIC_FOOT = 1.0f / 43560.0f;

// Prints the storm drain section and leaves the net exchange in ctx.mb.MB_SD_NET, which
// totals_block reads afterwards. In English runs eleven volumes are divided in place before the
// first one is printed, so a second call would scale them twice. The continuity error is a
// percentage and stays out of that list.
void storm_drain_block(Model& m, EndOfRunContext& ctx, const ReportPair& out) {
    StormDrainState& s = m.stormdrain;  // converted to report units in place
    static const Layout heading_metric(
        "( / / " + equals() + " / 10X '*** RIVULA STORM DRAIN EXCHANGE VOLUME (CU METERS) ***' )");
    static const Layout heading_english(
        "( / / " + equals() + " / 10X '*** RIVULA STORM DRAIN EXCHANGE VOLUME (ACRE-FT) ***' )");
    out.both(ctx.metric ? heading_metric : heading_english);
    if (!ctx.metric) {
        for (double* v : {&s.SWMM_VOL_INLETS, &s.SWMM_VOL_OUTFALL_IN, &s.SWMM_VOL_OUTFALL_OUT, &s.SWMM_VOL_RETURN,
                          &s.SWMM_RPT_DIRECT_INFLOW, &s.SWMM_RPT_EXT_INFLOW, &s.SWMM_RPT_OUTFLOW, &s.SWMM_RPT_STORAGE,
                          &s.SWMM_RPT_WET_INFLOW, &s.SWMM_RPT_EXT_OUTFLOW, &s.SWMM_RPT_RETURN}) {
            *v /= CUBIC_FEET_PER_ACRE_FOOT;
        }
    }
    static const Layout hyphens("( 63X '---------' )");
    // This combined total appears only when external inflow and direct inflow are both above zero.
    // The direct inflow merely decides whether it is shown; the figure itself is VOL_INFLOW plus
    // the external inflow.
    if (s.SWMM_RPT_EXT_INFLOW > 0.0 && s.SWMM_RPT_DIRECT_INFLOW > 0.0) {
        static const Layout title("( / '    Total Inflow To System' )");
        static const Layout total("( / 'TOTAL INFLOW*' 41X F18.3 / )");
        static const Layout note("( '*includes rainfall, inflow hydrographs and SD external inflow' / / )");
        out.both(title);
        out.both(total, {D(std::fabs(m.balance.VOL_INFLOW + s.SWMM_RPT_EXT_INFLOW))});
        out.both(note);
    }
    static const Layout inflow_title("( / '    Storm Drain Inflow' )");
    static const Layout inlets("( / 'SURFACE TO STORM DRAIN SYSTEM THROUGH INLETS' 13X F15.3 )");
    static const Layout outfalls_in("( / 'SURFACE TO STORM DRAIN THROUGH OUTFALLS' 18X F15.3 )");
    static const Layout direct("( / 'DIRECT INFLOW RECEIVED AT INLETS' 25X F15.3 )");
    static const Layout inflow_total("( / 'TOTAL INFLOW (compare w/SWMM.rpt Wet Weather Inflow) ' 4X F15.3 / )");
    out.both(inflow_title);
    out.both(inlets, {D(s.SWMM_VOL_INLETS)});
    out.both(outfalls_in, {D(s.SWMM_VOL_OUTFALL_IN)});
    out.both(direct, {D(s.SWMM_RPT_DIRECT_INFLOW)});
    out.both(hyphens);
    const double inflow = s.SWMM_VOL_INLETS + s.SWMM_VOL_OUTFALL_IN + s.SWMM_RPT_DIRECT_INFLOW;
    out.both(inflow_total, {D(inflow)});

    static const Layout outflow_title("( / '    Storm Drain Outflow from Outfalls' )");
    static const Layout outfalls_out("( / 'STORM DRAIN TO SURFACE THROUGH OUTFALLS' 18X F15.3 )");
    static const Layout off_system("( / 'STORM DRAIN OUTFALL (OFF SYSTEM)' 25X F15.3 )");
    static const Layout outflow_total("( / 'TOTAL OUTFLOW (compare w/SWMM.rpt External Outflow)' 6X F15.3 / )");
    out.both(outflow_title);
    out.both(outfalls_out, {D(s.SWMM_VOL_OUTFALL_OUT)});
    double outflow = s.SWMM_VOL_OUTFALL_OUT;
    double off = 0.0;
    // At flag 0 the reported outflow becomes the total, and what did not return to the surface
    // through outfalls is the off-system share. With SWMM_RPT_OUTFLOW 12 and SWMM_VOL_OUTFALL_OUT
    // 5, off is 7 and the total 12. A reported outflow of 0 gives off 0 instead of a negative
    // share. With any other flag value the total is the surface outfall volume alone.
    if (s.SWMM_OUTFALLS_ALL_SURFACE == 0) {
        outflow = s.SWMM_RPT_OUTFLOW;
        off = outflow > 0.0 ? outflow - s.SWMM_VOL_OUTFALL_OUT : 0.0;
    }
    out.both(off_system, {D(off)});
    out.both(hyphens);
    out.both(outflow_total, {D(outflow)});

    // These copies must be taken after the conversion above; read earlier, they would still be in
    // cubic feet in an English run.
    const double ret = s.SWMM_RPT_RETURN;
    const double storage = s.SWMM_RPT_STORAGE;
    static const Layout return_title("( / '    Storm Drain Return Flow to Surface' )");
    static const Layout return_line("( / 'STORM DRAIN RETURN FLOW TO SURFACE THROUGH INLETS' 8X F15.3 )");
    static const Layout return_total("( / 'TOTAL STORM DRAIN RETURN FLOW + OUTFLOW' 18X F15.3 / )");
    out.both(return_title);
    out.both(return_line, {D(ret)});
    out.both(hyphens);
    out.both(return_total, {D(outflow + ret)});

    static const Layout storage_line("( / 'STORM DRAIN SYSTEM STORAGE (FROM swmm.rpt)' 15X F15.3 )");
    static const Layout storage_total("( / 'STORM DRAIN RETURN FLOW + OUTFLOW + STORAGE' 14X F15.3 / / )");
    static const Layout balance("( / 'STORM DRAIN MASS BALANCE (INFLOW - OUTFLOW + STORAGE)' 4X F15.3 / / )");
    out.both(storage_line, {D(storage)});
    out.both(hyphens);
    out.both(storage_total, {D(outflow + ret + storage)});
    // Inflow less everything that left or stayed: inflow 100, outflow 60, return 10 and storage 28
    // leave 2. A positive result means more went in than is accounted for.
    out.both(balance, {D(inflow - outflow - ret - storage)});

    static const Layout extracted_title("( / '    Extracted from Storm Drain File (swmm.rpt)' )");
    static const Layout wet("( / 'WET WEATHER INFLOW' 39X F15.3 )");
    static const Layout ext_in("( / 'EXTERNAL INFLOW ' 41X F15.3 )");
    static const Layout ext_out("( / 'EXTERNAL OUTFLOW' 41X F15.3 )");
    static const Layout ret_line("( / 'Return Flow to Surface' 35X F15.3 )");
    static const Layout storage_nodes("( / 'Total Storm Drain Storage (nodes+links)' 18X F15.3 )");
    static const Layout continuity("( / 'Continuity Error (%)' 37X F15.3 )");
    out.both(extracted_title);
    out.both(wet, {D(s.SWMM_RPT_WET_INFLOW)});
    out.both(ext_in, {D(s.SWMM_RPT_EXT_INFLOW)});
    out.both(ext_out, {D(s.SWMM_RPT_EXT_OUTFLOW)});
    out.both(ret_line, {D(ret)});
    out.both(storage_nodes, {D(storage)});
    out.both(continuity, {D(s.SWMM_RPT_CONTINUITY_ERROR)});

    // Net exchange seen from the surface, in report units by now. It takes SWMM_VOL_RETURN, not
    // the SWMM_RPT_RETURN printed above. The absolute value drops the direction, so a net gain of
    // the surface is positive too.
    ctx.mb.MB_SD_NET = std::fabs(s.SWMM_VOL_INLETS + s.SWMM_VOL_OUTFALL_IN - s.SWMM_VOL_OUTFALL_OUT - s.SWMM_VOL_RETURN);
}

// The four exchange totals are converted in place even when the channel lines are left out, so the
// state ends up in one unit. As with the storm drain block, a second call would convert them
// again.
void groundwater_block(Model& m, EndOfRunContext& ctx, const ReportPair& out) {
    GroundwaterState& g = m.groundwater;  // converted to report units in place
    static const Layout heading_english(
        "( / / " + equals() + " / 20X '*** RIVULA MODFLOW EXCHANGE VOLUME (ACRE-FT) ***' )");
    static const Layout heading_metric(
        "( / / " + equals() + " / 10X '*** RIVULA MODFLOW EXCHANGE VOLUME (CU METERS) ***' )");
    if (!ctx.metric) {
        for (double* v : {&g.MODFLOW_FP_INFIL_TOTAL, &g.MODFLOW_CH_INFIL_TOTAL, &g.MODFLOW_FP_RETURN_TOTAL,
                          &g.MODFLOW_CH_RETURN_TOTAL}) {
            *v /= CUBIC_FEET_PER_ACRE_FOOT;
        }
    }
    out.both(ctx.metric ? heading_metric : heading_english);
    static const Layout fp_in("( / 'TOTAL INFLOW FROM FP TO MODFLOW' 23X F18.3 / )");
    static const Layout ch_in("( / 'TOTAL INFLOW FROM CH TO MODFLOW' 23X F18.3 / )");
    static const Layout fp_ret("( / 'MODFLOW RETURN FLOW TO FP' 29X F18.3 / )");
    static const Layout ch_ret("( / 'MODFLOW RETURN FLOW TO CH' 29X F18.3 / )");
    const bool channels = m.control.ICHANNEL == 1;
    out.both(fp_in, {D(g.MODFLOW_FP_INFIL_TOTAL)});
    if (channels) out.both(ch_in, {D(g.MODFLOW_CH_INFIL_TOTAL)});
    out.both(fp_ret, {D(g.MODFLOW_FP_RETURN_TOTAL)});
    if (channels) out.both(ch_ret, {D(g.MODFLOW_CH_RETURN_TOTAL)});
}

// Stores the combined volumes in the balance state as well as printing them. VOL_OUTFLOW_STORAGE
// is also set in mud runs, although only the mud figures are printed then.
void totals_block(Model& m, EndOfRunContext& ctx, const ReportPair& out) {
    BalanceState& b = m.balance;
    const MassBalanceSums& mb = ctx.mb;
    static const Layout heading("( / / " + equals() + " / 33X '*** TOTALS ***' )");
    static const Layout outflow0("( / / / 'TOTAL OUTFLOW FROM GRID SYSTEM' 27X F15.3 )");
    static const Layout outflow1("( / / / 'TOTAL OUTFLOW FROM GRID SYSTEM' 45X F15.3 )");
    static const Layout storage0("( / / 'TOTAL VOLUME OF OUTFLOW AND STORAGE' 22X F15.3 )");
    static const Layout storage1("( / / 'TOTAL VOLUME OF OUTFLOW AND STORAGE' 40X F15.3 )");
    out.both(heading);
    b.VOL_OUTFLOW_STORAGE = mb.MB_SURFACE_OUT_STORAGE;
    // The storm drain net is added only while the surface figure does not exceed the inflow. With
    // inflow 100, surface 95 and net 4 the total is 99; with surface 102 it stays 102.
    if (m.control.SWMM_SWITCH == 1 && b.VOL_INFLOW >= mb.MB_SURFACE_OUT_STORAGE) b.VOL_OUTFLOW_STORAGE += mb.MB_SD_NET;
    if (m.control.MUD == 1) {
        out.both(outflow1, {D(m.report.VOL_TOTAL_OUTFLOW_MUD)});
        b.VOL_OUTFLOW_STORAGE_MUD = mb.MB_CHAN_OUT_STORAGE_MUD + b.VOL_FP_OUTFLOW_STORAGE_MUD;
        out.both(storage1, {D(b.VOL_OUTFLOW_STORAGE_MUD)});
    } else {
        out.both(outflow0, {D(m.report.VOL_TOTAL_OUTFLOW)});
        out.both(storage0, {D(b.VOL_OUTFLOW_STORAGE)});
    }
}

// Areas are printed as stored: ctx.metric only picks the layout with its unit text, so the driver
// values must already be in acres or square meters.
void areas_block(Model& m, const EndOfRunContext& ctx, const ReportPair& out) {
    const DriverState& d = m.driver;
    static const Layout heading(
        "( / / 2X 'SURFACE AREA OF INUNDATION REGARDLESS OF THE TIME OF OCCURRENCE: ' / "
        "2X '(FOR FLOW DEPTHS GREATER THAN THE \"TOL\" VALUE TYPICALLY 0.1 FT OR 0.03 M)' )");
    static const Layout e_inundated("( / 'THE MAXIMUM INUNDATED AREA IS:' 18X F20.3 ' ACRES' )");
    static const Layout e_deep("( / 'THE MAXIMUM INUNDATED AREA (DEPTH > 0.5 FT) IS:' 1X F20.3 ' ACRES' )");
    static const Layout e_fp("( / 'THE MAXIMUM WETTED FLOODPLAIN AREA IS:  ' 8X F20.3 ' ACRES' )");
    static const Layout e_ch("( / 'THE MAXIMUM WETTED CHANNEL AREA IS:' 13X F20.3 ' ACRES' )");
    static const Layout m_inundated("( / 'THE MAXIMUM INUNDATED AREA IS:' 18X F20.3 ' SQ. METERS' )");
    static const Layout m_deep("( / 'THE MAXIMUM INUNDATED AREA (DEPTH > 0.15 M) IS:' 10X F20.3 ' SQ. METERS' )");
    static const Layout m_fp("( / 'THE MAXIMUM WETTED FLOODPLAIN AREA IS:  ' 17X F20.3 ' SQ. METERS' )");
    static const Layout m_ch("( / 'THE MAXIMUM WETTED CHANNEL AREA IS:' 13X F20.3 ' SQ. METERS' )");
    out.both(heading);
    out.both(ctx.metric ? m_inundated : e_inundated, {D(d.MAX_INUNDATED_AREA)});
    out.both(ctx.metric ? m_deep : e_deep, {D(d.MAX_INUNDATED_AREA_DEEP)});
    if (ctx.CHAN_ELEMENT_COUNT >= 1) {
        out.both(ctx.metric ? m_fp : e_fp, {D(d.FP_WETTED_AREA)});
        out.both(ctx.metric ? m_ch : e_ch, {D(d.CHAN_WETTED_AREA)});
    }
}

// Works in bulk volumes, solids multiplied by P to include the pores of the bed. Inflow, outflow
// and MB_SED_CHAN are scaled here, while MB_SED_STORED and MB_SED_FP are used as they come, so
// those two must arrive porosity adjusted for the terms to add up.
void sediment_block(Model& m, EndOfRunContext& ctx, const ReportPair& out) {
    const SedimentState& s = m.sediment;
    const MassBalanceSums& mb = ctx.mb;
    // A porosity of 1 or more leaves no solid bed; the volumes are then taken as they are.
    const double P = s.SED_POROSITY < 1.0 ? 1.0 / (1.0 - s.SED_POROSITY) : 1.0;
    const double I_in = s.SED_INFLOW_VOLUME * P;
    const double Q = s.SED_OUTFLOW_VOLUME * P;
    const double T = mb.MB_SED_STORED + Q;
    const std::string_view units = ctx.metric ? " CU. M." : " CU. FT.";
    static const Layout inflow(
        "( / 'TOTAL SEDIMENT INFLOW (POROSITY ADJUSTED): ' 21X F16.3 A / "
        "'SEDIMENT STORED IN THE SYSTEM PLUS OUTFLOW (POROSITY ADJUSTED): ' F16.3 A )");
    static const Layout floodplain(
        "( / 'SEDIMENT VOLUME REMAINING ON THE FLOODPLAIN (POROSITY ADJUSTED): ' 18X F16.3 A "
        "' (NEGATIVE INDICATES NET SCOUR)' )");
    static const Layout channel(
        "( / 'SEDIMENT VOLUME REMAINING IN THE CHANNEL (POROSITY ADJUSTED): ' 21X F16.3 A "
        "' (NEGATIVE INDICATES NET SCOUR)' )");
    static const Layout error_inflow(
        "( / 'SEDIMENT TRANSPORT VOLUME CONSERVATION ERROR (INCLUDES OUTFLOW): ' 18X F16.3 A 2X F10.6 2X "
        "'PERCENT OF INFLOW' )");
    static const Layout error_bed(
        "( / 'SEDIMENT TRANSPORT VOLUME CONSERVATION ERROR (INCLUDES OUTFLOW): ' 18X F16.3 A 2X F10.6 2X "
        "'PERCENT OF BED VOLUME' )");
    const bool channels = m.control.ICHANNEL == 1;
    if (I_in > static_cast<double>(THRESHOLD_0_0001)) out.both(inflow, {D(I_in), S(units), D(T), S(units)});
    out.both(floodplain, {D(mb.MB_SED_FP), S(units)});
    if (channels) out.both(channel, {D(mb.MB_SED_CHAN * P), S(units)});
    if (I_in > static_cast<double>(THRESHOLD_0_01)) {
        // With inflow, the error is the part of it not found again: inflow 200, stored 150 and
        // outflow 48 leave 2, or 1 percent. The threshold also keeps the division below away from
        // zero.
        const double E = I_in - mb.MB_SED_STORED - Q;
        out.both(error_inflow, {D(E), S(units), D(100.0 * E / I_in)});
    } else {
        float B = s.SED_FP_BED_VOLUME;
        if (channels) B += s.SED_CHAN_BED_VOLUME;
        // Without inflow, outflow can only come from scour, so the stored change and the outflow
        // should cancel: -50 and 50.5 leave 0.5. Against a bed volume of 1000 that is 0.05
        // percent. A bed volume not above the threshold prints 0 percent instead of being divided
        // by.
        const double E = mb.MB_SED_STORED + Q;
        const double percent = B > THRESHOLD_0_01 ? 100.0 * E / static_cast<double>(B) : 0.0;
        out.both(error_bed, {D(E), S(units), D(percent)});
    }
    // A null ctx.parts skips only this report; the channel size report below does not depend on
    // it.
    if (s.SED_SIZE_FRACTION_SWITCH == 1 && ctx.parts != nullptr) ctx.parts->sediment_size_reports(m);
    // The channel half of the size reports follows the floodplain half.
    if (s.SED_SIZE_FRACTION_SWITCH == 1 && channels) sediment::channel_size_report(m);
}

// Lists each downstream system that has at least one outflow node and rescales only those systems'
// volumes in place. The sediment volume is converted too, even when the run prints water alone.
void downstream_block(Model& m, const EndOfRunContext& ctx, const ReportPair& out) {
    OutflowState& o = m.outflow;
    bool any = false;
    // The scan comes first so that a model without downstream nodes gets no heading. Systems are
    // numbered from 1, so index 0 is passed over.
    for (int n = 1; n <= DOWNSTREAM_GRID_SYSTEMS; ++n) any = any || o.OUTFLOW_DS_NODE_COUNT[n] >= 1;
    if (!any) return;
    static const Layout heading_english(
        "( / " + equals() +
        " / 9X '*** OUTFLOW TO DOWNSTREAM GRID SYSTEMS INCLUDED IN FLOODPLAIN OUTFLOW HYDROGRAPH VOLUME ABOVE "
        "(ACRE-FT) ***' )");
    static const Layout heading_metric(
        "( / " + equals() +
        " / 12X '*** OUTFLOW TO DOWNSTREAM GRID SYSTEMS INCLUDED IN FLOODPLAIN OUTFLOW HYDROGRAPH VOLUME ABOVE "
        "(CU-METERS) ***' )");
    static const Layout water_first("( / / 'OUTFLOW VOLUME TO DOWNSTREAM GRID SYSTEM No. ' A 11X F15.3 )");
    static const Layout water_other("( / / 'OUTFLOW VOLUME TO DOWNSTREAM GRID SYSTEM No. ' A 25X F15.3 )");
    static const Layout with_sediment(
        "( / / 'OUTFLOW VOLUME (FLOW AND SEDIMENT) TO DOWNSTREAM GRID SYSTEM No. ' A 4X F15.3 3X F15.3 )");
    out.summary_only(ctx.metric ? heading_metric : heading_english);
    // Indexed by the system number itself, so DOWNSTREAM_GRID_SYSTEMS may not exceed 9 without a
    // longer table.
    static const char* const digits[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
    for (int n = 1; n <= DOWNSTREAM_GRID_SYSTEMS; ++n) {
        if (o.OUTFLOW_DS_NODE_COUNT[n] < 1) continue;
        double& V = o.OUTFLOW_DS_VOLUME[n];
        double& S_ = o.OUTFLOW_DS_SED_VOLUME[n];
        if (!ctx.metric) {
            V *= static_cast<double>(ACRE_FEET_PER_CUBIC_FOOT);
            S_ *= static_cast<double>(ACRE_FEET_PER_CUBIC_FOOT);
        }
        if (m.control.MUD == 0 && m.control.ISED == 0) {
            out.summary_only(n == 1 ? water_first : water_other, {S(digits[n]), D(V)});
        } else {
            out.summary_only(with_sediment, {S(digits[n]), D(V), D(S_)});
        }
    }
}

}  // namespace

// Runs the blocks in print order. storm_drain_block has to precede totals_block, which adds the
// MB_SD_NET it computes. Call this once per run, with the sums in ctx already filled, because
// several blocks rescale model totals in place.
void closing_blocks(Model& m, EndOfRunContext& ctx) {
    const ControlState& c = m.control;
    const ReportPair out = ReportPair::of(m);
    if (c.SWMM_SWITCH == 1) storm_drain_block(m, ctx, out);
    // Value 2 marks a groundwater model that finished early; the volumes exchanged until then are
    // still reported.
    if (c.IMODFLOW == 1 || c.IMODFLOW == 2) groundwater_block(m, ctx, out);
    totals_block(m, ctx, out);
    if (c.EVAP_SWITCH == 1) {
        // The depth is held in feet or meters: 0.5 ft prints as 6.000 inches, 0.05 m as 50.000 MM.
        // EVAP_TOTAL keeps the converted value afterwards.
        const float factor = ctx.metric ? 1000.0f : 12.0f;
        m.evap.EVAP_TOTAL *= factor;
        static const Layout english("( / / 'TOTAL EVAPORATION:' 45X F8.3 ' INCHES' )");
        static const Layout metric("( / / 'TOTAL EVAPORATION:' 45X F8.3 ' MM' )");
        out.both(ctx.metric ? metric : english, {F(m.evap.EVAP_TOTAL)});
    }
    areas_block(m, ctx, out);
    if (c.ISED == 1) sediment_block(m, ctx, out);
    downstream_block(m, ctx, out);
    static const Layout closing("( / " + equals() + " / )");
    out.both(closing);
}

}  // namespace rivula::output
