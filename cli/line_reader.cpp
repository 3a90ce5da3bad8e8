#include "line_reader.h"

#include <algorithm>
#include <cstring>
#include <utility>

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

namespace morvane::cli {
namespace {

#if defined(__x86_64__)
// Two compares of 32 bytes a window: the baseline's four of 16 cost about as much as a search for each LF.
__attribute__((target("avx2"))) void LineFeedsAvx2(const char* windows, std::uint64_t* masks)
{
    const __m256i lf = _mm256_set1_epi8('\n');
    for (std::size_t w = 0; w < kLineFeedWindows; ++w) {
        const char* const window = windows + w * kLineFeedWindow;
        const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(window));
        const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(window + 32));
        const auto lowBits = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, lf)));
        const auto highBits = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(high, lf)));
        masks[w] = std::uint64_t{lowBits} | std::uint64_t{highBits} << 32;
    }
}
#endif

void LineFeedsBaseline(const char* windows, std::uint64_t* masks)
{
    for (std::size_t w = 0; w < kLineFeedWindows; ++w) {
        const char* const window = windows + w * kLineFeedWindow;
        std::uint64_t mask = 0;
#if defined(__SSE2__)
        const __m128i lf = _mm_set1_epi8('\n');
        for (std::size_t part = 0; part < kLineFeedWindow; part += 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(window + part));
            mask |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, lf)))}
                    << part;
        }
#elif defined(__wasm_simd128__)
        const v128_t lf = wasm_i8x16_splat('\n');
        for (std::size_t part = 0; part < kLineFeedWindow; part += 16) {
            mask |= std::uint64_t{wasm_i8x16_bitmask(wasm_i8x16_eq(wasm_v128_load(window + part), lf))}
                    << part;
        }
#else
        for (std::size_t k = 0; k < kLineFeedWindow; ++k) {
            mask |= std::uint64_t{window[k] == '\n'} << k;
        }
#endif
        masks[w] = mask;
    }
}

LineFeedsFunction Widest()
{
#if defined(__x86_64__)
    if (__builtin_cpu_supports("avx2")) {
        return &LineFeedsAvx2;
    }
#endif
    return &LineFeedsBaseline;
}

} // namespace

const LineFeedsFunction LineFeedsIn = Widest();

BlockReader::BlockReader(ReadFunction read, std::size_t blockSize)
    : read_(std::move(read)), blockSize_(std::max<std::size_t>(blockSize, 1))
{
}

int BlockReader::Next(Block& block)
{
    // After a line longer than a block, the memory goes back.
    if (block.bytes.size() > blockSize_ + kPaddingUnits && carried_.size() < blockSize_) {
        std::string(blockSize_ + kPaddingUnits, '\0').swap(block.bytes);
    }
    block.bytes.resize(
        std::max({block.bytes.size(), blockSize_ + kPaddingUnits, carried_.size() + 1 + kPaddingUnits}));
    std::copy(carried_.begin(), carried_.end(), block.bytes.begin());
    block.size = carried_.size();
    carried_.clear();
    if (carried_.capacity() > blockSize_) {
        std::string().swap(carried_);
    }
    while (!ended_) {
        if (block.size + kPaddingUnits == block.bytes.size()) {
            block.bytes.resize(2 * block.bytes.size()); // a line longer than the block
        }
        char* const from = block.bytes.data() + block.size;
        const Got got = read_(from, block.bytes.size() - kPaddingUnits - block.size);
        if (got.error != 0) {
            block.size = 0;
            return got.error;
        }
        if (got.size == 0) {
            ended_ = true; // the block holds the last line, which has no ending, or nothing
            break;
        }
        block.size += got.size;
        // Only what this read brought can hold a line end.
        if (const char* const cut = PastLastLine(from, got.size); cut != nullptr) {
            carried_.assign(cut, static_cast<std::size_t>(block.bytes.data() + block.size - cut));
            block.size = static_cast<std::size_t>(cut - block.bytes.data());
            break;
        }
    }
    return 0;
}

} // namespace morvane::cli
