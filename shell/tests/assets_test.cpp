// Asset lookup order, content types and the embedded table of the real build.
#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets/asset_table.h"

namespace qimo::assets {
namespace {

// A small table built the way the generator builds it.
class FixtureTable {
 public:
  // Filling runs in two passes. The first packs each text into data_, the second builds entries_
  // with raw pointers into those strings. Merging them would break it: a later push_back can move
  // the strings, and a short string keeps its bytes inside the moved object.
  explicit FixtureTable(const std::vector<std::pair<std::string, std::string>>& files) {
    for (const auto& [key, text] : files) {
      std::string packed(BrotliEncoderMaxCompressedSize(text.size()) + 16, '\0');
      // Goes in as the capacity of the buffer and comes back as the compressed length, so the
      // resize below cuts the unused tail and data_[i].size() is the exact packed size.
      size_t size = packed.size();
      BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, text.size(),
                            reinterpret_cast<const uint8_t*>(text.data()), &size,
                            reinterpret_cast<uint8_t*>(packed.data()));
      packed.resize(size);
      keys_.push_back(key);
      data_.push_back(packed);
      raw_.push_back(text.size());
    }
    for (size_t i = 0; i < keys_.size(); ++i) {
      entries_.push_back({keys_[i], reinterpret_cast<const unsigned char*>(data_[i].data()),
                          data_[i].size(), raw_[i]});
    }
  }
  // The entries point into data_, so the fixture has to stay alive while a table or an entry taken
  // from it is in use.
  AssetTable table() const { return entries_; }

