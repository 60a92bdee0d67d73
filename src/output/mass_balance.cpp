// The mass balance of "BASE.OUT" and "SUMMARY.OUT".
#include "output/mass_balance.h"

#include <algorithm>
#include <string>

namespace rivula::output {

namespace {

using records::Layout;

// The quotes are part of the string because it is pasted into a layout text, where a literal must
// stand between single quotes; the whole is 132 characters long. It is built on the first call and
// shared afterwards.
const std::string& equals_line() {
    static const std::string s = "'" + std::string(130, '=') + "'";
    return s;
}

// A layout whose text holds "{=}" where the line of 130 equals signs stands.
Layout with_equals(std::string text) {
    // Each search starts again at the front of the text. This ends because the replacement holds
    // only quotes and equals signs, so it can never bring in a new "{=}".
    for (auto at = text.find("{=}"); at != std::string::npos; at = text.find("{=}")) {
        text.replace(at, 3, equals_line());
    }
    return Layout(text);
}

// The shared totals in report units: English volumes to acre-feet, in place.
void convert_totals(Model& m, EndOfRunContext& ctx) {
    // The divisions change the shared state, so a second call in the same run would divide the
    // totals again; mass_balance_floodplain calls this once, before it prints the first volume.
    // RAIN_VOLUME, MB_FP_STORAGE and the street volumes are not touched here, yet later steps
    // print them as they stand, so they must arrive in report units.
    const ControlState& c = m.control;
    BalanceState& b = m.balance;
    MassBalanceSums& mb = ctx.mb;
    const bool english = !ctx.metric;
    const double af = CUBIC_FEET_PER_ACRE_FOOT;
    if (english) {
        m.driver.STARTING_WS_VOLUME /= af;
        if (c.IMODFLOW == 1) m.input.MODFLOW_RETURN_VOLUME /= af;
        if (c.SWMM_SWITCH == 1) m.stormdrain.SWMM_RETURN_SURFACE_VOLUME /= af;
        if (c.MUD == 1) {
            const double chan_bulked = m.channel.CHAN_INFLOW_VOL_BULKED;
            m.channel.CHAN_INFLOW_VOL_BULKED /= af;
            b.OUTFLOW_FP_VOL_BULKED /= af;
            b.OUTFLOW_CH_VOL_BULKED /= af;
            b.VOL_CHAN_TOTAL_MUD /= af;
            m.inflow.INFLOW_VOL_BULKED = m.inflow.INFLOW_VOL_BULKED / af + chan_bulked / af;
        }
        m.driver.OUTFLOW_FP_VOL /= af;
        b.OUTFLOW_CH_VOL /= af;
        b.VOL_CHAN_TOTAL /= af;
        if (c.EVAP_SWITCH == 1) {
            m.evap.EVAP_FP_VOLUME /= af;
            if (ctx.CHAN_ELEMENT_COUNT >= 1) m.channel.CHAN_EVAP_VOLUME /= af;
        }
    }
    // The loss volume: infiltration (with the multiple channels) and interception.
    double losses = 0.0;
    if (c.INFIL == 1) {
        // Only the local sum is converted here; MB_INFIL_VOLUME itself keeps its model units,
        // unlike the totals divided in place above.
        losses = english ? mb.MB_INFIL_VOLUME / af : mb.MB_INFIL_VOLUME;
        if (c.MULTCHN_SWITCH == 1) {
            // The quotient is stored back in single precision, and the next line adds that rounded
            // value, so the losses agree with the stored total.
            if (english) b.VOL_MULTCHN_INFIL = static_cast<float>(b.VOL_MULTCHN_INFIL / af);
            losses += static_cast<double>(b.VOL_MULTCHN_INFIL);
        }
        // The channel infiltration stays out of the losses: mass_balance_channels prints it and
        // adds it to its own sum. It is converted under the same switches that make that block use
        // it.
        if (english && ctx.CHAN_ELEMENT_COUNT >= 1 && m.infil.CHAN_INFIL_SWITCH > 0) mb.MB_CHAN_INFIL /= af;
    }
    // Interception counts only in a run with rain and only when it is above zero. With neither
    // infiltration nor interception the losses stay 0.
    if (c.IRAIN == 1 && mb.MB_INTERCEPT_VOLUME > 0.0) {
        if (english) mb.MB_INTERCEPT_VOLUME /= af;
        losses += mb.MB_INTERCEPT_VOLUME;
    }
    // The sum is in report units from here on. The loss lines print it, and the closing floodplain
    // sum adds it without another conversion.
    mb.MB_LOSSES = losses;
}

// Gridded rainfall gives two lines, the largest value and the average, to the summary alone;
// otherwise the single cumulative depth goes to both reports. The depths are printed as they
// stand, so they must already be in inches or millimetres.
void rainfall_depth(Model& m, const EndOfRunContext& ctx, const ReportPair& out) {
    static const Layout e_total("( / 'TOTAL GRID ELEMENT RAINFALL FOR THE ENTIRE STORM:' 3X F7.4 ' INCHES' )");
    static const Layout e_average("( / 'AVERAGE GRID ELEMENT RAINFALL FOR THE ENTIRE STORM:' 3X F7.4 ' INCHES' )");
    static const Layout e_point("( / 'TOTAL POINT RAINFALL:' 40X F7.4 ' INCHES' )");
    static const Layout m_total(
        "( / 'INDIVIDUAL GRID ELEMENT MAXIMUM TOTAL RAINFALL FOR THE ENTIRE STORM:' 3X F10.4 ' MM' )");
    static const Layout m_average("( / 'AVERAGE GRID ELEMENT RAINFALL FOR THE ENTIRE STORM:' 20X F10.4 ' MM' )");
    static const Layout m_point("( / 'TOTAL POINT RAINFALL:' 43X F12.4 ' MM' )");
    const RainState& r = m.rain;
    if (r.RAINCELL_SWITCH == 1) {
        const double average = average_element_rainfall(r.RAINCELL_TOTAL);
        out.summary_only(ctx.metric ? m_total : e_total, {F(r.RAINCELL_MAX)});
        out.summary_only(ctx.metric ? m_average : e_average, {D(average)});
    } else {
        out.both(ctx.metric ? m_point : e_point, {D(r.RAIN_CUMULATIVE)});
    }
}

// INFIL only picks the wording: 1 names infiltration and interception together, any other value
// interception alone. MB_LOSS_DEPTH is printed unconverted. The caller asks for this line only
// with rain, so a run with infiltration but no rain has a loss volume line and no loss depth line.
void loss_depth(const EndOfRunContext& ctx, int INFIL, const ReportPair& out) {
    static const Layout m_infil("( / 'OVERLAND INFILTRATED AND INTERCEPTED WATER' 17X F10.2 ' MM' / )");
    static const Layout m_intercept("( / / 'RAINFALL INTERCEPTION' 54X F10.2 ' MM' )");
    static const Layout e_infil("( / / 'OVERLAND INFILTRATED AND INTERCEPTED WATER' 19X F6.3 ' INCHES' )");
    static const Layout e_intercept("( / / 'RAINFALL INTERCEPTION' 40X F6.3 ' INCHES' )");
    const Layout& l = ctx.metric ? (INFIL == 1 ? m_infil : m_intercept) : (INFIL == 1 ? e_infil : e_intercept);
    out.both(l, {D(ctx.mb.MB_LOSS_DEPTH)});
}

// Besides printing its line, this fills MB_DEBRIS_VOLUME and, with mud, MB_DEBRIS_WATER. The
// floodplain storage step adds both, so this has to run before it.
void debris_basin(Model& m, EndOfRunContext& ctx, const ReportPair& out) {
    static const Layout english("( / 'THE VOLUME OF WATER/MUD IN THE DEBRIS BASIN IS: ' 15X F8.3 ' ACRE-FT.' )");
    static const Layout metric("( / 'THE VOLUME OF WATER/MUD IN THE DEBRIS BASIN IS: ' 15X F11.3 ' CU METERS' )");
    // The basin keeps its volumes (a snapshot or a later report reads them); the
    // report works with copies in its units.
    const SedimentState& t = m.sediment;
    const bool english_units = !ctx.metric;
    if (m.control.MUD == 1) {
        // The water is the basin volume less its sediment, rounded to single precision before the
        // conversion. For 87,120 cubic feet with 21,780 of sediment the water is 65,340 cubic
        // feet, which is 1.5 acre-feet, while the whole basin counts as 2.0.
        const float water = static_cast<float>(t.DEBRIS_BASIN_VOLUME - t.DEBRIS_BASIN_SED_VOLUME);
        ctx.mb.MB_DEBRIS_WATER = english_units ? static_cast<double>(water) / CUBIC_FEET_PER_ACRE_FOOT
                                               : static_cast<double>(water);
    }
    // English projects round the converted volume to single precision; metric projects keep the
    // full double value.
    ctx.mb.MB_DEBRIS_VOLUME =
        english_units ? static_cast<double>(static_cast<float>(t.DEBRIS_BASIN_VOLUME / CUBIC_FEET_PER_ACRE_FOOT))
                      : t.DEBRIS_BASIN_VOLUME;
    out.both(english_units ? english : metric, {D(ctx.mb.MB_DEBRIS_VOLUME)});
}

// The loss lines of the floodplain block, in their order for the switches.
void losses(Model& m, const EndOfRunContext& ctx, const ReportPair& out) {
    const ControlState& c = m.control;
    const bool mud = c.MUD == 1;
    // In each pair the second layout moves the figure 18 columns right, the 3 blanks and 15
    // digits' width of one more column. Label and blanks take 57 columns here, so the water figure
    // fills 58 to 72 and the bulked figure 76 to 90. A changed label needs its blanks changed with
    // it.
    static const Layout infil0("( / / 'WATER LOST TO INFILTRATION' 31X F15.3 )");
    static const Layout infil1("( / / 'WATER LOST TO INFILTRATION' 49X F15.3 )");
    static const Layout evap0("( / 'WATER LOST TO EVAPORATION' 32X F15.3 )");
    static const Layout evap1("( / / 'WATER LOST TO EVAPORATION' 50X F15.3 )");
    static const Layout intercept0("( / / 'WATER LOST TO INTERCEPTION' 31X F15.3 )");
    static const Layout intercept1("( / / 'WATER LOST TO INTERCEPTION' 31X F15.3 3X F15.3 )");
    static const Layout both0("( / / 'WATER LOST TO INFILTRATION & INTERCEPTION' 16X F15.3 )");
    static const Layout both1("( / / 'WATER LOST TO INFILTRATION & INTERCEPTION' 34X F15.3 )");
    const double loss = ctx.mb.MB_LOSSES;
    const bool evap = c.EVAP_SWITCH == 1;
    // Evaporation has its own line because MB_LOSSES does not include it. The branches below call
    // this at different places, so the position of the line depends on the switches.
    auto evaporation = [&] {
        if (evap) out.both(mud ? evap1 : evap0, {D(m.evap.EVAP_FP_VOLUME)});
    };
    // Without rain the infiltration line comes before evaporation; with rain evaporation comes
    // first and the combined line after it. MB_LOSSES is one sum, so the combined line cannot show
    // the two parts apart. A pair of switch values that matches no branch prints nothing, not even
    // evaporation.
    if (c.INFIL == 1 && c.IRAIN == 0) {
        out.both(mud ? infil1 : infil0, {D(loss)});
        evaporation();
    } else if (c.INFIL == 1 && c.IRAIN == 1) {
        evaporation();
        out.both(mud ? both1 : both0, {D(loss)});
    } else if (c.INFIL == 0) {
        evaporation();
        if (c.IRAIN == 1) {
            if (mud) {
                // Intercepted rain is water without sediment, so the same figure stands in the
                // water and the bulked column.
                out.both(intercept1, {D(loss), D(loss)});
            } else {
                out.both(intercept0, {D(loss)});
            }
        }
    }
}

}  // namespace

double average_element_rainfall(const Table<double>& RAINCELL_TOTAL) {
    double sum = 0.0;
    long count = 0;
    for (const double v : RAINCELL_TOTAL) {
        // Dry elements are left out of both the sum and the count, so totals of 0, 2 and 4 give 6
        // / 2 = 3, not 2. The result is the mean over the wetted elements, not over the grid.
        if (v > 0.0) {
            sum += v;
            ++count;
        }
    }
    if (count == 0) return 0.0;
    // The count passes through single precision, which is exact up to 16,777,216 elements; a
    // larger count may be rounded.
    return sum / static_cast<double>(static_cast<float>(count));
}

// This has to come first of the four balance functions. It converts the totals, clears the channel
// sums and starts the total outflow, all of which the channel block and the surface total build
// on. Inside, the order of the steps matters too, since the later ones print and add values that
// the earlier ones changed in place.
void mass_balance_floodplain(Model& m, EndOfRunContext& ctx) {
    const ControlState& c = m.control;
    BalanceState& b = m.balance;
    DriverState& d = m.driver;
    MassBalanceSums& mb = ctx.mb;
    const ReportPair out = ReportPair::of(m);
    const bool mud = c.MUD == 1;
    const bool english = !ctx.metric;

    // 1. Heading.
    static const Layout heading_english = with_equals(
        "( {=} / 21X 'MASS BALANCE   INFLOW - OUTFLOW VOLUME' / {=} / 27X '*** INFLOW (ACRE-FEET) ***' )");
    static const Layout heading_metric = with_equals(
        "( {=} / 21X 'MASS BALANCE   INFLOW - OUTFLOW VOLUME' / {=} / 27X '*** INFLOW (CU METERS) ***' )");
    out.both(english ? heading_english : heading_metric);
    // 2. Report units.
    convert_totals(m, ctx);
    // 3. Rainfall depth.
    if (c.IRAIN == 1) rainfall_depth(m, ctx, out);
    // 4. Column heading.
    static const Layout columns0("( / / 66X 'WATER' )");
    static const Layout columns1("( / / 67X 'WATER' 6X 'BULKED W/SEDIMENT' )");
    out.both(mud ? columns1 : columns0);
    // 5. Rainfall volume.
    if (c.IRAIN == 1) {
        static const Layout rain0("( / 'RAINFALL VOLUME' 42X F15.3 )");
        static const Layout rain1("( / 'RAINFALL VOLUME' 42X F15.3 3X F15.3 )");
        if (mud) {
            out.both(rain1, {D(d.RAIN_VOLUME), D(d.RAIN_VOLUME)});
        } else {
            out.both(rain0, {D(d.RAIN_VOLUME)});
        }
        // STARTING_WS_VOLUME has already been converted at this point. The returns are still
        // inside it and are taken out of both values in the next step.
        b.VOL_INFLOW = d.RAIN_VOLUME + d.STARTING_WS_VOLUME;
    }
    // 6. Storm-drain and groundwater returns leave the inflow.
    if (c.SWMM_SWITCH == 1) {
        // The return is taken from the hydrograph figure and from the total alike, so the printed
        // lines still add up. With rain 10, a starting figure of 50 and a return of 5, the total
        // goes from 60 to 55 and the hydrograph from 50 to 45, and 45 + 10 is again 55.
        d.STARTING_WS_VOLUME -= m.stormdrain.SWMM_RETURN_SURFACE_VOLUME;
        b.VOL_INFLOW -= m.stormdrain.SWMM_RETURN_SURFACE_VOLUME;
    }
    if (c.IMODFLOW == 1) {
        d.STARTING_WS_VOLUME -= m.input.MODFLOW_RETURN_VOLUME;
        b.VOL_INFLOW -= m.input.MODFLOW_RETURN_VOLUME;
    }
    // 7. Inflow hydrographs.
    {
        static const Layout surface0("( / 'SURFACE WATER INFLOW HYDROGRAPH' 26X F15.3 / 63X '---------' )");
        static const Layout surface1(
            "( / 'SURFACE WATER INFLOW HYDROGRAPH' 26X F15.3 3X F15.3 / 63X '---------' 9X '---------' )");
        static const Layout starting0("( / 'INFLOW HYDROGRAPH + STARTING WS VOLUME' 19X F15.3 / 63X '---------' )");
        static const Layout starting1(
            "( / 'INFLOW HYDROGRAPH + STARTING WS VOLUME' 19X F15.3 3X F15.3 / 63X '---------' 10X '---------' )");
        // The switch changes only the label and the underline; the figures printed are the same in
        // both cases.
        const bool starting = m.reservoir.STARTING_WS == 1;
        if (mud) {
            out.both(starting ? starting1 : surface1, {D(d.STARTING_WS_VOLUME), D(m.inflow.INFLOW_VOL_BULKED)});
        } else {
            out.both(starting ? starting0 : surface0, {D(d.STARTING_WS_VOLUME)});
        }
    }
    // 8. Total inflow.
    if (c.IRAIN == 1) {
        // Without rain the hydrograph line above already is the total, so no sum line follows it.
        static const Layout total0("( 'INFLOW HYDROGRAPHS + RAINFALL' 28X F15.3 )");
        static const Layout total1("( 'INFLOW HYDROGRAPHS + RAINFALL' 28X F15.3 3X F15.3 )");
        if (mud) {
            b.VOL_INFLOW_MUD = m.inflow.INFLOW_VOL_BULKED + d.RAIN_VOLUME;
            out.both(total1, {D(b.VOL_INFLOW), D(b.VOL_INFLOW_MUD)});
        } else {
            out.both(total0, {D(b.VOL_INFLOW)});
        }
    }
    // 9. Groundwater return.
    if (c.IMODFLOW == 1) {
        static const Layout gw("( / 'MODFLOW RETURN FLOW TO SURFACE' 21X F20.3 / 63X '---------' )");
        // This volume was taken out of the hydrograph figure in step 6, so it is shown here on a
        // line of its own.
        out.summary_only(gw, {D(m.input.MODFLOW_RETURN_VOLUME)});
    }
    // 10. Outflow heading.
    static const Layout outflow_english = with_equals("( / {=} / 27X '*** SURFACE OUTFLOW (ACRE-FT) ***' )");
    static const Layout outflow_metric = with_equals("( / {=} / 27X '*** SURFACE OUTFLOW (CU METERS) ***' )");
    out.both(english ? outflow_english : outflow_metric);
    // 11. The areas of the closing blocks in acres.
    if (english) {
        // An acre-foot is one acre covered one foot deep, so the same divisor turns square feet
        // into acres. The areas are changed in place, and a second pass would shrink them again.
        d.MAX_INUNDATED_AREA /= CUBIC_FEET_PER_ACRE_FOOT;
        d.MAX_INUNDATED_AREA_DEEP /= CUBIC_FEET_PER_ACRE_FOOT;
        if (ctx.CHAN_ELEMENT_COUNT >= 1) {
            d.FP_WETTED_AREA /= CUBIC_FEET_PER_ACRE_FOOT;
            d.CHAN_WETTED_AREA /= CUBIC_FEET_PER_ACRE_FOOT;
        }
    }
    // The sums of the closing lines start from zero. For the channel sums this matters most in a
    // project without channels: mass_balance_channels then returns at once, and the surface total
    // still adds MB_CHAN_OUT_STORAGE.
    mb.MB_FP_OUT_STORAGE = 0.0;
    mb.MB_CHAN_OUT_STORAGE = 0.0;
    mb.MB_CHAN_OUT_STORAGE_MUD = 0.0;
    b.VOL_FP_OUTFLOW_STORAGE_MUD = 0.0;
    b.VOL_OUTFLOW_STORAGE = 0.0;
    b.VOL_OUTFLOW_STORAGE_MUD = 0.0;
    // 12. Loss depth.
    if (c.IRAIN == 1) loss_depth(ctx, c.INFIL, out);
    // 13. Debris basin.
    if (c.DEBRIS_BASIN_SWITCH == 1) debris_basin(m, ctx, out);
    // 14. Floodplain heading.
    static const Layout overland0("( / / / 10X 'OVERLAND FLOW' 44X 'WATER' )");
    static const Layout overland1("( / / / 10X 'OVERLAND FLOW' 56X 'BULKED MUDFLOW' )");
    out.both(mud ? overland1 : overland0);
    // 15. Losses.
    losses(m, ctx, out);
    // 16. Floodplain storage.
    if (c.DEBRIS_BASIN_SWITCH == 1) {
        static const Layout debris0("( / 'FLOODPLAIN STORAGE (PLUS DEBRIS BASIN)' 18X F15.3 )");
        static const Layout debris1("( / 'FLOODPLAIN STORAGE (PLUS DEBRIS BASIN)' 36X F15.3 )");
        if (mud) {
            // With mud the water sum takes only the basin's water and the bulked sum its whole
            // volume. The additions are made in place, so the outflow and storage sum in step 19
            // includes the basin without naming it.
            mb.MB_FP_STORAGE += mb.MB_DEBRIS_WATER;
            mb.MB_FP_STORAGE_MUD += mb.MB_DEBRIS_VOLUME;
            out.both(debris1, {D(mb.MB_FP_STORAGE_MUD)});
        } else {
            mb.MB_FP_STORAGE += mb.MB_DEBRIS_VOLUME;
            out.both(debris0, {D(mb.MB_FP_STORAGE)});
        }
    } else {
        static const Layout storage0("( / 'FLOODPLAIN STORAGE' 39X F15.3 )");
        static const Layout storage1("( / 'FLOODPLAIN STORAGE' 57X F15.3 )");
        if (mud) {
            out.both(storage1, {D(mb.MB_FP_STORAGE_MUD)});
        } else {
            out.both(storage0, {D(mb.MB_FP_STORAGE)});
        }
    }
    // 17. Street storage.
    const bool streets = ctx.STREET_ELEMENT_COUNT >= 1;
    if (streets) {
        static const Layout street0("( / 'STREET STORAGE' 43X F15.3 )");
        static const Layout street1("( / 'STREET STORAGE' 61X F15.3 )");
        out.both(mud ? street1 : street0, {D(mud ? b.VOL_STREET_STORAGE_MUD : b.VOL_STREET_STORAGE)});
    }
    // 18. Floodplain outflow (the outflow-node report first).
    static const Layout hyphens("( 63X '---------' )");
    // Without outflow nodes only the underline is printed, and VOL_TOTAL_OUTFLOW is left as it
    // was; the channel block tests the same count before it adds to that total.
    if (ctx.OUTFLOW_NODE_COUNT < 1) {
        out.both(hyphens);
    } else {
        // The node report needs a positive outflow and a set ctx.parts. The outflow line below is
        // written either way.
        if (d.OUTFLOW_FP_VOL > 0.0 && ctx.parts != nullptr) ctx.parts->OUTNQ(m);
        static const Layout fp0("( / 'FLOODPLAIN OUTFLOW HYDROGRAPH' 28X F15.3 / 63X '---------' )");
        static const Layout fp1("( / 'FLOODPLAIN OUTFLOW HYDROGRAPH' 46X F15.3 / 63X 18X '---------' )");
        static const Layout st0("( / 'FLOODPLAIN OUTFLOW HYDROGRAPH (W/STREETS)' 15X F16.3 / 63X '---------' )");
        static const Layout st1("( / 'FLOODPLAIN OUTFLOW HYDROGRAPH (W/STREETS)' 34X F15.2 / 82X '---------' )");
        const Layout& l = streets ? (mud ? st1 : st0) : (mud ? fp1 : fp0);
        out.both(l, {D(mud ? b.OUTFLOW_FP_VOL_BULKED : d.OUTFLOW_FP_VOL)});
        // These are assignments, while mass_balance_channels adds the channel outflow to the same
        // fields. Run in the other order, the channel share would be lost.
        m.report.VOL_TOTAL_OUTFLOW = d.OUTFLOW_FP_VOL;
        m.report.VOL_TOTAL_OUTFLOW_MUD = b.OUTFLOW_FP_VOL_BULKED;
    }
    // 19. Floodplain outflow and storage.
    mb.MB_FP_OUT_STORAGE = mb.MB_FP_STORAGE + d.OUTFLOW_FP_VOL;
    // When the bulked sum is not above zero the field keeps the 0 set in step 11.
    if (mud && mb.MB_FP_STORAGE_MUD + b.OUTFLOW_FP_VOL_BULKED > 0.0) {
        b.VOL_FP_OUTFLOW_STORAGE_MUD = mb.MB_FP_STORAGE_MUD + b.OUTFLOW_FP_VOL_BULKED;
    }
    if (streets) {
        // Streets, evaporation and losses go into both sums whatever MUD is, but the line at the
        // end prints only the sum that fits the run. For example storage 40, outflow 12, streets
        // 3, evaporation 1 and losses 4 give 60.
        mb.MB_FP_OUT_STORAGE += b.VOL_STREET_STORAGE;
        b.VOL_FP_OUTFLOW_STORAGE_MUD += b.VOL_STREET_STORAGE_MUD;
    }
    if (c.EVAP_SWITCH == 1) {
        mb.MB_FP_OUT_STORAGE += m.evap.EVAP_FP_VOLUME;
        b.VOL_FP_OUTFLOW_STORAGE_MUD += m.evap.EVAP_FP_VOLUME;
    }
    static const Layout plain0("( / 'FLOODPLAIN OUTFLOW AND STORAGE' 27X F15.3 )");
    static const Layout plain1("( / 'FLOODPLAIN OUTFLOW AND STORAGE' 45X F15.3 )");
    static const Layout intercept0("( / 'FLOODPLAIN OUTFLOW, INTERCEPTION & STORAGE' 15X F15.3 )");
    static const Layout intercept1("( / 'FLOODPLAIN OUTFLOW, INTERCEPTION & STORAGE' 33X F15.3 )");
    static const Layout infil0("( / 'FLOODPLAIN OUTFLOW, INFILTRATION & STORAGE' 15X F15.3 )");
    static const Layout infil1("( / 'FLOODPLAIN OUTFLOW, INFILTRATION & STORAGE' 33X F15.3 )");
    // Each path below sets the pointer before it is used. The wording follows INFIL first: with 1
    // it names infiltration even when rain was intercepted too, and interception is named only
    // when INFIL is not 1.
    const Layout* line = nullptr;
    if (c.INFIL == 0 && c.IRAIN == 0) {
        line = mud ? &plain1 : &plain0;
    } else {
        mb.MB_FP_OUT_STORAGE += mb.MB_LOSSES;
        b.VOL_FP_OUTFLOW_STORAGE_MUD += mb.MB_LOSSES;
        if (c.INFIL == 1) {
            line = mud ? &infil1 : &infil0;
        } else {
            line = mud ? &intercept1 : &intercept0;
        }
    }
    out.both(*line, {D(mud ? b.VOL_FP_OUTFLOW_STORAGE_MUD : mb.MB_FP_OUT_STORAGE)});
}

// The volumes are printed as they stand, so convert_totals must have run before. Without channels
// nothing is written and the sums keep the zeros from the floodplain block.
void mass_balance_channels(Model& m, EndOfRunContext& ctx) {
    if (ctx.CHAN_ELEMENT_COUNT < 1) return;
    const ControlState& c = m.control;
    BalanceState& b = m.balance;
    MassBalanceSums& mb = ctx.mb;
    const ReportPair out = ReportPair::of(m);
    const bool mud = c.MUD == 1;
    static const Layout heading("( / / / 10X 'CHANNEL FLOW' / )");
    static const Layout infil0("( / 'CHANNEL INFILTRATION' 37X F15.3 )");
    static const Layout infil1("( / 'CHANNEL INFILTRATION' 55X F15.3 )");
    static const Layout evap0("( / 'CHANNEL EVAPORATION' 38X F15.3 )");
    static const Layout evap1("( / 'CHANNEL EVAPORATION' 56X F15.3 )");
    static const Layout storage0("( / 'CHANNEL STORAGE' 42X F15.3 )");
    static const Layout storage1("( / 'CHANNEL STORAGE' 60X F15.3 )");
    static const Layout outflow0("( / 'CHANNEL OUTFLOW' 42X F15.3 / 63X '---------' )");
    static const Layout outflow1("( / 'CHANNEL OUTFLOW' 60X F15.3 / 63X 18X '---------' )");
    static const Layout total0("( / 'CHANNEL OUTFLOW AND STORAGE' 30X F15.3 )");
    static const Layout total1("( / 'CHANNEL OUTFLOW AND STORAGE' 48X F15.3 )");
    // One flag decides both whether the infiltration line is printed and whether its volume joins
    // the sums, so the printed lines add up to the printed total.
    const bool infil = c.INFIL == 1 && m.infil.CHAN_INFIL_SWITCH > 0;
    const bool evap = c.EVAP_SWITCH == 1;
    const double chan_evap = m.channel.CHAN_EVAP_VOLUME;

    out.both(heading);
    if (infil) out.both(mud ? infil1 : infil0, {D(mb.MB_CHAN_INFIL)});
    if (evap) out.both(mud ? evap1 : evap0, {D(chan_evap)});
    out.both(mud ? storage1 : storage0, {D(mud ? b.VOL_CHAN_TOTAL_MUD : b.VOL_CHAN_TOTAL)});
    out.both(mud ? outflow1 : outflow0, {D(mud ? b.OUTFLOW_CH_VOL_BULKED : b.OUTFLOW_CH_VOL)});
    // The water and the bulked sums are both kept in every run, since the surface total reads the
    // water sum even when the bulked one is printed.
    mb.MB_CHAN_OUT_STORAGE = b.VOL_CHAN_TOTAL + b.OUTFLOW_CH_VOL;
    mb.MB_CHAN_OUT_STORAGE_MUD = b.VOL_CHAN_TOTAL_MUD + b.OUTFLOW_CH_VOL_BULKED;
    if (infil) {
        mb.MB_CHAN_OUT_STORAGE += mb.MB_CHAN_INFIL;
        mb.MB_CHAN_OUT_STORAGE_MUD += mb.MB_CHAN_INFIL;
    }
    if (evap) {
        mb.MB_CHAN_OUT_STORAGE += chan_evap;
        mb.MB_CHAN_OUT_STORAGE_MUD += chan_evap;
    }
    out.both(mud ? total1 : total0, {D(mud ? mb.MB_CHAN_OUT_STORAGE_MUD : mb.MB_CHAN_OUT_STORAGE)});
    // The floodplain block sets these totals only when there are outflow nodes, hence the same
    // test. A second call would add the channel outflow twice.
    if (ctx.OUTFLOW_NODE_COUNT >= 1) {
        m.report.VOL_TOTAL_OUTFLOW += b.OUTFLOW_CH_VOL;
        if (mud) m.report.VOL_TOTAL_OUTFLOW_MUD += b.OUTFLOW_CH_VOL_BULKED;
    }
}

void mass_balance_tolerance_storage(Model& m, EndOfRunContext& ctx) {
    const FloodplainState& fp = m.floodplain;
    const int cells = m.grid.GRID_ELEMENT_COUNT;
    double sum = 0.0;
    for (int i = 1; i <= cells; ++i) {
        // Each cell counts its water only up to its own tolerance. With a tolerance of 0.1 and an
        // area of 100, a depth of 0.5 gives 10 and a depth of 0.04 gives 4. Cells are numbered
        // from 1, so the loop includes the last number.
        sum += std::min(at(fp.OVR_DEPTH, i), at(fp.CELL_TOL, i)) * at(fp.OVR_SURFACE_AREA, i);
    }
    if (!ctx.metric) sum /= CUBIC_FEET_PER_ACRE_FOOT;
    ctx.mb.MB_TOL_STORAGE = sum;
    static const Layout tol0("( / / 'TOL FLOODPLAIN STORAGE' 35X F15.3 )");
    static const Layout tol1("( / / 'TOL FLOODPLAIN STORAGE' 53X F15.3 )");
    ReportPair::of(m).both(m.control.MUD == 1 ? tol1 : tol0, {D(sum)});
}

void mass_balance_surface_total(Model& m, EndOfRunContext& ctx) {
    // The sum is stored even when no line is printed. It takes the water sums in a mud run as
    // well, and both have to be final, so this follows the floodplain and the channel block.
    ctx.mb.MB_SURFACE_OUT_STORAGE = ctx.mb.MB_FP_OUT_STORAGE + ctx.mb.MB_CHAN_OUT_STORAGE;
    if (m.control.SWMM_SWITCH == 1) {
        static const Layout total("( / 'TOTAL SURFACE OUTFLOW AND STORAGE' 24X F15.3 )");
        ReportPair::of(m).both(total, {D(ctx.mb.MB_SURFACE_OUT_STORAGE)});
    }
}

}  // namespace rivula::output
