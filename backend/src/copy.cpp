#include "copy.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <stdexcept>
#include <vector>

#include "db.h"
#include "db_engine.h"
#include "migrations.h"

namespace qimo {

namespace {

struct Table {
  std::string name;
  std::vector<std::string> columns;
  std::set<std::string> references;
  bool has_rowid = true;
};

// The source's tables, each after the tables it refers to.
std::vector<Table> tables_in_copy_order(Db& source) {
  std::vector<Table> tables;
  {
    auto stmt = source.query(
        "SELECT name, sql FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' "
        "ORDER BY name");
    while (stmt.step()) {
      Table table{stmt.text(0), {}, {}, true};
      std::string sql = stmt.text(1);
      std::transform(sql.begin(), sql.end(), sql.begin(), ::toupper);
      table.has_rowid = sql.find("WITHOUT ROWID") == std::string::npos;
      tables.push_back(std::move(table));
    }
  }
  for (auto& table : tables) {
    // Names come from the database's own catalogue, not from outside input.
    auto columns = source.query("SELECT name FROM pragma_table_info(?) ORDER BY cid", table.name);
    while (columns.step()) table.columns.push_back(columns.text(0));
    auto keys = source.query("SELECT \"table\" FROM pragma_foreign_key_list(?)", table.name);
    while (keys.step()) {
      if (keys.text(0) != table.name) table.references.insert(keys.text(0));
    }
  }
  std::vector<Table> ordered;
  std::set<std::string> done;
  while (!tables.empty()) {
    auto ready = std::find_if(tables.begin(), tables.end(), [&](const Table& table) {
      return std::all_of(table.references.begin(), table.references.end(),
                         [&](const std::string& name) { return done.count(name) > 0; });
    });
    if (ready == tables.end())
      throw std::runtime_error("the tables refer to each other in a circle");
    done.insert(ready->name);
    ordered.push_back(std::move(*ready));
    tables.erase(ready);
  }
  return ordered;
}

std::string joined(const std::vector<std::string>& names, const std::string& prefix = "") {
  std::string out;
  for (const auto& name : names) {
    if (!out.empty()) out += ", ";
    out += prefix + "\"" + name + "\"";
  }
  return out;
}

long long copy_table(Db& source, Db& target, const Table& table) {
  // SQLite's rowid goes into the server's rowid column, so lists ordered by
  // insertion keep their order.
  std::vector<std::string> columns = table.columns;
  std::string select = "SELECT " + joined(columns);
  if (table.has_rowid) {
    select = "SELECT rowid, " + joined(columns);
    columns.insert(columns.begin(), "rowid");
  }
  std::string marks;
  for (size_t i = 0; i < columns.size(); ++i) marks += i ? ", ?" : "?";
  std::string insert =
      "INSERT INTO \"" + table.name + "\" (" + joined(columns) + ") VALUES (" + marks + ")";
  long long rows = 0;
  auto read = source.query(select + " FROM \"" + table.name + "\"");
  while (read.step()) {
    // Every value goes as text (or NULL); the server reads it as its column's type.
    Stmt write = target.query(insert);
    for (int col = 0; col < static_cast<int>(columns.size()); ++col) {
      if (read.is_null(col)) {
        write.bind(col + 1, Null{});
      } else {
        write.bind(col + 1, read.text(col));
      }
    }
    write.step();
    ++rows;
  }
  // Identity columns continue after the copied values.
  auto identities = target.query(
      "SELECT column_name FROM information_schema.columns WHERE table_schema = current_schema() "
      "AND table_name = ? AND is_identity = 'YES'",
      table.name);
  std::vector<std::string> identity_columns;
  while (identities.step()) identity_columns.push_back(identities.text(0));
  for (const auto& column : identity_columns) {
    target.exec("SELECT setval(pg_get_serial_sequence('\"" + table.name + "\"', '" + column +
                "'), COALESCE((SELECT MAX(\"" + column + "\") FROM \"" + table.name +
                "\"), 0) + 1, false)");
  }
  return rows;
}

}  // namespace

long long copy_sqlite_to_server(const std::string& source_path, const std::string& target_url) {
  if (!is_server_location(target_url)) {
    throw std::runtime_error("the target must be a postgresql:// address");
  }
  Db source(source_path);
  migrate(source);
  Db target(target_url);
  SetupLock lock(target);
  migrate(target);
  // A service that started on it, or an earlier copy, made users: that data
  // is never overwritten. (A copy that failed left none.)
  if (target.scalar("SELECT 1 FROM users LIMIT 1")) {
    throw std::runtime_error(
        "the shop's database already holds data; copy into a new, empty database");
  }
  std::vector<Table> tables = tables_in_copy_order(source);
  ReadSnapshot snapshot(source);
  Transaction tx(target);
  // Rows the migrations made (the treasury's opening row) give way to the copied ones.
  for (auto it = tables.rbegin(); it != tables.rend(); ++it) {
    target.exec("DELETE FROM \"" + it->name + "\"");
  }
  long long rows = 0;
  for (const auto& table : tables) rows += copy_table(source, target, table);
  tx.commit();
  return rows;
}

}  // namespace qimo
