// Build tool: turns a folder (the web client's build) into C++ source holding
// the asset table, each file Brotli-compressed with its raw size beside it.
#include <brotli/encode.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return bytes.str();
}

std::string compress(const std::string& raw) {
  std::size_t size = BrotliEncoderMaxCompressedSize(raw.size());
  if (size == 0) size = raw.size() + 1024;
  std::string out(size, '\0');
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                             raw.size(), reinterpret_cast<const uint8_t*>(raw.data()), &size,
                             reinterpret_cast<uint8_t*>(out.data()))) {
    throw std::runtime_error("brotli compression failed");
  }
  out.resize(size);
  return out;
}

// A string literal of arbitrary bytes, split over lines (fast to compile).
void write_literal(std::ostream& out, const std::string& bytes) {
  static const char* kHex = "0123456789abcdef";
  out << "\n    \"";
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i > 0 && i % 64 == 0) out << "\"\n    \"";
    auto byte = static_cast<unsigned char>(bytes[i]);
    out << "\\x" << kHex[byte >> 4] << kHex[byte & 15];
  }
  out << "\"";
}

std::string c_string(const std::string& text) {
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

void write_if_changed(const fs::path& path, const std::string& text) {
  // Rewrite only on change so dependants are not rebuilt needlessly.
  if (fs::exists(path) && read_file(path) == text) return;
  std::ofstream(path, std::ios::binary) << text;
}

std::string asset_table_source(const fs::path& root) {
  std::vector<fs::path> files;
  for (const auto& item : fs::recursive_directory_iterator(root)) {
    if (item.is_regular_file()) files.push_back(item.path());
  }
  std::sort(files.begin(), files.end());
  if (files.empty()) throw std::runtime_error("no files in " + root.string());

  std::ostringstream out;
  out << "// Generated at build time from the web client's build. Do not edit.\n"
      << "#include \"assets/asset_table.h\"\n\n"
      << "namespace qimo::assets {\nnamespace {\n";
  std::vector<std::string> rows;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string raw = read_file(files[i]);
    const std::string packed = compress(raw);
    const std::string key = "/" + fs::relative(files[i], root).generic_string();
    out << "constexpr char kData" << i << "[] =";
    write_literal(out, packed);
    out << ";\n";
    rows.push_back("{" + c_string(key) + ", reinterpret_cast<const unsigned char*>(kData" +
                   std::to_string(i) + "), " + std::to_string(packed.size()) + ", " +
                   std::to_string(raw.size()) + "}");
  }
  out << "const AssetEntry kEntries[] = {\n";
  for (const std::string& row : rows) out << "    " << row << ",\n";
  out << "};\n}  // namespace\n\n"
      << "AssetTable embedded_assets() { return kEntries; }\n\n"
      << "}  // namespace qimo::assets\n";
  return out.str();
}

std::string text_constant_source(const std::string& symbol, const fs::path& file) {
  const std::string bytes = read_file(file);
  std::ostringstream out;
  out << "// Generated at build time from " << file.filename().string() << ". Do not edit.\n"
      << "#include <cstddef>\n\nnamespace qimo {\n"
      << "extern const char " << symbol << "[];\n"
      << "extern const std::size_t " << symbol << "Size;\n"
      << "const char " << symbol << "[] =";
  write_literal(out, bytes);
  out << ";\nconst std::size_t " << symbol << "Size = " << bytes.size() << ";\n"
      << "}  // namespace qimo\n";
  return out.str();
}

}  // namespace

// embed_assets table <folder> <output.cpp>      the asset table of a folder
// embed_assets text <symbol> <file> <output.cpp> one file as a constant (and its size)
int main(int argc, char** argv) {
  try {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 3 && args[0] == "table") {
      write_if_changed(args[2], asset_table_source(args[1]));
    } else if (args.size() == 4 && args[0] == "text") {
      write_if_changed(args[3], text_constant_source(args[1], args[2]));
    } else {
      std::cerr
          << "usage: embed_assets table <folder> <out.cpp> | text <symbol> <file> <out.cpp>\n";
      return 2;
    }
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "embed_assets: " << e.what() << "\n";
    return 1;
  }
}
