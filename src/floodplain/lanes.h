// Lanes of the interface computation.
//
// The formulas of the interface computation are written once, as templates over
// the type of their values: `double` computes one interface (the conditions are
// `bool`), `Vec4` and `Vec8` compute four or eight side by side in a vector
// register (the conditions are `Mask4` and `Mask8`, all bits set in a lane where a
// condition holds). The operations below take any of them; each lane of a vector
// gets exactly the bits the `double` form gives for the same values.
//
// Single-precision values (the Manning n) are carried in double lanes and rounded
// to single precision where the single-precision formula rounds: the product of
// two single-precision numbers is exact in double, so rounding it once gives the
// single-precision product.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <type_traits>

// Every helper taking or giving four or eight lanes is always inlined. A 256-bit
// or 512-bit vector argument travels in a vector register where the caller is
// built for processors with vector arithmetic of that width and in memory where
// it is not; a helper left out of line is compiled for any x86-64, so a call to it
// from a vector build of the batched kernel would hand it its lanes where it does
// not look for them. At -O1 and above the compiler inlined them anyway; at -Og and
// -O0 it did not.
#if defined(__GNUC__)
#define RIVULA_LANE_INLINE inline __attribute__((always_inline))
#else
#define RIVULA_LANE_INLINE inline
#endif

