// SQLite: one file, a rollback journal, and foreign keys enforced. A write
// waits for another writer up to the busy timeout, then says the file is locked.
#include <sqlite3.h>
#include <sys/stat.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>

#include "db.h"
#include "log.h"

namespace tellvar::archive {
namespace {

// Runs the Database interface on one SQLite connection that the object opens in its constructor
// and closes in its destructor. SQL is prepared into a scoped statement, values are bound by
// position, and result rows are turned into Values one at a time; Query just collects what ForEach
// streams. Bulk inserts have their own loop, which runs one prepared statement again and again.
// Failures to prepare, bind or step all end in Fail, which throws a DatabaseError worded by the
// kind of failure.
class Statement {
 public:
  // A failed prepare leaves stmt_ null, so nothing leaks when fail throws out of the constructor
  // and the destructor is not run.
  Statement(sqlite3* db, const std::string& sql, const std::function<void(int)>& fail) {
    if (sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &stmt_, nullptr) != SQLITE_OK) {
      fail(sqlite3_errcode(db));
    }
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  sqlite3_stmt* get() const { return stmt_; }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

// The variable is in seconds and may be a fraction: "2.5" gives 2500. Text that is not a number
// gives 0, which turns waiting off.
int WaitMilliseconds() {
  const char* env = std::getenv("TELLVAR_DB_WAIT");
  if (env == nullptr || *env == '\0') return 10000;
  return static_cast<int>(std::strtod(env, nullptr) * 1000);
}

class SqliteDatabase : public Database {
 public:
  SqliteDatabase(const std::string& path, const OpenOptions& options) : name_(path) {
    struct stat info {};
    // A file: URI (file:tellvar.db?mode=ro) is SQLite's to interpret.
    const bool exists = path.rfind("file:", 0) == 0 || stat(path.c_str(), &info) == 0;
    if (!exists && !options.create) {
      throw DatabaseError("there is no archive at " + path + " (tellvar archive add creates it)");
    }
    // NOMUTEX leaves out SQLite's own locking, so one connection must not be used by two threads
    // at once.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX | (options.create ? SQLITE_OPEN_CREATE : 0);
    const int rc = sqlite3_open_v2(path.c_str(), &db_, flags, nullptr);
    if (rc != SQLITE_OK) {
      // SQLite usually hands back a handle even when opening fails. The message belongs to that
      // handle, so it is copied before the close, and the close is done here because a throwing
      // constructor runs no destructor.
      const std::string why = db_ != nullptr ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
      sqlite3_close(db_);
      db_ = nullptr;
      if (rc == SQLITE_READONLY || rc == SQLITE_CANTOPEN) {
        throw DatabaseError("cannot open the archive " + path + " for writing: " + why);
      }
      throw DatabaseError("cannot open the archive " + path + ": " + why);
    }
    sqlite3_extended_result_codes(db_, 0);
    sqlite3_busy_timeout(db_, WaitMilliseconds());
    // SQLite keeps this setting per connection, off by default, and ignores a change inside a
    // transaction, so it is made here before any Begin.
    Query("PRAGMA foreign_keys = ON");
    // A log's samples go in as one transaction: room for them in memory.
    Query("PRAGMA cache_size = -65536");
  }
  ~SqliteDatabase() override { sqlite3_close(db_); }

  Dialect dialect() const override { return Dialect::kSqlite; }
  const std::string& name() const override { return name_; }

  // IMMEDIATE takes the write lock now, so a busy database is reported
  // before any work is done rather than at the first write.
  void Begin() override { Query("BEGIN IMMEDIATE"); }
  void Commit() override { Query("COMMIT"); }
  // Autocommit is on when no transaction is open, for example after SQLite has rolled back by
  // itself on an error; then there is nothing to undo. The result of the rollback is ignored, so
  // an error already on its way is not replaced.
  void Rollback() noexcept override {
    if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  }
  // Nothing to do: the transaction from Begin already holds the file's single write lock.
  void LockSchema() override {}

  bool HasTable(const std::string& table) override {
    return !Query("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?", {table}).empty();
  }

  std::vector<Row> Query(const std::string& sql, const Row& params = {}) override {
    std::vector<Row> rows;
    ForEach(sql, params, [&](const Row& row) { rows.push_back(row); });
    return rows;
  }

