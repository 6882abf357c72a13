// Prints the median time to serve the largest script of the embedded table
// (lookup + Brotli decompression), as bench/ reports it.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "assets/asset_table.h"

int main() {
  using namespace qimo::assets;
  const AssetTable table = embedded_assets();
  const AssetEntry* bundle = nullptr;
  for (const AssetEntry& entry : table) {
    if (entry.key.ends_with(".js") && (!bundle || entry.raw_size > bundle->raw_size))
      bundle = &entry;
  }
  if (!bundle) return 1;
  const std::string key(bundle->key);
  std::vector<double> micros;
  for (int run = 0; run < 201; ++run) {
    const auto start = std::chrono::steady_clock::now();
    const AssetEntry* found = find_asset(table, key);
    auto bytes = decompress(*found);
    const auto end = std::chrono::steady_clock::now();
    if (!bytes) return 1;
    micros.push_back(std::chrono::duration<double, std::micro>(end - start).count());
  }
  std::sort(micros.begin(), micros.end());
  std::printf("asset serving: %s raw %zu bytes, brotli %zu bytes, median %.3f ms (201 runs)\n",
              key.c_str(), bundle->raw_size, bundle->brotli_size, micros[micros.size() / 2] / 1000);
  return 0;
}
