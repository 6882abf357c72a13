#include "response_cache.h"

#include <sodium.h>

namespace qimo {

ResponseCache::ResponseCache() {
  unsigned char bytes[6];
  randombytes_buf(bytes, sizeof bytes);
  static const char kHex[] = "0123456789abcdef";
  for (unsigned char byte : bytes) {
    run_tag_ += kHex[byte >> 4];
    run_tag_ += kHex[byte & 15];
  }
}

std::string ResponseCache::etag(std::uint64_t version) const {
  return "\"" + run_tag_ + "-" + std::to_string(version) + "\"";
}

std::shared_ptr<const std::string> ResponseCache::find(const std::string& key,
                                                       std::uint64_t version) const {
  std::lock_guard lock(mutex_);
  auto it = entries_.find(key);
  if (it == entries_.end() || it->second.version != version) return nullptr;
  return it->second.body;
}

void ResponseCache::store(const std::string& key, std::uint64_t version,
                          std::shared_ptr<const std::string> body) {
  std::lock_guard lock(mutex_);
  // Keys carry the query text, so they are not a closed set: past a bound the
  // old answers go (they are rebuilt on demand).
  if (entries_.size() >= kMaxEntries && !entries_.count(key)) entries_.clear();
  Entry& entry = entries_[key];
  // A slower build of an older version never replaces a newer answer.
  if (entry.body && entry.version > version) return;
  entry = {version, std::move(body)};
}

}  // namespace qimo
