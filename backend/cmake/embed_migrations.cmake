# Writes a C++ source holding every schema/NNN_*.sql file, in order, as the
# list of migrations. A migration is written once in the common SQL; a file
# NNN_name.<engine>.sql beside it (engine: sqlite or postgres) replaces it on
# that engine where the two must differ. Run at build time with -DSCHEMA_DIR
# and -DOUTPUT.
file(GLOB files "${SCHEMA_DIR}/[0-9][0-9][0-9]_*.sql")
list(FILTER files EXCLUDE REGEX "\\.(sqlite|postgres)\\.sql$")
list(SORT files)
set(body "")
foreach(file IN LISTS files)
  get_filename_component(name "${file}" NAME_WE)
  file(READ "${file}" sql)
  set(entry "    {\"${name}\", R\"qimosql(${sql})qimosql\"")
  foreach(engine sqlite postgres)
    set(variant "${SCHEMA_DIR}/${name}.${engine}.sql")
    if(EXISTS "${variant}")
      file(READ "${variant}" own)
      string(APPEND entry ", R\"qimosql(${own})qimosql\"")
    else()
      string(APPEND entry ", {}")
    endif()
  endforeach()
  string(APPEND body "${entry}},\n")
endforeach()
file(WRITE "${OUTPUT}.tmp"
  "// Generated from backend/schema at build time.\n"
  "#include \"migrations.h\"\n\n"
  "namespace qimo {\n\n"
  "const std::vector<Migration>& migrations() {\n"
  "  static const std::vector<Migration> list = {\n${body}  };\n"
  "  return list;\n}\n\n}  // namespace qimo\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
