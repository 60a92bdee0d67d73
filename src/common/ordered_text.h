// Text of many records made in parallel and handed on in record order.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace rivula {

// Formats records 1..n into `Parts` texts (one per file written) and hands the
// texts on in record order. A block of records is formatted in parallel, each
// task formatting its own run of records into its own texts; the texts are
// then written in order, so what is written is the same for any thread count.
// `format(i, texts)` appends the lines of record i to texts[0..Parts-1] and must
// change nothing shared; `write(part, text)` takes the text of consecutive
// records for one part. The texts keep their room from block to block.
template <std::size_t Parts, class Format, class Write>
void format_in_order(long n, Format format, Write write) {
    constexpr long block = 1L << 16;
    constexpr long chunk = 1024;
    if (n < 1) return;
    std::vector<std::array<std::string, Parts>> texts(static_cast<std::size_t>((std::min(block, n) + chunk - 1) / chunk));
    for (long first = 1; first <= n; first += block) {
        const long count = std::min(block, n - first + 1);
        const long chunks = (count + chunk - 1) / chunk;
#pragma omp parallel for schedule(static) if (chunks > 1)
        for (long k = 0; k < chunks; ++k) {
            auto& t = texts[static_cast<std::size_t>(k)];
            for (std::string& part : t) part.clear();
            const long from = first + k * chunk;
            const long to = std::min(first + count - 1, from + chunk - 1);
            for (long i = from; i <= to; ++i) format(i, t);
        }
        for (std::size_t part = 0; part < Parts; ++part) {
            for (long k = 0; k < chunks; ++k) {
                const std::string& t = texts[static_cast<std::size_t>(k)][part];
                if (!t.empty()) write(part, std::string_view(t));
            }
        }
    }
}

}  // namespace rivula
