/*
 * Checks the scalar rules of the hex log decoder through its public calls. Decode feeds a text to
 * a fresh HexLogReader in pieces of a chosen length and returns just the decoded bytes, so one
 * expected byte list can be held against every way of cutting the text. The fixed cases pin down
 * the rules at colons, line ends and odd characters, and the random test compares chunked decoding
 * with feeding everything at once.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "acquire/hex_reader.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Decodes text fed in pieces of `chunk` characters (0: all at once).
Bytes Decode(const std::string& text, size_t chunk) {
  // The buffer size depends on the text length alone, so the check below also tests that
  // HexImageCapacity is large enough.
  Bytes image(tv::HexImageCapacity(text.size()), 0xCC);
  tv::HexLogReader reader(image.data(), image.size());
  // The step must not be 0 or the loop would stay where it is; empty text makes no Feed call at
  // all.
  if (chunk == 0) chunk = text.size() ? text.size() : 1;
  for (size_t at = 0; at < text.size(); at += chunk) {
    reader.Feed(text.data() + at, std::min(chunk, text.size() - at));
  }
  EXPECT_LE(reader.BytesDecoded(), image.size());
  image.resize(reader.BytesDecoded());
  return image;
}

TEST(HexReader, ByteRulesHoldForEveryChunking) {
  struct Case {
    const char* name;
    std::string text;
    Bytes bytes;
  };
  const std::vector<Case> cases = {
      {"upper and lower case", "0: 4a 4A fF\r\n", {0x4A, 0x4A, 0xFF}},
      {"non-digits count as 0", "0: G1 1G zz\r\n", {0x01, 0x10, 0x00}},
      {"8-bit characters count as 0", std::string("0: \xC3\xA9 ") + "7\xFF\r\n", {0x00, 0x70}},
      {"CRLF lines in the project's form",
       "00000000: 54 56 4C (TVL)\r\n00000003: 47 01 (G.)\r\n", {0x54, 0x56, 0x4C, 0x47, 0x01}},
      {"CRLF lines without the text column", "00000000: 01 02 03\r\n00000003: 04 05\r\n",
       {1, 2, 3, 4, 5}},
      // The LF separates the last group, so the next line's address is read as groups:
      // "000" "000" "03:" " 04" " 05" then the final LF ends the run.
      {"bare LF misreads each following line's start", "00000000: 01 02 03\n00000003: 04 05\n",
       {1, 2, 3, 0x00, 0x00, 0x03, 0x00, 0x00}},
      {"bare LF after a separator reads as written", "0: 01 02 \n0: 03 \n", {1, 2, 3}},
      {"no colon: nothing", "00000000 54 56 4C 47\r\n(TVLG)\r\n", {}},
      {"colon alone at the end", "abc:", {}},
      {"the character after the colon is skipped whatever it is", "0:x4A 4B\r\n", {0x4A, 0x4B}},
      {"a colon right after a colon is the skipped character", "::4A\r\n", {0x4A}},
      {"colon in the text column starts a new run", "0: 4A (.:.5B\r\n", {0x4A, 0x5B}},
      {"a colon inside a run is a digit or separator", "0: 4:5A:\r\n", {0x40, 0xA0}},
      {"a blank before CR makes CR a group", "0: 4A \r\n", {0x4A, 0x00}},
      {"an opening parenthesis in a digit position is a digit", "0: 4( 5\r\n", {0x40, 0x50}},
      {"last byte without line end", "0: 4A 4B", {0x4A, 0x4B}},
      {"half group at the end yields nothing", "0: 4A 4", {0x4A}},
      {"empty text", "", {}},
  };
  for (const Case& c : cases) {
    // Chunk 0 feeds the whole text; 1 to 7 put cuts between the digits of a group, after the colon
    // and inside CR LF.
    for (size_t chunk = 0; chunk <= 7; ++chunk) {
      EXPECT_EQ(Decode(c.text, chunk), c.bytes) << c.name << ", chunks of " << chunk;
    }
  }
}

TEST(HexReader, CapacityIsAThirdOfTheSizePlusOne) {
  EXPECT_EQ(tv::HexImageCapacity(0), 1u);
  EXPECT_EQ(tv::HexImageCapacity(2), 1u);
  EXPECT_EQ(tv::HexImageCapacity(3), 2u);
  EXPECT_EQ(tv::HexImageCapacity(300), 101u);
}

TEST(HexReader, NeverWritesPastItsCapacity) {
  uint8_t image[3] = {0xCC, 0xCC, 0xCC};
  // The return value counts all three groups although the capacity is 2, so a caller must not take
  // it as the number of bytes stored.
  EXPECT_EQ(tv::DecodeHexLog("0: 01 02 03", 11, image, 2), 3u);
  EXPECT_EQ(image[0], 0x01);
  EXPECT_EQ(image[1], 0x02);
  EXPECT_EQ(image[2], 0xCC);
}

// Any text, in any chunking, decodes alike and fits the image buffer size.
TEST(HexReader, RandomTextFitsAndIgnoresChunking) {
  const char alphabet[] = ":(\n\r 0aFG)";
  std::mt19937 random(20240601);
  for (int round = 0; round < 3000; ++round) {
    std::string text(random() % 64, ' ');
    // The size less one leaves out the terminating NUL of the literal.
    for (char& c : text) c = alphabet[random() % (sizeof alphabet - 1)];
    const Bytes whole = Decode(text, 0);
    ASSERT_EQ(Decode(text, 1 + random() % 9), whole) << text;
  }
}

}  // namespace
