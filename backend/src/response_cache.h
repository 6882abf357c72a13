// Answers of list reads kept between writes. Every committed write advances
// one data version; an answer is reused only while the version it was built
// at is still the current one, so invalidation is that one counter. The
// version also makes the answer's ETag, which lets a client revalidate with
// If-None-Match and get 304 instead of the whole list again.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace qimo {

class ResponseCache {
 public:
  ResponseCache();

  // Read before the data is: an answer built afterwards is at least this new.
  std::uint64_t version() const { return version_.load(std::memory_order_acquire); }
  // Called once a write has committed.
  void advance() { version_.fetch_add(1, std::memory_order_acq_rel); }

  // The validator of every cached answer at a version; it differs between
  // runs of the service, so a tag from an earlier run never matches.
  std::string etag(std::uint64_t version) const;

  // The stored answer for key when it was built at this version.
  std::shared_ptr<const std::string> find(const std::string& key, std::uint64_t version) const;
  void store(const std::string& key, std::uint64_t version,
             std::shared_ptr<const std::string> body);

 private:
  struct Entry {
    std::uint64_t version;
    std::shared_ptr<const std::string> body;
  };
  static constexpr std::size_t kMaxEntries = 256;
  std::string run_tag_;
  std::atomic<std::uint64_t> version_{0};
  mutable std::mutex mutex_;
  std::unordered_map<std::string, Entry> entries_;
};

}  // namespace qimo
