#include "asset_table.h"

#include <brotli/decode.h>

#include <algorithm>
#include <memory>

namespace helvo {

AssetTable::AssetTable(std::vector<AssetEntry> entries, std::vector<PolicyHash> global_hashes,
                       std::map<std::string, std::vector<PolicyHash>, std::less<>> page_hashes)
    : entries_(std::move(entries)), global_hashes_(std::move(global_hashes)), page_hashes_(std::move(page_hashes)) {
    index_.reserve(entries_.size());
    for (std::size_t i = 0; i < entries_.size(); ++i) index_.emplace(entries_[i].path, i);
}

std::optional<std::vector<std::uint8_t>> brotli_decode(std::span<const std::uint8_t> stream) {
    constexpr std::size_t step = 4096;
    std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> state(
        BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
    if (!state) return std::nullopt;

    std::vector<std::uint8_t> out;
    out.reserve(stream.size());
    std::uint8_t window[step];
    std::size_t consumed = 0;
    for (;;) {
        std::size_t chunk = std::min(step, stream.size() - consumed);
        const std::uint8_t* next_in = stream.data() + consumed;
        std::size_t avail_in = chunk;
        std::uint8_t* next_out = window;
        std::size_t avail_out = step;
        BrotliDecoderResult result =
            BrotliDecoderDecompressStream(state.get(), &avail_in, &next_in, &avail_out, &next_out, nullptr);
        consumed += chunk - avail_in;
        out.insert(out.end(), window, window + (step - avail_out));
        switch (result) {
            case BROTLI_DECODER_RESULT_SUCCESS:
                // Bytes after the end of the stream mean the entry is not what the packer wrote.
                if (consumed != stream.size()) return std::nullopt;
                return out;
            case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT: continue;
            case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:
                if (consumed == stream.size()) return std::nullopt;  // the stream ends early
                continue;
            case BROTLI_DECODER_RESULT_ERROR:
            default: return std::nullopt;
        }
    }
}

std::optional<std::vector<std::uint8_t>> AssetTable::get_asset(std::string_view path) const {
    auto it = index_.find(path);
    if (it == index_.end()) return std::nullopt;
    const AssetEntry& entry = entries_[it->second];
    if (entry.path != path) return std::nullopt;
    return brotli_decode(entry.stream);
}

std::vector<PolicyHash> AssetTable::policy_hashes(std::string_view path) const {
    std::vector<PolicyHash> out;
    if (auto it = page_hashes_.find(path); it != page_hashes_.end()) out = it->second;
    out.insert(out.end(), global_hashes_.begin(), global_hashes_.end());
    return out;
}

}  // namespace helvo
