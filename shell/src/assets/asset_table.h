// The web client's files, compiled into the executable. The table itself is
// generated from src/web/dist at build time (shell/tools/embed_assets.cpp).
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qimo::assets {

struct AssetEntry {
  std::string_view key;         // path under the application origin, beginning with "/"
  const unsigned char* brotli;  // the file's bytes, Brotli-compressed
  std::size_t brotli_size;
  std::size_t raw_size;  // needed to decode in one step
};

using AssetTable = std::span<const AssetEntry>;

// The table generated from the web client's build.
AssetTable embedded_assets();

// Finds the entry for a request path: empty means "index.html"; then the path,
// the path + ".html", the path + "/index.html", and finally "index.html".
// Null only when the table has no "index.html".
const AssetEntry* find_asset(AssetTable table, std::string_view path);

// The content type of a key by its file kind.
std::string_view content_type_for(std::string_view key);

// Decompresses an entry into `out` (resized to the raw size). False when the
// stored bytes are damaged.
bool decompress(const AssetEntry& entry, unsigned char* out);
std::optional<std::vector<unsigned char>> decompress(const AssetEntry& entry);

// The decoded bytes of one table's entries, each decompressed on its first
// request and kept while the cache lives, so serving an asset again costs a
// lookup only. Safe to use from several threads; a decode holds up only the
// requests for that same entry.
class DecodedAssets {
 public:
  explicit DecodedAssets(AssetTable table);

  // The entry's bytes (it must belong to the table); empty when the stored
  // bytes are damaged. The span stays valid while the cache lives.
  std::optional<std::span<const unsigned char>> bytes(const AssetEntry& entry);

  bool holds(AssetTable table) const {
    return table.data() == table_.data() && table.size() == table_.size();
  }

 private:
  struct Slot {
    std::once_flag once;
    std::optional<std::vector<unsigned char>> bytes;
  };
  AssetTable table_;
  std::unique_ptr<Slot[]> slots_;
};

}  // namespace qimo::assets
