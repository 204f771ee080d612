#pragma once
// The web page compiled into the program: every file of the built page as one brotli stream under its path, plus
// the script hashes the content security policy carries. The table is made at build time (src/tools/pack_assets)
// and never changes afterwards.
//
// Threading: read-only after construction; every member function may run on any thread at once (each get_asset
// uses its own decoder state and buffer).

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace helvo {

struct PolicyHash {
    enum class Kind { script, style };
    Kind kind = Kind::script;
    std::string source;  // a source expression, e.g. 'sha256-...'
};

struct AssetEntry {
    std::string_view path;                 // the file's path in the built page, with a leading "/"
    std::span<const std::uint8_t> stream;  // the file as one brotli stream
};

class AssetTable {
public:
    AssetTable(std::vector<AssetEntry> entries, std::vector<PolicyHash> global_hashes,
               std::map<std::string, std::vector<PolicyHash>, std::less<>> page_hashes);

    // Called once when the window host starts; there is nothing to prepare.
    void setup_assets() const {}

    // The decompressed bytes of the entry whose path equals `path` exactly; nothing when there is no such entry or
    // its stream does not decompress completely (a damaged entry counts as missing).
    std::optional<std::vector<std::uint8_t>> get_asset(std::string_view path) const;

    // Every entry in table order, still compressed.
    std::span<const AssetEntry> asset_entries() const { return entries_; }

    // The page hashes of `path` (none when it has no entry) followed by every global script hash.
    std::vector<PolicyHash> policy_hashes(std::string_view path) const;

private:
    std::vector<AssetEntry> entries_;
    std::unordered_map<std::string_view, std::size_t> index_;
    std::vector<PolicyHash> global_hashes_;
    std::map<std::string, std::vector<PolicyHash>, std::less<>> page_hashes_;
};

// Decodes one complete brotli stream; nothing when it is truncated or malformed.
std::optional<std::vector<std::uint8_t>> brotli_decode(std::span<const std::uint8_t> stream);

// The table generated from the built page (defined in the generated source).
const AssetTable& embedded_assets();

}  // namespace helvo
