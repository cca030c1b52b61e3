// The tool's parts that a run of the whole tool shows only indirectly.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>

#include "json_writer.h"
#include "log.h"
#include "output_buffer.h"
#include "parse.h"
#include "text.h"

namespace {

using tellvar::OutputBuffer;

// Both bounds belong to the range: with 0 to 4, "4" is read and "5" is refused. Blanks, a plus
// sign or trailing characters refuse the whole text.
TEST(ToolParts, IntegersAreReadWhollyInDecimalAndInRange) {
  struct Case {
    const char* text;
    int64_t min, max;
    bool ok;
    int64_t value;
  };
  const Case cases[] = {
      {"0", 0, 4, true, 0},
      {"4", 0, 4, true, 4},
      {"010", 0, 100, true, 10},  // decimal, never octal
      {"-1", -5, 5, true, -1},
      {"-9223372036854775808", INT64_MIN, INT64_MAX, true, INT64_MIN},
      {"9223372036854775807", INT64_MIN, INT64_MAX, true, INT64_MAX},
      {"5", 0, 4, false, 0},
      {"4294967297", 0, 4, false, 0},  // would wrap to 1 in 32 bits
      {"4294967308", 0, 23, false, 0},  // would wrap to 12
      {"9223372036854775808", INT64_MIN, INT64_MAX, false, 0},
      {"18446744073709551617", INT64_MIN, INT64_MAX, false, 0},
      {"0x0C", 0, 24, false, 0},
      {"2junk", 0, 24, false, 0},
      {"2;60", 0, 24, false, 0},
      {" 1", 0, 4, false, 0},
      {"1 ", 0, 4, false, 0},
      {"+1", 0, 4, false, 0},
      {"1e2", 0, 1000, false, 0},
      {"1.0", 0, 4, false, 0},
      {"", 0, 4, false, 0},
      {"-", -4, 4, false, 0},
  };
  for (const Case& c : cases) {
    // None of the table's values equals this start value, so a parse that reports success without
    // storing a result fails the comparison.
    int64_t value = -12345;
    EXPECT_EQ(tellvar::ParseInteger(c.text, c.min, c.max, &value), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(value, c.value) << c.text;
    }
  }
}

TEST(ToolParts, DecimalsAreFiniteAndPlain) {
  struct Case {
    const char* text;
    bool ok;
    double value;
  };
  // A number that overflows is refused like a written infinity: 1e400 is past the largest double,
  // 1e300 is not.
  const Case cases[] = {
      {"30", true, 30},      {"30.5", true, 30.5}, {"-2.25", true, -2.25}, {".5", true, 0.5},
      {"5.", true, 5},       {"1e2", true, 100},   {"1E-2", true, 0.01},   {"1e300", true, 1e300},
      {"nan", false, 0},     {"NaN", false, 0},    {"inf", false, 0},      {"-inf", false, 0},
      {"infinity", false, 0}, {"1e400", false, 0}, {"0x10", false, 0},     {"30 ", false, 0},
      {" 30", false, 0},     {"30junk", false, 0}, {"+5", false, 0},       {"", false, 0},
      {".", false, 0},       {"1e", false, 0},     {"1,5", false, 0},
  };
  for (const Case& c : cases) {
    double value = -1;
    EXPECT_EQ(tellvar::ParseDecimal(c.text, &value), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(value, c.value) << c.text;
    }
  }
}

// A C1 control arrives as two UTF-8 bytes and is shown by its code point: C2 9B becomes \x9B,
// while the degree sign C2 B0 passes unchanged.
TEST(ToolParts, ControlCharactersFromALogAreShownAsEscapes) {
  const std::pair<std::string, std::string> cases[] = {
      {"TVSIMLOG000000001", "TVSIMLOG000000001"},
      {"\x1B[2J\x1B]0;owned\x07", "\\x1B[2J\\x1B]0;owned\\x07"},
      {"line\r\nnext\ttab", "line\\x0D\\x0Anext\\x09tab"},
      {"del\x7F", "del\\x7F"},
      {"c1 \xC2\x9B" "31m \xC2\x9D", "c1 \\x9B31m \\x9D"},    // U+009B CSI, U+009D OSC
      {"\xC2\xB0" "C \xE2\x82\xAC", "\xC2\xB0" "C \xE2\x82\xAC"},  // printable UTF-8 stays
  };
  for (const auto& [text, shown] : cases) EXPECT_EQ(tellvar::Printable(text), shown) << shown;
  // Tables align on what is shown.
  tellvar::Table table({"VIN", "N"}, {false, true});
  // The three raw characters are shown as six, so VIN is padded to six and the two-blank gap
  // follows: five blanks before N.
  table.AddRow({"a\x1B" "b", "1"});
  EXPECT_EQ(table.Render(""), "VIN     N\na\\x1Bb  1\n");
}

// FormatDouble returns the end of what it wrote, so the string is built from a pointer range and
// needs no terminator.
std::string JsonNumber(double value) {
  char text[tellvar::JsonWriter::kDoubleRoom];
  return std::string(text, tellvar::JsonWriter::FormatDouble(text, value));
}

TEST(ToolParts, JsonWritesNonFiniteNumbersAsStringsAndNeverAsNull) {
  EXPECT_EQ(JsonNumber(std::numeric_limits<double>::quiet_NaN()), "\"NaN\"");
  EXPECT_EQ(JsonNumber(std::numeric_limits<double>::infinity()), "\"Infinity\"");
  EXPECT_EQ(JsonNumber(-std::numeric_limits<double>::infinity()), "\"-Infinity\"");
  OutputBuffer out;
  tellvar::JsonWriter w(&out);
  w.BeginArray();
  w.Double(std::nan(""));
  w.Null();
  w.Double(1.5);
  w.EndArray();
  EXPECT_EQ(out.str(), "[\n  \"NaN\",\n  null,\n  1.5\n]");
}

// Whole numbers take a shortcut in both formats: it must give the text of the
// general path, for every whole number up to a million and a spread to 1e15.
TEST(ToolParts, NumberShortcutsGiveTheTextsOfTheGeneralFormatters) {
  int mismatches = 0;
  auto check = [&](double value) {
    char general[64];
    // The text is copied into a string at once because the next line writes into the same array.
    const std::string json(general, nlohmann::detail::to_chars(general, general + 64, value));
    const std::string csv(general, std::to_chars(general, general + 64, value).ptr);
    char shortest[tellvar::kShortestRoom];
    const std::string fast(shortest, tellvar::ShortestChars(shortest, value));
    if (JsonNumber(value) != json || fast != csv) {
      // The first five mismatches are printed, the rest just counted, so a broken shortcut does
      // not flood the log with millions of lines.
      if (++mismatches <= 5) ADD_FAILURE() << JsonNumber(value) << " / " << fast << " for " << json;
    }
  };
  for (int64_t i = -1000000; i <= 1000000; ++i) check(static_cast<double>(i));
  std::mt19937_64 random(7);
  for (int i = 0; i < 200000; ++i) {
    // The remainder runs from 0 to 1999999999999999, so the checked values run from -1e15 to 1e15
    // - 1.
    check(static_cast<double>(static_cast<int64_t>(random() % 2000000000000000) - 1000000000000000));
    // Division by 1024 is exact in binary, which gives fractions with long decimal texts: 1/1024
    // is 0.0009765625.
    check(static_cast<double>(random() % 1000000) / 1024.0);
  }
  // Negative zero equals 0 in a comparison and loses its sign as an integer, so a shortcut for
  // whole numbers has to tell the two apart. 5e-324 is the smallest positive double.
  for (double special : {0.0, -0.0, 99999.5, 100000.0, -100000.0, 1e15, -1e15, 1e16, 5e-324, 1e-5}) {
    check(special);
  }
  EXPECT_EQ(mismatches, 0);
}

TEST(ToolParts, OutputBufferStreamsInBoundedMemoryAndFailsOnAFullSink) {
  std::FILE* sink = std::tmpfile();
  ASSERT_NE(sink, nullptr);
  std::string expected;
  {
    OutputBuffer out(sink, 64);
    for (int i = 0; i < 1000; ++i) {
      const std::string line = std::to_string(i) + ",";
      out.Append(line);
      expected += line;
      char* at = out.Claim(100);  // larger than the buffer: grows once, only as asked
      at = std::to_chars(at, at + 100, i * 3).ptr;
      out.Commit(at);
      expected += std::to_string(i * 3);
      out.Append('\n');
      expected += '\n';
    }
    // What is still buffered has to reach the sink before it is rewound and read below.
    out.Flush();
  }
  std::rewind(sink);
  // One byte more than expected is asked for, so surplus output shows up as a longer text instead
  // of being cut off unseen.
  std::string written(expected.size() + 1, '\0');
  written.resize(std::fread(&written[0], 1, written.size(), sink));
  std::fclose(sink);
  EXPECT_EQ(written, expected);

  // Nothing appended to a buffer that has no storage yet (the sanitizer build
  // catches a copy through its null cursor).
  OutputBuffer empty;
  empty.Append(std::string());
  EXPECT_EQ(empty.str(), "");

  // Fixed texts copied as blocks: short ones padded, long ones whole.
  const tellvar::Piece shortPiece(",Vehicle Speed,kph,");
  const tellvar::Piece longPiece("," + std::string(100, 'x') + ",");
  OutputBuffer pieces;
  // Room for two padded short pieces and the long one of 102 characters. Put returns the end of
  // the text without its padding, so the next piece overwrites that padding.
  char* at = pieces.Claim(2 * tellvar::Piece::kRoom + 200);
  at = shortPiece.Put(at);
  at = longPiece.Put(at);
  pieces.Commit(shortPiece.Put(at));
  EXPECT_EQ(pieces.str(), ",Vehicle Speed,kph,," + std::string(100, 'x') + ",,Vehicle Speed,kph,");

#ifdef TV_TOOL_POSIX
  std::FILE* full = std::fopen("/dev/full", "wb");
  if (full == nullptr) GTEST_SKIP() << "no /dev/full";
  OutputBuffer out(full, 4096);
  try {
    // The loop appends 100000 bytes through a buffer of 4096, so the error may come out of Append
    // before Flush is reached; the try block covers both.
    for (int i = 0; i < 10000; ++i) out.Append("0123456789");
    out.Flush();
    ADD_FAILURE() << "a write to /dev/full succeeded";
  } catch (const tellvar::ToolError& e) {
    EXPECT_EQ(e.status(), 1);
    EXPECT_STREQ(e.what(), "cannot write the output: No space left on device");
  }
  std::fclose(full);
#endif
}

}  // namespace