namespace rivula::floodplain {

using Vec4 = double __attribute__((vector_size(32)));
using Mask4 = std::int64_t __attribute__((vector_size(32)));
using Bits4 = std::uint64_t __attribute__((vector_size(32)));
using Float4 = float __attribute__((vector_size(16)));
using Vec8 = double __attribute__((vector_size(64)));
using Mask8 = std::int64_t __attribute__((vector_size(64)));
using Bits8 = std::uint64_t __attribute__((vector_size(64)));
using Float8 = float __attribute__((vector_size(32)));

template <class D>
struct LaneTypes;
template <>
struct LaneTypes<double> {
    using Mask = bool;
    using Bits = std::uint64_t;
};
template <>
struct LaneTypes<Vec4> {
    using Mask = Mask4;
    using Bits = Bits4;
};
template <>
struct LaneTypes<Vec8> {
    using Mask = Mask8;
    using Bits = Bits8;
};
template <class D>
using MaskOf = typename LaneTypes<D>::Mask;
// The number of lanes of a value type.
template <class D>
inline constexpr int lanes_of = static_cast<int>(sizeof(D) / sizeof(double));
template <class D>
using BitsOf = typename LaneTypes<D>::Bits;

// a where m holds, else b
RIVULA_LANE_INLINE double select(bool m, double a, double b) { return m ? a : b; }
RIVULA_LANE_INLINE Vec4 select(Mask4 m, Vec4 a, Vec4 b) { return m ? a : b; }
RIVULA_LANE_INLINE Mask4 select(Mask4 m, Mask4 a, Mask4 b) { return m ? a : b; }
RIVULA_LANE_INLINE Vec8 select(Mask8 m, Vec8 a, Vec8 b) { return m ? a : b; }
RIVULA_LANE_INLINE Mask8 select(Mask8 m, Mask8 a, Mask8 b) { return m ? a : b; }

// m and not n, for either kind of condition
RIVULA_LANE_INLINE bool and_not(bool m, bool n) { return m && !n; }
RIVULA_LANE_INLINE Mask4 and_not(Mask4 m, Mask4 n) { return m & ~n; }
RIVULA_LANE_INLINE Mask8 and_not(Mask8 m, Mask8 n) { return m & ~n; }
RIVULA_LANE_INLINE bool negate(bool m) { return !m; }
// (the two halves are joined first: one vector or and two lane reads instead of four)
RIVULA_LANE_INLINE bool any_lane(Mask4 m) {
    using Half = std::int64_t __attribute__((vector_size(16)));
    const Half h = __builtin_shufflevector(m, m, 0, 1) | __builtin_shufflevector(m, m, 2, 3);
    return (h[0] | h[1]) != 0;
}
RIVULA_LANE_INLINE Mask4 negate(Mask4 m) { return ~m; }
// (the two halves of eight lanes are joined first, as those of four)
RIVULA_LANE_INLINE bool any_lane(Mask8 m) {
    const Mask4 h = __builtin_shufflevector(m, m, 0, 1, 2, 3) | __builtin_shufflevector(m, m, 4, 5, 6, 7);
    return any_lane(h);
}
RIVULA_LANE_INLINE Mask8 negate(Mask8 m) { return ~m; }

RIVULA_LANE_INLINE double abs_of(double x) { return std::fabs(x); }
RIVULA_LANE_INLINE Vec4 abs_of(Vec4 x) { return reinterpret_cast<Vec4>(reinterpret_cast<Bits4>(x) & 0x7FFFFFFFFFFFFFFFu); }
RIVULA_LANE_INLINE Vec8 abs_of(Vec8 x) { return reinterpret_cast<Vec8>(reinterpret_cast<Bits8>(x) & 0x7FFFFFFFFFFFFFFFu); }

RIVULA_LANE_INLINE double sqrt_of(double x) { return std::sqrt(x); }
RIVULA_LANE_INLINE Vec4 sqrt_of(Vec4 x) {
    Vec4 r;
    for (int i = 0; i < 4; ++i) r[i] = std::sqrt(x[i]);
    return r;
}
RIVULA_LANE_INLINE Vec8 sqrt_of(Vec8 x) {
    Vec8 r;
    for (int i = 0; i < 8; ++i) r[i] = std::sqrt(x[i]);
    return r;
}

// Rounded to single precision (and widened back).
RIVULA_LANE_INLINE double single(double x) { return static_cast<float>(x); }
RIVULA_LANE_INLINE Vec4 single(Vec4 x) { return __builtin_convertvector(__builtin_convertvector(x, Float4), Vec4); }
RIVULA_LANE_INLINE Vec8 single(Vec8 x) { return __builtin_convertvector(__builtin_convertvector(x, Float8), Vec8); }

// (a + b) / 2 in single precision, for single-precision a and b.
RIVULA_LANE_INLINE double single_mean(double a, double b) { return (static_cast<float>(a) + static_cast<float>(b)) / 2; }
RIVULA_LANE_INLINE Vec4 single_mean(Vec4 a, Vec4 b) {
    const Float4 s = __builtin_convertvector(a, Float4) + __builtin_convertvector(b, Float4);
    return __builtin_convertvector(s / 2.0f, Vec4);
}
RIVULA_LANE_INLINE Vec8 single_mean(Vec8 a, Vec8 b) {
    const Float8 s = __builtin_convertvector(a, Float8) + __builtin_convertvector(b, Float8);
    return __builtin_convertvector(s / 2.0f, Vec8);
}

// The bits of a value and the value of bits.
RIVULA_LANE_INLINE std::uint64_t bits_of(double x) { return std::bit_cast<std::uint64_t>(x); }
RIVULA_LANE_INLINE Bits4 bits_of(Vec4 x) { return reinterpret_cast<Bits4>(x); }
RIVULA_LANE_INLINE double from_bits(std::uint64_t b) { return std::bit_cast<double>(b); }
RIVULA_LANE_INLINE Vec4 from_bits(Bits4 b) { return reinterpret_cast<Vec4>(b); }
RIVULA_LANE_INLINE Bits8 bits_of(Vec8 x) { return reinterpret_cast<Bits8>(x); }
RIVULA_LANE_INLINE Vec8 from_bits(Bits8 b) { return reinterpret_cast<Vec8>(b); }

// A value in every lane.
template <class D>
RIVULA_LANE_INLINE D splat(double x) {
    if constexpr (std::is_same_v<D, double>) {
        return x;
    } else if constexpr (lanes_of<D> == 4) {
        return D{x, x, x, x};
    } else {
        return D{x, x, x, x, x, x, x, x};
    }
}

}  // namespace rivula::floodplain
