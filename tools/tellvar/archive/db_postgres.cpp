// PostgreSQL through libpq. Values travel as text parameters (doubles in
// their shortest exact form); bulk rows go through COPY into a temporary
// table and from there into the archive, skipping rows already present.
#include <libpq-fe.h>

#include <charconv>
#include <cstring>

#include "db.h"
#include "log.h"

namespace tellvar::archive {
namespace {

// Unique keys make concurrent additions safe; these states say a
// transaction lost a race and may simply run again.
bool Retryable(const char* state) {
  return state != nullptr &&
         (std::strcmp(state, "40P01") == 0 || std::strcmp(state, "40001") == 0);
}

std::string WithoutPassword(const std::string& url) {
  // postgresql://user:secret@host/db -> postgresql://user@host/db
  const size_t scheme = url.find("://");
  const size_t at = url.find('@', scheme == std::string::npos ? 0 : scheme + 3);
  if (scheme == std::string::npos || at == std::string::npos) return url;
  const size_t colon = url.find(':', scheme + 3);
  if (colon == std::string::npos || colon > at) return url;
  return url.substr(0, colon) + url.substr(at);
}

std::string NumberText(double value) {
  char text[64];
  return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

std::string ParamText(const Value& v) {
  if (const auto* n = std::get_if<int64_t>(&v)) return std::to_string(*n);
  if (const auto* d = std::get_if<double>(&v)) return NumberText(*d);
  return std::get<std::string>(v);
}

// '?' to '$1', '$2', ... outside quoted literals.
std::string Numbered(const std::string& sql) {
  std::string out;
  int n = 0;
  bool quoted = false;
  for (char c : sql) {
    if (c == '\'') quoted = !quoted;
    if (c == '?' && !quoted) {
      out += "$" + std::to_string(++n);
    } else {
      out += c;
    }
  }
  return out;
}

void CopyField(const Value& v, std::string* line) {
  if (IsNull(v)) {
    *line += "\\N";
    return;
  }
  const std::string text = ParamText(v);
  for (char c : text) {
    switch (c) {
      case '\\': *line += "\\\\"; break;
      case '\t': *line += "\\t"; break;
      case '\n': *line += "\\n"; break;
      case '\r': *line += "\\r"; break;
      default: *line += c;
    }
  }
}

constexpr unsigned kInt8 = 20, kInt2 = 21, kInt4 = 23, kFloat4 = 700, kFloat8 = 701, kNumeric = 1700;

class PostgresDatabase : public Database {
 public:
  explicit PostgresDatabase(const std::string& url) : name_(WithoutPassword(url)) {
    conn_ = PQconnectdb(url.c_str());
    if (PQstatus(conn_) != CONNECTION_OK) {
      std::string why = PQerrorMessage(conn_);
      while (!why.empty() && (why.back() == '\n' || why.back() == ' ')) why.pop_back();
      // libpq's message runs over lines; one line for the user.
      std::string line;
      for (char c : why) {
        if (c == '\n' || c == '\t') c = ' ';
        if (c != ' ' || line.empty() || line.back() != ' ') line += c;
      }
      why = line;
      PQfinish(conn_);
      conn_ = nullptr;
      throw DatabaseError("cannot reach the archive server " + name_ + ": " + why);
    }
    PQsetErrorVerbosity(conn_, PQERRORS_TERSE);
    Query("SET client_min_messages = warning");
    Query("SET extra_float_digits = 3");
    Query("SET application_name = 'tellvar archive'");
  }
  ~PostgresDatabase() override { PQfinish(conn_); }

  Dialect dialect() const override { return Dialect::kPostgres; }
  const std::string& name() const override { return name_; }

  void Begin() override { Query("BEGIN"); }
  void Commit() override { Query("COMMIT"); }
  void Rollback() noexcept override {
    PGresult* result = PQexec(conn_, "ROLLBACK");
    PQclear(result);
  }
  // Two processes creating the schema at once would collide on its tables.
  void LockSchema() override { Query("SELECT pg_advisory_xact_lock(7431017)"); }

  bool HasTable(const std::string& table) override {
    return !Query("SELECT 1 FROM information_schema.tables WHERE table_schema = current_schema() "
                  "AND table_name = ?",
                  {table})
                .empty();
  }

  std::vector<Row> Query(const std::string& sql, const Row& params = {}) override {
    std::vector<Row> rows;
    ForEach(sql, params, [&](const Row& row) { rows.push_back(row); });
    return rows;
  }

  void ForEach(const std::string& sql, const Row& params,
               const std::function<void(const Row&)>& each) override {
    std::vector<std::string> texts(params.size());
    std::vector<const char*> values(params.size(), nullptr);
    for (size_t i = 0; i < params.size(); ++i) {
      if (IsNull(params[i])) continue;
      texts[i] = ParamText(params[i]);
      values[i] = texts[i].c_str();
    }
    if (!PQsendQueryParams(conn_, Numbered(sql).c_str(), static_cast<int>(params.size()), nullptr,
                           values.data(), nullptr, nullptr, 0)) {
      throw DatabaseError("lost the archive server " + name_ + ": " + PQerrorMessage(conn_));
    }
    // Row by row: a summary's samples need not fit in memory twice.
    PQsetSingleRowMode(conn_);
    Row row;
    std::string failure;
    bool retry = false;
    for (PGresult* result = PQgetResult(conn_); result != nullptr; result = PQgetResult(conn_)) {
      const ExecStatusType status = PQresultStatus(result);
      if (status != PGRES_SINGLE_TUPLE && status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
        // Drain the connection before reporting, so it stays usable for a rollback.
        if (failure.empty()) {
          try {
            Check(result);
          } catch (const RetryableError& e) {
            failure = e.what();
            retry = true;
          } catch (const ToolError& e) {
            failure = e.what();
          }
        } else {
          PQclear(result);
        }
        continue;
      }
      if (!failure.empty()) {
        PQclear(result);
        continue;
      }
      const int columns = PQnfields(result);
      for (int r = 0; r < PQntuples(result); ++r) {
        row.assign(columns, Value{});
        for (int c = 0; c < columns; ++c) {
          if (PQgetisnull(result, r, c)) continue;
          const char* text = PQgetvalue(result, r, c);
          const unsigned type = PQftype(result, c);
          if (type == kInt8 || type == kInt2 || type == kInt4) {
            row[c] = static_cast<int64_t>(std::strtoll(text, nullptr, 10));
          } else if (type == kFloat8 || type == kFloat4 || type == kNumeric) {
            if (type == kNumeric && std::strchr(text, '.') == nullptr) {
              row[c] = static_cast<int64_t>(std::strtoll(text, nullptr, 10));
            } else {
              row[c] = std::strtod(text, nullptr);
            }
          } else {
            row[c] = std::string(text, PQgetlength(result, r, c));
          }
        }
        each(row);
      }
      PQclear(result);
    }
    if (retry) throw RetryableError(failure);
    if (!failure.empty()) throw DatabaseError(failure);
  }

  void InsertIgnore(const std::string& table, const std::vector<std::string>& columns,
                    size_t count, const RowSource& fill,
                    const std::function<void(size_t)>& done, bool mayExist) override {
    if (count == 0) return;
    std::string list;
    for (size_t i = 0; i < columns.size(); ++i) list += (i ? ", " : "") + columns[i];
    const std::string staging = mayExist ? "tellvar_staging_" + table : table;
    if (mayExist) {
      Query("CREATE TEMPORARY TABLE IF NOT EXISTS " + staging + " AS SELECT " + list + " FROM " +
            table + " WITH NO DATA");
      Query("TRUNCATE " + staging);
    }
    PGresult* result = PQexec(conn_, ("COPY " + staging + " (" + list + ") FROM STDIN").c_str());
    if (PQresultStatus(result) != PGRES_COPY_IN) Check(result);
    PQclear(result);
    std::string chunk;
    Row row(columns.size());
    for (size_t r = 0; r < count; ++r) {
      fill(r, &row);
      for (size_t c = 0; c < row.size(); ++c) {
        if (c) chunk += '\t';
        CopyField(row[c], &chunk);
      }
      chunk += '\n';
      if (chunk.size() >= (1u << 20) || r + 1 == count) {
        if (PQputCopyData(conn_, chunk.data(), static_cast<int>(chunk.size())) != 1) {
          throw DatabaseError("the archive server " + name_ + " failed: " + PQerrorMessage(conn_));
        }
        chunk.clear();
        if (done) done(r + 1);
      }
    }
    if (PQputCopyEnd(conn_, nullptr) != 1) {
      throw DatabaseError("the archive server " + name_ + " failed: " + PQerrorMessage(conn_));
    }
    for (PGresult* end = PQgetResult(conn_); end != nullptr; end = PQgetResult(conn_)) Check(end, true);
    if (!mayExist) return;
    // In key order, so that concurrent additions lock rows in the same order.
    Query("INSERT INTO " + table + " (" + list + ") SELECT " + list + " FROM " + staging +
          " ORDER BY " + list + " ON CONFLICT DO NOTHING");
  }

 private:
  void Check(PGresult* result, bool clear = false) {
    const ExecStatusType status = PQresultStatus(result);
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) {
      if (clear) PQclear(result);
      return;
    }
    const char* state = PQresultErrorField(result, PG_DIAG_SQLSTATE);
    // The primary message alone: "permission denied for table logs".
    const char* primary = PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY);
    std::string why = primary != nullptr ? primary : PQresultErrorMessage(result);
    if (why.empty()) why = PQerrorMessage(conn_);
    while (!why.empty() && (why.back() == '\n' || why.back() == ' ')) why.pop_back();
    const std::string code = state != nullptr ? state : "";
    PQclear(result);
    if (Retryable(code.c_str())) throw RetryableError(why);
    if (PQstatus(conn_) != CONNECTION_OK) {
      throw DatabaseError("lost the archive server " + name_ + ": " + why);
    }
    if (code == "25006" || code == "42501") {
      throw DatabaseError("the archive " + name_ + " is read-only for this user: " + why);
    }
    if (code == "55P03") throw DatabaseError("the archive " + name_ + " is locked: " + why);
    throw DatabaseError("the archive server " + name_ + " failed: " + why);
  }

  std::string name_;
  PGconn* conn_ = nullptr;
};

}  // namespace

std::unique_ptr<Database> OpenPostgres(const std::string& url) {
  return std::make_unique<PostgresDatabase>(url);
}

}  // namespace tellvar::archive
