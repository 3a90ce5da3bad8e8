#include "line_reader.h"
#include "simd/scan.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace morvane::cli {

// The kernel the conversion runs, whose widest vectors this processor has.
const LineFeedsFunction LineFeedsIn = scan::Active().lineFeeds;
static_assert(kLineFeedWindow == scan::kWindowUnits);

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
