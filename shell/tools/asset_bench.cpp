// Prints the time to serve an asset from the embedded table the way the window
// does (lookup in the table, then the decoded-bytes cache): the first request,
// which decompresses, and the median of the requests after it. For the entry
// document's main bundle and for the largest asset besides it, each under its
// own name. Used by bench/shell-start.sh.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "assets/asset_table.h"

namespace {

using namespace qimo::assets;

struct Timing {
  double first_ms = -1;
  double median_ms = -1;
};

Timing serve_times(AssetTable table, const std::string& key) {
  DecodedAssets cache(table);
  std::vector<double> times;
  for (int run = 0; run < 202; ++run) {
    const auto start = std::chrono::steady_clock::now();
    const auto bytes = cache.bytes(*find_asset(table, key));
    const auto end = std::chrono::steady_clock::now();
    if (!bytes) return {};
    times.push_back(std::chrono::duration<double, std::milli>(end - start).count());
  }
  const double first = times.front();
  times.erase(times.begin());
  std::sort(times.begin(), times.end());
  return {first, times[times.size() / 2]};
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

void report(const char* label, const char* figure, AssetTable table, const std::string& key) {
  const AssetEntry* entry = find_asset(table, key);
  const Timing timing = serve_times(table, key);
  std::printf(
      "asset serving, %s %s: raw %zu bytes, brotli %zu bytes, first request %.3f ms, "
      "then median %.3f ms (201 runs)\n",
      label, key.c_str(), entry->raw_size, entry->brotli_size, timing.first_ms, timing.median_ms);
  std::printf("bench-figure|%s|%.4f\n", figure, timing.median_ms);
  std::printf("bench-figure|%s-first|%.4f\n", figure, timing.first_ms);
}

}  // namespace

int main() {
  const AssetTable table = embedded_assets();
  const std::string bundle = main_bundle(table);
  const AssetEntry* largest = nullptr;
  for (const AssetEntry& entry : table) {
    if (entry.key != bundle && (!largest || entry.raw_size > largest->raw_size)) largest = &entry;
  }
  if (!largest || bundle.empty()) return 1;
  report("main bundle", "asset-bundle-ms", table, bundle);
  report("largest asset besides it", "asset-largest-ms", table, std::string(largest->key));
  return 0;
}
