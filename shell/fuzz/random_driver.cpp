// Stands in for libFuzzer where clang is not available: feeds the target its
// seeds, then seeded random mutations of them and random bytes, for a bounded
// time. Usage: <target> <seconds> <seed folder>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

// Runs the linked fuzz target in this process, first on each seed unchanged and then on generated
// inputs until the deadline passes. A crash, an abort or an uncaught exception ends the process at
// once, so reaching the final message is what success means.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

using Bytes = std::vector<std::uint8_t>;

std::vector<Bytes> readSeeds(const std::filesystem::path& folder) {
  std::vector<Bytes> seeds;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    std::ifstream in(entry.path(), std::ios::binary);
    seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return seeds;
}

// Takes its input by value, so the stored seed stays intact while one to eight edits pile up on
// the copy.
Bytes mutate(Bytes input, std::mt19937& random) {
  std::uniform_int_distribution<int> byte(0, 255);
  const int edits = 1 + static_cast<int>(random() % 8);
  for (int n = 0; n < edits; ++n) {
    // An empty input gets position 0, which avoids a modulo by zero and is still valid for the
    // insert.
    const std::size_t at = input.empty() ? 0 : random() % input.size();
    switch (random() % 4) {
      case 0:
        if (!input.empty()) input[at] = static_cast<std::uint8_t>(byte(random));
        break;
      case 1:
        input.insert(input.begin() + static_cast<std::ptrdiff_t>(at),
                     static_cast<std::uint8_t>(byte(random)));
        break;
      case 2:
        if (!input.empty()) input.erase(input.begin() + static_cast<std::ptrdiff_t>(at));
        break;
      default:
        // The position is below the size, so this shortens any input that is not empty; position 0
        // empties it.
        input.resize(at);  // cut short
        break;
    }
  }
  return input;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <seconds> <seed folder>\n", argv[0]);
    return 2;
  }
  // Text that is not a number gives 0 seconds, and then only the seeds run.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(std::atoi(argv[1]));
  const std::vector<Bytes> seeds = readSeeds(argv[2]);
  std::mt19937 random(20261215);
  long runs = 0;
  for (const Bytes& seed : seeds) LLVMFuzzerTestOneInput(seed.data(), seed.size());
  while (std::chrono::steady_clock::now() < deadline) {
    Bytes input;
    // About three inputs in four are mutated seeds. With no seeds the first test fails, so the
    // modulo by their count is never reached.
    if (!seeds.empty() && random() % 4 != 0) {
      input = mutate(seeds[random() % seeds.size()], random);
    } else {
      input.resize(random() % 512);
      for (auto& b : input) b = static_cast<std::uint8_t>(random());
    }
    LLVMFuzzerTestOneInput(input.data(), input.size());
    ++runs;
  }
  std::printf("%ld random inputs, no failure\n", runs);
  return 0;
}
