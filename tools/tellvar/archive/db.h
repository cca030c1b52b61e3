// The archive's database, SQLite or PostgreSQL behind one small interface:
// statements take '?' placeholders and bound values only, never pasted text.
#ifndef TELLVAR_TOOL_ARCHIVE_DB_H
#define TELLVAR_TOOL_ARCHIVE_DB_H

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "log.h"

namespace tellvar::archive {

using Value = std::variant<std::monostate, int64_t, double, std::string>;
using Row = std::vector<Value>;

inline bool IsNull(const Value& v) { return std::holds_alternative<std::monostate>(v); }
int64_t AsInt(const Value& v);        // 0 for NULL
double AsDouble(const Value& v);      // 0 for NULL
std::string AsText(const Value& v);   // "" for NULL

enum class Dialect { kSqlite, kPostgres };

// The database itself failed (locked, read-only, full, gone): no later log
// of the same run can do better.
struct DatabaseError : ToolError {
  using ToolError::ToolError;
};

// Thrown when a transaction lost a race it may win when run again (a
// deadlock or serialization failure under concurrent additions).
struct RetryableError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class Database {
 public:
  virtual ~Database() = default;
  virtual Dialect dialect() const = 0;
  // "tellvar.db" or the server URL without its password, for messages.
  virtual const std::string& name() const = 0;

  virtual void Begin() = 0;  // a write transaction
  virtual void Commit() = 0;
  virtual void Rollback() noexcept = 0;
  // Serializes schema changes between processes within the transaction.
  virtual void LockSchema() = 0;

  virtual std::vector<Row> Query(const std::string& sql, const Row& params = {}) = 0;
  void Exec(const std::string& sql, const Row& params = {}) { Query(sql, params); }
  // Hands each row to `each` as it comes, for results too large to hold as rows.
  virtual void ForEach(const std::string& sql, const Row& params,
                       const std::function<void(const Row&)>& each) = 0;
  // Whether a table exists (before the schema is known to be there).
  virtual bool HasTable(const std::string& table) = 0;
  // Adds rows whose key is not there yet and skips the others, in bulk:
  // prepared statements in SQLite, COPY in PostgreSQL. `done` is called
  // with the count of rows handled so far.
  // `fill` writes row i into the row it is given, so that millions of
  // samples need not be held as rows at once.
  using RowSource = std::function<void(size_t, Row*)>;
  // `mayExist` false promises that no row's key is there yet (rows of a
  // parent this transaction created), which spares PostgreSQL the staging.
  virtual void InsertIgnore(const std::string& table, const std::vector<std::string>& columns,
                            size_t count, const RowSource& fill,
                            const std::function<void(size_t)>& done = {}, bool mayExist = true) = 0;
};

struct OpenOptions {
  bool create = false;  // a missing SQLite file is created (add) or refused (queries)
};

// `target` is a path, or a postgresql:// or postgres:// URL. Throws ToolError.
std::unique_ptr<Database> OpenDatabase(const std::string& target, const OpenOptions& options);
std::unique_ptr<Database> OpenSqlite(const std::string& path, const OpenOptions& options);
std::unique_ptr<Database> OpenPostgres(const std::string& url);

// --db, else TELLVAR_DB, else tellvar.db in the current directory.
std::string DatabaseTarget(const std::string& option);
bool IsPostgresUrl(const std::string& target);

}  // namespace tellvar::archive

#endif
