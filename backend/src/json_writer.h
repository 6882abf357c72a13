// Writes JSON text straight into a string, for large lists where building a
// document tree first would cost more than the query itself.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qimo {

class JsonWriter {
 public:
  JsonWriter& begin_object();
  JsonWriter& end_object();
  JsonWriter& begin_array();
  JsonWriter& end_array();
  JsonWriter& key(std::string_view name);
  JsonWriter& value(std::string_view text);
  JsonWriter& value(const char* text) { return value(std::string_view(text)); }
  JsonWriter& value(std::int64_t number);
  JsonWriter& value(bool flag);
  JsonWriter& null();

  std::string take() { return std::move(out_); }

 private:
  void separate();  // the comma before a value, unless it is the first
  std::string out_;
  std::vector<bool> first_;
  bool after_key_ = false;
};

}  // namespace qimo
