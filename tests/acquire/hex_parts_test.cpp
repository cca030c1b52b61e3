// The split read against the one reader in order: the same whole image
// buffer (decoded bytes and zeros after them) whether the parts line up, a
// part begins where the reader does not stand at a line start, or a part
// outgrows the room its estimate gave it.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "acquire/hex_parts.h"
#include "acquire/hex_reader.h"

namespace {

using tv::HexPartsResult;
using tv::HexSplit;
using tv::platform::FileHandle;
using tv::platform::FileOps;

// One text in memory, read by offset from any thread. A read that covers
// `failAt` fails; `statedSize` may claim more than the text holds.
struct MemoryFile {
  static const std::string* text;
  static uint64_t failAt;
  static std::atomic<int> reads;

  static int64_t ReadAt(FileHandle*, uint64_t offset, void* buffer, size_t capacity) {
    ++reads;
    if (failAt >= offset && failAt < offset + capacity) return -1;
    if (offset >= text->size()) return 0;
    const size_t n = std::min<uint64_t>(capacity, text->size() - offset);
    std::memcpy(buffer, text->data() + offset, n);
    return static_cast<int64_t>(n);
  }
};
const std::string* MemoryFile::text = nullptr;
uint64_t MemoryFile::failAt = UINT64_MAX;
std::atomic<int> MemoryFile::reads{0};

constexpr FileOps kMemoryFiles = {nullptr, nullptr, nullptr, nullptr, &MemoryFile::ReadAt};

// Small shares and chunks so that a few hundred kilobytes split eight ways.
constexpr HexSplit kSmall = {8, 16 * 1024, 64 * 1024};

struct Split {
  HexPartsResult result;
  std::vector<uint8_t> image;  // the whole buffer
};

Split DecodeInParts(const std::string& text, const HexSplit& split = kSmall,
                    uint64_t statedSize = 0, uint64_t failAt = UINT64_MAX) {
  MemoryFile::text = &text;
  MemoryFile::failAt = failAt;
  MemoryFile::reads = 0;
  const uint64_t size = statedSize ? statedSize : text.size();
  Split s{HexPartsResult::kNotSplit, std::vector<uint8_t>(tv::HexImageCapacity(size), 0)};
  s.result = tv::DecodeHexFileInParts(kMemoryFiles, nullptr, size, s.image.data(), s.image.size(),
                                      split);
  return s;
}

std::vector<uint8_t> DecodeInOrder(const std::string& text) {
  std::vector<uint8_t> image(tv::HexImageCapacity(text.size()), 0);
  tv::DecodeHexLog(text.data(), text.size(), image.data(), image.size());
  return image;
}

// Lines as the device library writes them, `perLine` bytes each (0-16).
std::string Lines(size_t lines, size_t perLine, uint32_t seed) {
  std::mt19937 random(seed);
  std::string text;
  for (size_t line = 0; line < lines; ++line) {
    char group[16];
    std::snprintf(group, sizeof group, "%08zX:", line * 16);
    text += group;
    for (size_t i = 0; i < perLine; ++i) {
      std::snprintf(group, sizeof group, " %02X", static_cast<unsigned>(random() & 0xFF));
      text += group;
    }
    text += " (................)\n";
  }
  return text;
}

TEST(HexParts, EveryKindOfTextGivesTheInOrderImage) {
  std::mt19937 random(7);
  // Characters that steer the reader: digits, separators, colons and both
  // run ends, so that line feeds fall in every state.
  const std::string alphabet = "0123456789abcdefABCDEF :::((\n\n\n\n.";
  std::string noise;
  for (size_t i = 0; i < 400 * 1024; ++i) noise += alphabet[random() % alphabet.size()];
  // A line feed right after each colon: no part begins at a line start.
  std::string afterColon;
  for (size_t line = 0; afterColon.size() < 300 * 1024; ++line) afterColon += "0000:\n4A 4B 4C\n";
  const struct Case {
    const char* name;
    std::string text;
  } cases[] = {
      {"full lines", Lines(6000, 16, 1)},
      {"every line length", [] {
         std::string t;
         for (size_t n = 0; n < 17 * 300; ++n) t += Lines(1, n % 17, static_cast<uint32_t>(n));
         return t;
       }()},
      // The first chunk has no data, so every room is far too small.
      {"sparse then dense", std::string(100 * 1024, '.') + "\n" + Lines(6000, 16, 2)},
      // The first chunk is dense, so the rooms spread far past the bytes.
      {"dense then sparse", Lines(1200, 16, 3) + Lines(9000, 0, 4)},
      {"line feeds after colons", afterColon},
      {"random characters", noise},
      {"CR LF lines", [] {
         std::string t = Lines(5000, 16, 5), out;
         for (char c : t) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
         return out;
       }()},
  };
  for (const Case& c : cases) {
    for (size_t parts : {2, 3, 8}) {
      SCOPED_TRACE(std::string(c.name) + ", parts " + std::to_string(parts));
      const HexSplit split{parts, kSmall.partBytes, kSmall.readChunk};
      const Split s = DecodeInParts(c.text, split);
      ASSERT_EQ(s.result, HexPartsResult::kDecoded);
      EXPECT_TRUE(s.image == DecodeInOrder(c.text));
    }
  }
}

TEST(HexParts, AFailedReadGivesNoImageAndAShortFileIsReadToItsEnd) {
  const std::string text = Lines(6000, 16, 9);
  // Two parts, so that the line-feed search at the second share's start
  // (a failure there leaves the whole file to the reader in order) is clear
  // of a failure in the first chunk, later in the first part, in the last.
  const HexSplit two{2, kSmall.partBytes, kSmall.readChunk};
  for (uint64_t at : {uint64_t{100}, uint64_t{text.size() / 4}, uint64_t{text.size() - 10}}) {
    SCOPED_TRACE(at);
    EXPECT_EQ(DecodeInParts(text, two, 0, at).result, HexPartsResult::kReadFailed);
  }
  EXPECT_EQ(DecodeInParts(text, two, 0, text.size() / 2 + 10).result, HexPartsResult::kNotSplit);
  // A file that holds less than its size said when the parts were laid out
  // ends in its last part, which reads to the end as the reader in order does.
  const std::string cut = text.substr(0, text.size() * 3 / 4);
  const Split s = DecodeInParts(cut, two, text.size());
  ASSERT_EQ(s.result, HexPartsResult::kDecoded);
  std::vector<uint8_t> expected(s.image.size(), 0);
  tv::DecodeHexLog(cut.data(), cut.size(), expected.data(), expected.size());
  EXPECT_TRUE(s.image == expected);
}

TEST(HexParts, WhatCannotBeSplitIsLeftToTheReaderInOrderUntouched) {
  const std::string lines = Lines(6000, 16, 11);
  // One share only; no line feed near a share's start; no offset reads.
  const struct Case {
    const char* name;
    std::string text;
    HexSplit split;
  } cases[] = {
      {"one share", lines, HexSplit{8, lines.size(), kSmall.readChunk}},
      {"one thread", lines, HexSplit{1, kSmall.partBytes, kSmall.readChunk}},
      {"no line feeds", std::string(400 * 1024, 'A'), kSmall},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Split s = DecodeInParts(c.text, c.split);
    EXPECT_EQ(s.result, HexPartsResult::kNotSplit);
    EXPECT_EQ(s.image, std::vector<uint8_t>(s.image.size(), 0));
  }
  FileOps inOrderOnly = kMemoryFiles;
  inOrderOnly.readAt = nullptr;
  std::vector<uint8_t> image(tv::HexImageCapacity(lines.size()));
  EXPECT_EQ(tv::DecodeHexFileInParts(inOrderOnly, nullptr, lines.size(), image.data(), image.size(),
                                     kSmall),
            HexPartsResult::kNotSplit);
}

TEST(HexReader, AReaderMadeFromAnothersPlaceGoesOnAsThatOneWould) {
  const std::string text = "00000000: 4A 4B 4C\n00000010: 5:\n 6A 7B (x:y)\n:  1 2 3";
  const std::vector<uint8_t> whole = DecodeInOrder(text);
  for (size_t cut = 0; cut <= text.size(); ++cut) {
    SCOPED_TRACE(cut);
    std::vector<uint8_t> image(whole.size(), 0);
    tv::HexLogReader first(image.data(), image.size());
    first.Feed(text.data(), cut);
    tv::HexLogReader rest(image.data(), image.size(), first.Where());
    rest.Feed(text.data() + cut, text.size() - cut);
    EXPECT_EQ(image, whole);
    EXPECT_EQ(rest.BytesDecoded(), tv::DecodeHexLog(text.data(), text.size(), image.data(), 0));
  }
}

}  // namespace
