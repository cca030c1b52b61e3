// Where two long texts first differ, with some context, rather than both in full.
#ifndef TV_TESTS_SUPPORT_TEXT_DIFF_H
#define TV_TESTS_SUPPORT_TEXT_DIFF_H

#include <string>

namespace tvtest {

// "" when the texts are the same.
inline std::string FirstDifference(const std::string& actual, const std::string& expected) {
  size_t at = 0;
  while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
  if (at == actual.size() && at == expected.size()) return "";
  const size_t from = at < 80 ? 0 : at - 80;
  return "byte " + std::to_string(at) + " of " + std::to_string(actual.size()) + " (expected " +
         std::to_string(expected.size()) + "):\n  got      ..." + actual.substr(from, 160) +
         "\n  expected ..." + expected.substr(from, 160);
}

}  // namespace tvtest

#endif