 private:
  // data_ owns the packed bytes that entries_ refers to, so it must not change once the
  // constructor is done.
  std::vector<std::string> keys_, data_;
  std::vector<size_t> raw_;
  std::vector<AssetEntry> entries_;
};

// Turns both ways of failing into text, a null entry and an empty optional, so a failed comparison
// shows which step went wrong.
std::string served(AssetTable table, std::string_view path) {
  const AssetEntry* entry = find_asset(table, path);
  if (!entry) return "<not found>";
  auto bytes = decompress(*entry);
  return bytes ? std::string(bytes->begin(), bytes->end()) : "<damaged>";
}

// Each stored body is different, so the body tells which entry was picked. "/about" matches
// exactly although "/about.html" exists, "/guide" gets there by adding ".html", "/docs" by adding
// "/index.html", and "/orders" ends at the entry document.
TEST(AssetLookup, FollowsTheFallbackOrder) {
  FixtureTable fixture({{"/index.html", "entry"},
                        {"/about", "about itself"},
                        {"/about.html", "about.html"},
                        {"/guide.html", "guide.html"},
                        {"/docs/index.html", "docs index"},
                        {"/assets/app-1.js", "script"}});
  struct Case {
    std::string path, body;
  };
  for (const Case& c : std::vector<Case>{{"", "entry"},
                                         {"/", "entry"},
                                         {"/orders", "entry"},
                                         {"/about", "about itself"},
                                         {"/guide", "guide.html"},
                                         {"/docs", "docs index"},
                                         {"/assets/app-1.js", "script"},
                                         {"/assets/missing.js", "entry"}}) {
    EXPECT_EQ(served(fixture.table(), c.path), c.body) << "path " << c.path;
  }
}

// With no "/index.html" in the table the last fallback has nothing to give, so "/" yields null
// while an exact key still works.
TEST(AssetLookup, NotFoundOnlyWithoutEntryDocument) {
  FixtureTable fixture({{"/assets/app.js", "script"}, {"/assets/app.css", "style"}});
  EXPECT_EQ(served(fixture.table(), "/assets/app.js"), "script");
  EXPECT_EQ(find_asset(fixture.table(), "/"), nullptr);
}

TEST(AssetLookup, DamagedEntryIsReported) {
  const unsigned char junk[] = {0xff, 0xff, 0xff, 0x00};
  // The entry claims 100 decoded bytes, but its four bytes do not decode to that; the answer must
  // be an empty optional, not partial data.
  const AssetEntry entry{"/index.html", junk, sizeof junk, 100};
  EXPECT_FALSE(decompress(entry).has_value());
}

// The window serves from the decoded-bytes cache: the same bytes as a fresh
// decode, decoded once (a repeat answers the very same buffer), a damaged
// entry refused every time, and an entry of another table never served.
TEST(DecodedAssets, DecodeOnceAndServeTheSameBytes) {
  FixtureTable fixture({{"/index.html", "entry"}, {"/assets/app.js", std::string(100000, 'x')}});
  DecodedAssets cache(fixture.table());
  // Entries keep the order given to the fixture, so index 1 is the script and index 0 the entry
  // document.
  const AssetEntry& script = fixture.table()[1];
  const auto first = cache.bytes(script);
  const auto again = cache.bytes(script);
  ASSERT_TRUE(first && again);
  EXPECT_EQ(first->data(), again->data());
  EXPECT_EQ(std::string(first->begin(), first->end()), std::string(100000, 'x'));
  // begin() and end() come from two separate calls and form a valid range only because both calls
  // answer with the same buffer.
  EXPECT_EQ(
      std::string(cache.bytes(fixture.table()[0])->begin(), cache.bytes(fixture.table()[0])->end()),
      "entry");

  const unsigned char junk[] = {0xff, 0xff, 0xff, 0x00};
  const AssetEntry damaged{"/index.html", junk, sizeof junk, 100};
  DecodedAssets damaged_cache(AssetTable(&damaged, 1));
  EXPECT_FALSE(damaged_cache.bytes(damaged).has_value());
  EXPECT_FALSE(damaged_cache.bytes(damaged).has_value());
  // The damaged entry shares its key "/index.html" with a good entry of this cache's table, so
  // matching by key alone would wrongly answer "entry".
  EXPECT_FALSE(cache.bytes(damaged).has_value());
}

TEST(AssetLookup, ContentTypesByFileKind) {
  EXPECT_EQ(content_type_for("/index.html"), "text/html; charset=utf-8");
  EXPECT_EQ(content_type_for("/assets/index-RYECNpqo.js"), "text/javascript; charset=utf-8");
  EXPECT_EQ(content_type_for("/assets/index-BaC05dao.css"), "text/css; charset=utf-8");
  EXPECT_EQ(content_type_for("/assets/qimo-logo-C3SXAkIa.png"), "image/png");
  EXPECT_EQ(content_type_for("/assets/icon.svg"), "image/svg+xml");
  EXPECT_EQ(content_type_for("/unknown.bin"), "application/octet-stream");
}

// The table compiled from the web client's build answers every file of it,
// and unknown paths with the entry document.
TEST(EmbeddedAssets, HoldTheWebClientBuild) {
  const AssetTable table = embedded_assets();
  ASSERT_FALSE(table.empty());
  const AssetEntry* entry = find_asset(table, "/");
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->key, "/index.html");
  // Compares addresses: an unknown path must lead to the very entry that "/" gives, not just to
  // equal bytes.
  EXPECT_EQ(find_asset(table, "/orders"), entry);
  const std::string document = served(table, "/");
  EXPECT_NE(document.find("id=\"root\""), std::string::npos);
  EXPECT_NE(document.find("dir=\"rtl\""), std::string::npos);
  for (const AssetEntry& asset : table) {
    EXPECT_TRUE(asset.key.starts_with('/'));
    // Looking up a key must return that same element, so two entries with one key would fail here.
    EXPECT_EQ(find_asset(table, asset.key), &asset);
    EXPECT_TRUE(decompress(asset).has_value()) << asset.key;
  }
  DecodedAssets cache(table);
  for (const AssetEntry& asset : table) {
    const auto bytes = cache.bytes(asset);
    ASSERT_TRUE(bytes.has_value()) << asset.key;
    // raw_size is the length recorded in the table, and it has to agree with what decoding really
    // produces.
    EXPECT_EQ(bytes->size(), asset.raw_size) << asset.key;
  }
}

}  // namespace
}  // namespace qimo::assets