  // The same Row is refilled for each result, so a callback must copy what it wants to keep. If
  // the callback throws, the statement is still finalized.
  void ForEach(const std::string& sql, const Row& params,
               const std::function<void(const Row&)>& each) override {
    Statement stmt(db_, sql, [&](int rc) { Fail(rc); });
    Bind(stmt.get(), params);
    Row row;
    for (;;) {
      const int rc = sqlite3_step(stmt.get());
      if (rc == SQLITE_DONE) break;
      if (rc != SQLITE_ROW) Fail(rc);
      const int n = sqlite3_column_count(stmt.get());
      row.resize(n);
      for (int i = 0; i < n; ++i) {
        switch (sqlite3_column_type(stmt.get(), i)) {
          case SQLITE_INTEGER: row[i] = static_cast<int64_t>(sqlite3_column_int64(stmt.get(), i)); break;
          case SQLITE_FLOAT: row[i] = sqlite3_column_double(stmt.get(), i); break;
          case SQLITE_NULL: row[i] = std::monostate{}; break;
          // Text and blobs both land here. The text is fetched before its length, because fetching
          // may convert the value and change the byte count.
          default:
            row[i] = std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), i)),
                                 sqlite3_column_bytes(stmt.get(), i));
        }
      }
      each(row);
    }
  }

  // Skips rows that collide with a unique or primary key; other broken constraints still reach
  // Fail. No transaction is started here, so without a Begin by the caller each row is committed
  // on its own.
  void InsertIgnore(const std::string& table, const std::vector<std::string>& columns,
                    size_t count, const RowSource& fill,
                    const std::function<void(size_t)>& done, bool) override {
    if (count == 0) return;
    std::string sql = "INSERT INTO " + table + " (";
    std::string marks;
    for (size_t i = 0; i < columns.size(); ++i) {
      sql += (i ? ", " : "") + columns[i];
      marks += i ? ", ?" : "?";
    }
    sql += ") VALUES (" + marks + ") ON CONFLICT DO NOTHING";
    Statement stmt(db_, sql, [&](int rc) { Fail(rc); });
    // One buffer serves all rows: a column that fill leaves alone keeps the value of the row
    // before.
    Row row(columns.size());
    for (size_t r = 0; r < count; ++r) {
      fill(r, &row);
      Bind(stmt.get(), row);
      const int rc = sqlite3_step(stmt.get());
      if (rc != SQLITE_DONE) Fail(rc);
      // SQLite refuses new bindings on a statement that has been stepped and not reset.
      sqlite3_reset(stmt.get());
      // Progress for 150000 rows is reported at 65536, 131072 and, after the loop, 150000.
      if (done && (r + 1) % 65536 == 0) done(r + 1);
    }
    if (done) done(count);
  }

 private:
  // Parameter positions start at 1 in SQLite, hence i + 1. Clearing first makes a position without
  // a value null instead of a leftover from the previous row.
  void Bind(sqlite3_stmt* stmt, const Row& params) {
    sqlite3_clear_bindings(stmt);
    for (size_t i = 0; i < params.size(); ++i) {
      const int at = static_cast<int>(i + 1);
      const Value& v = params[i];
      int rc = SQLITE_OK;
      if (const auto* n = std::get_if<int64_t>(&v)) {
        rc = sqlite3_bind_int64(stmt, at, *n);
      } else if (const auto* d = std::get_if<double>(&v)) {
        rc = sqlite3_bind_double(stmt, at, *d);
      } else if (const auto* s = std::get_if<std::string>(&v)) {
        // TRANSIENT makes SQLite copy the text, so the caller's row may change afterwards.
        rc = sqlite3_bind_text(stmt, at, s->data(), static_cast<int>(s->size()), SQLITE_TRANSIENT);
      } else {
        rc = sqlite3_bind_null(stmt, at);
      }
      if (rc != SQLITE_OK) Fail(rc);
    }
  }

  // The message is read first, before another call on the connection can replace it. The mask
  // keeps the primary code, which is the low byte of an extended one.
  [[noreturn]] void Fail(int rc) {
    const std::string why = sqlite3_errmsg(db_);
    switch (rc & 0xff) {
      case SQLITE_BUSY:
      case SQLITE_LOCKED:
        char waited[32];
        std::snprintf(waited, sizeof waited, "%g", WaitMilliseconds() / 1000.0);
        throw DatabaseError("the archive " + name_ + " is locked by another process (waited " +
                            waited + " s; TELLVAR_DB_WAIT sets how long)");
      case SQLITE_READONLY:
        throw DatabaseError("the archive " + name_ + " is read-only: " + why);
      case SQLITE_FULL:
        throw DatabaseError("the archive " + name_ + " is full (no room left on its disk)");
      case SQLITE_NOTADB:
      case SQLITE_CORRUPT:
        throw DatabaseError(name_ + " is not a usable SQLite database: " + why);
      case SQLITE_CONSTRAINT:
        throw DatabaseError("the archive " + name_ + " refused a row: " + why);
      default:
        throw DatabaseError("the archive " + name_ + " failed: " + why);
    }
  }

  std::string name_;
  sqlite3* db_ = nullptr;
};

}  // namespace

std::unique_ptr<Database> OpenSqlite(const std::string& path, const OpenOptions& options) {
  return std::make_unique<SqliteDatabase>(path, options);
}

}  // namespace tellvar::archive
