// Powers and exponentials of the interface computation.
//
// Every interface of every step forms D^0.667 for the Manning velocity and the
// friction, and often e^(-0.4 D) or e^(-0.4 D / 3) for the depth-dependent n.
// These routines compute them from the exponent bits and short polynomials, with
// no branch and no table, for one interface (double) or four side by side (Vec4,
// see lanes.h). Every caller and every lane runs the same sequence of operations,
// so a value has the same bits wherever it is computed (the translation units
// that use them are compiled without contraction of multiply-adds).
//
// Accuracy: within 2 units in the last place for positive normal x and
// |t| <= 700 (the tests hold them against long-double references).
#pragma once

#include <cstddef>
#include <cstdint>

#include "floodplain/lanes.h"

namespace rivula::floodplain {

// c[0] x^(N-1) + ... + c[N-1] by Horner's rule, highest power first.
template <class D, std::size_t N>
RIVULA_LANE_INLINE D horner(D x, const double (&c)[N]) {
    D p = splat<D>(c[0]);
#pragma GCC unroll 16
    for (std::size_t i = 1; i < N; ++i) p = p * x + c[i];
    return p;
}

// e^(t + tl) for |t| <= 700 (t is clamped to that range) and |tl| small beside t.
template <class D>
RIVULA_LANE_INLINE D exp_parts(D t, D tl) {
    constexpr double INV_LN2 = 1.4426950408889634074;
    constexpr double LN2_HI = 6.93147180369123816490e-01;  // 32 low bits zero: j x LN2_HI is exact
    constexpr double LN2_LO = 1.90821492927058770002e-10;
    constexpr double SHIFTER = 6755399441055744.0;         // 1.5 x 2^52: adding it rounds to an integer
    t = select(t < -700.0, splat<D>(-700.0), t);
    t = select(t > 700.0, splat<D>(700.0), t);
    // t = j ln2 + r, |r| <= ln2 / 2
    const D shifted = (t + tl) * INV_LN2 + SHIFTER;
    const D j = shifted - SHIFTER;
    const D r = ((t - j * LN2_HI) - j * LN2_LO) + tl;
    // e^r by its Taylor series to r^13 / 13! (remainder below 1e-17 relative)
    static constexpr double E[] = {1.0 / 6227020800.0, 1.0 / 479001600.0, 1.0 / 39916800.0, 1.0 / 3628800.0,
                                   1.0 / 362880.0,     1.0 / 40320.0,     1.0 / 5040.0,      1.0 / 720.0,
                                   1.0 / 120.0,        1.0 / 24.0,        1.0 / 6.0,         0.5,
                                   1.0,                1.0};
    const D p = horner(r, E);
    // 2^j from the low bits of the shifted value (j is in its last bits)
    const D scale = from_bits((bits_of(shifted) + 1023u) << 52);
    return p * scale;
}

// e^t for |t| <= 700.
template <class D>
RIVULA_LANE_INLINE D exp_of(D t) {
    return exp_parts(t, splat<D>(0.0));
}

// x^y for positive normal x, a single-precision exponent y (its 24 significant
// bits keep y k ln2 exact below) and |y ln x| <= 700. With x = 2^k m, m in
// [sqrt(1/2), sqrt(2)): y ln x = y k LN2_HI (exact) + y (k LN2_LO + ln m).
template <class D>
RIVULA_LANE_INLINE D pow_of(D x, float y_single) {
    constexpr double LN2_HI = 0.693145751953125;  // ln 2 to 17 significant bits: k LN2_HI y is exact
    constexpr double LN2_LO = 1.4286068203094172321e-06;
    constexpr double SQRT2 = 1.41421356237309504880;
    constexpr double TWO52 = 4503599627370496.0;
    const double y = static_cast<double>(y_single);
    const BitsOf<D> bits = bits_of(x);
    // biased exponent as a double without an integer conversion: 2^52 + e - 2^52
    const D e = from_bits((bits >> 52) | 0x4330000000000000u) - TWO52;
    D m = from_bits((bits & 0x000FFFFFFFFFFFFFu) | 0x3FF0000000000000u);  // [1, 2)
    const MaskOf<D> high = m > SQRT2;
    m = select(high, 0.5 * m, m);
    const D k = e - select(high, splat<D>(1022.0), splat<D>(1023.0));
    // ln m = 2 atanh(s), s = (m - 1) / (m + 1), |s| <= 0.1716: the series to s^21
    const D s = (m - 1.0) / (m + 1.0);
    const D z = s * s;
    static constexpr double A[] = {1.0 / 21.0, 1.0 / 19.0, 1.0 / 17.0, 1.0 / 15.0, 1.0 / 13.0,
                                   1.0 / 11.0, 1.0 / 9.0,  1.0 / 7.0,  1.0 / 5.0,  1.0 / 3.0};
    const D q = horner(z, A);
    const D ln_m = 2.0 * s + 2.0 * s * (z * q);
    return exp_parts(y * (k * LN2_HI), y * (k * LN2_LO + ln_m));
}

}  // namespace rivula::floodplain
