// Prints the median time to serve an asset from the embedded table (lookup +
// Brotli decompression): the entry document's main bundle, and the largest
// script for comparison. Used by bench/shell-start.sh.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "assets/asset_table.h"

namespace {

using namespace qimo::assets;

double median_ms(AssetTable table, const std::string& key) {
  std::vector<double> times;
  for (int run = 0; run < 201; ++run) {
    const auto start = std::chrono::steady_clock::now();
    auto bytes = decompress(*find_asset(table, key));
    const auto end = std::chrono::steady_clock::now();
    if (!bytes) return -1;
    times.push_back(std::chrono::duration<double, std::milli>(end - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// The module script that the entry document loads.
std::string main_bundle(AssetTable table) {
  const auto document = decompress(*find_asset(table, "/"));
  if (!document) return {};
  const std::string html(document->begin(), document->end());
  std::smatch match;
  static const std::regex kModule(R"(<script[^>]*type="module"[^>]*src="([^"]+)\")");
  return std::regex_search(html, match, kModule) ? match[1].str() : std::string();
}

void report(const char* label, AssetTable table, const std::string& key) {
  const AssetEntry* entry = find_asset(table, key);
  std::printf("%s %s raw %zu bytes, brotli %zu bytes, median %.3f ms (201 runs)\n", label,
              key.c_str(), entry->raw_size, entry->brotli_size, median_ms(table, key));
}

}  // namespace

int main() {
  const AssetTable table = embedded_assets();
  const AssetEntry* largest = nullptr;
  for (const AssetEntry& entry : table) {
    if (entry.key.ends_with(".js") && (!largest || entry.raw_size > largest->raw_size)) {
      largest = &entry;
    }
  }
  const std::string bundle = main_bundle(table);
  if (!largest || bundle.empty()) return 1;
  report("asset serving (largest script):", table, std::string(largest->key));
  report("asset serving: main bundle", table, bundle);
  return 0;
}
