/*
 * Finds embedded files by request path, names their content type and unpacks them. A path is
 * resolved to a table entry by find_asset, and DecodedAssets then hands out that entry's bytes,
 * decompressing them on first use. Each entry has a cache slot at its own index, so the entry
 * passed in must be an element of the cache's table and not a copy.
 */
#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <functional>

#include "assets/asset_table.h"

namespace qimo::assets {

namespace {

const AssetEntry* find_key(AssetTable table, std::string_view name) {
  // Keys begin with "/"; the entry document's bare name is given without one.
  std::string key = name.starts_with('/') ? std::string(name) : "/" + std::string(name);
  // A linear scan, so the table needs no particular order.
  auto it = std::find_if(table.begin(), table.end(),
                         [&](const AssetEntry& entry) { return entry.key == key; });
  return it == table.end() ? nullptr : &*it;
}

}  // namespace

const AssetEntry* find_asset(AssetTable table, std::string_view path) {
  const std::string requested = path.empty() ? "index.html" : std::string(path);
  // The first match wins: "/orders" tries "/orders", "/orders.html" and "/orders/index.html".
  // After that the entry page is returned, so a caller can recognise an unknown path only by the
  // returned entry's key.
  for (const std::string& name : {requested, requested + ".html", requested + "/index.html"}) {
    if (const AssetEntry* entry = find_key(table, name)) return entry;
  }
  return find_key(table, "index.html");
}

std::string_view content_type_for(std::string_view key) {
  struct Kind {
    std::string_view extension;
    std::string_view type;
  };
  // The array size must equal the number of rows. A spare row would have an empty extension, which
  // every key ends with, and would give unknown kinds an empty type.
  static constexpr std::array<Kind, 14> kKinds{{
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".svg", "image/svg+xml"},
      {".ico", "image/x-icon"},
      {".webp", "image/webp"},
      {".woff2", "font/woff2"},
      {".woff", "font/woff"},
      {".txt", "text/plain; charset=utf-8"},
  }};
  for (const Kind& kind : kKinds) {
    if (key.ends_with(kind.extension)) return kind.type;
  }
  return "application/octet-stream";
}

bool decompress(const AssetEntry& entry, unsigned char* out) {
  // Passed in as the capacity of `out`, which must hold raw_size bytes, and set by the decoder to
  // the count written. A shorter result counts as damage too.
  std::size_t decoded = entry.raw_size;
  return BrotliDecoderDecompress(entry.brotli_size, entry.brotli, &decoded, out) ==
             BROTLI_DECODER_RESULT_SUCCESS &&
         decoded == entry.raw_size;
}

std::optional<std::vector<unsigned char>> decompress(const AssetEntry& entry) {
  std::vector<unsigned char> bytes(entry.raw_size);
  if (!decompress(entry, bytes.data())) return std::nullopt;
  return bytes;
}

DecodedAssets::DecodedAssets(AssetTable table)
    : table_(table), slots_(std::make_unique<Slot[]>(table.size())) {}

std::optional<std::span<const unsigned char>> DecodedAssets::bytes(const AssetEntry& entry) {
  // std::less gives a total order even for pointers into different arrays, where the built-in
  // comparison promises none.
  const std::less<const AssetEntry*> before;
  if (before(&entry, table_.data()) || !before(&entry, table_.data() + table_.size())) {
    return std::nullopt;  // not an entry of this table
  }
  const auto index = static_cast<std::size_t>(&entry - table_.data());
  Slot& slot = slots_[index];
  // A failed decode also completes the flag, so a damaged entry is not tried again. If the decode
  // throws, the flag stays open and the next request retries.
  std::call_once(slot.once, [&] { slot.bytes = decompress(entry); });
  if (!slot.bytes) return std::nullopt;
  // The slot's vector is not changed after the decode, which keeps the span valid.
  return std::span<const unsigned char>(*slot.bytes);
}

}  // namespace qimo::assets
