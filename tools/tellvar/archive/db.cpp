#include "db.h"

#include <cstdlib>

#include "log.h"

namespace tellvar::archive {

int64_t AsInt(const Value& v) {
  if (const auto* i = std::get_if<int64_t>(&v)) return *i;
  if (const auto* d = std::get_if<double>(&v)) return static_cast<int64_t>(*d);
  if (const auto* s = std::get_if<std::string>(&v)) return std::strtoll(s->c_str(), nullptr, 10);
  return 0;
}

double AsDouble(const Value& v) {
  if (const auto* d = std::get_if<double>(&v)) return *d;
  if (const auto* i = std::get_if<int64_t>(&v)) return static_cast<double>(*i);
  if (const auto* s = std::get_if<std::string>(&v)) return std::strtod(s->c_str(), nullptr);
  return 0;
}

std::string AsText(const Value& v) {
  if (const auto* s = std::get_if<std::string>(&v)) return *s;
  if (const auto* i = std::get_if<int64_t>(&v)) return std::to_string(*i);
  if (const auto* d = std::get_if<double>(&v)) return std::to_string(*d);
  return "";
}

bool IsPostgresUrl(const std::string& target) {
  return target.rfind("postgresql://", 0) == 0 || target.rfind("postgres://", 0) == 0;
}

std::string DatabaseTarget(const std::string& option) {
  if (!option.empty()) return option;
  const char* env = std::getenv("TELLVAR_DB");
  if (env != nullptr && *env != '\0') return env;
  return "tellvar.db";
}

std::unique_ptr<Database> OpenDatabase(const std::string& target, const OpenOptions& options) {
  if (IsPostgresUrl(target)) return OpenPostgres(target);
  return OpenSqlite(target, options);
}

}  // namespace tellvar::archive
