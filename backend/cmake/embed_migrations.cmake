# Writes a C++ source holding every schema/NNN_*.sql file, in order, as the
# list of migrations. Run at build time with -DSCHEMA_DIR and -DOUTPUT.
file(GLOB files "${SCHEMA_DIR}/[0-9][0-9][0-9]_*.sql")
list(SORT files)
set(body "")
foreach(file IN LISTS files)
  file(READ "${file}" sql)
  string(APPEND body "    R\"qimosql(${sql})qimosql\",\n")
endforeach()
file(WRITE "${OUTPUT}.tmp"
  "// Generated from backend/schema at build time.\n"
  "#include \"migrations.h\"\n\n"
  "namespace qimo {\n\n"
  "const std::vector<std::string_view>& migrations() {\n"
  "  static const std::vector<std::string_view> list = {\n${body}  };\n"
  "  return list;\n}\n\n}  // namespace qimo\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
