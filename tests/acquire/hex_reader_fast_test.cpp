// The block kernels against the byte-at-a-time state machine: same decoded
// count and the same whole image buffer (so nothing is written past the end
// of a run either), for every chunking.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "acquire/hex_reader.h"

namespace {

using tv::HexKernel;
using Bytes = std::vector<uint8_t>;

struct Result {
  Bytes image;  // the whole buffer, decoded bytes and untouched tail
  size_t decoded;
  bool operator==(const Result& o) const { return image == o.image && decoded == o.decoded; }
};

// Feeds `text` in pieces of the given sizes (cycled; empty: all at once).
Result Decode(HexKernel kernel, const std::string& text, size_t capacity,
              const std::vector<size_t>& pieces = {}) {
  Result r{Bytes(capacity + 64, 0xCC), 0};
  tv::HexLogReader reader(r.image.data(), capacity, kernel);
  size_t at = 0;
  for (size_t n = 0; at < text.size(); ++n) {
    size_t piece = pieces.empty() ? text.size() : pieces[n % pieces.size()];
    if (piece == 0) piece = 1;
    if (piece > text.size() - at) piece = text.size() - at;
    // Each piece in a block of its own size, so that AddressSanitizer sees
    // a kernel that reads past the piece it was given.
    const std::vector<char> block(text.begin() + static_cast<std::ptrdiff_t>(at),
                                  text.begin() + static_cast<std::ptrdiff_t>(at + piece));
    reader.Feed(block.data(), piece);
    at += piece;
  }
  r.decoded = reader.BytesDecoded();
  return r;
}

// The project's line form: address, ": ", "XX " per byte, the text column, CR LF.
std::string LineForm(const Bytes& bytes, bool lowerCase) {
  std::string out;
  char buf[24];
  for (size_t line = 0; line < bytes.size(); line += 16) {
    std::snprintf(buf, sizeof buf, "%08X: ", static_cast<unsigned>(line));
    out += buf;
    std::string column = "(";
    for (size_t i = line; i < bytes.size() && i < line + 16; ++i) {
      std::snprintf(buf, sizeof buf, lowerCase ? "%02x " : "%02X ", bytes[i]);
      out += buf;
      const uint8_t b = bytes[i];
      column += (b >= 0x20 && b <= 0x7E && b != ':') ? static_cast<char>(b) : '.';
    }
    out += column + ")\r\n";
  }
  return out;
}

Bytes RandomBytes(std::mt19937& random, size_t n) {
  Bytes b(n);
  for (uint8_t& x : b) x = static_cast<uint8_t>(random());
  return b;
}

std::vector<HexKernel> FastKernels() {
  std::vector<HexKernel> kernels = {HexKernel::kTable, HexKernel::kBest};
  if (tv::HexKernelAvailable(HexKernel::kSsse3)) kernels.push_back(HexKernel::kSsse3);
  return kernels;
}

const char* Name(HexKernel k) {
  switch (k) {
    case HexKernel::kStateMachine: return "state machine";
    case HexKernel::kTable: return "table";
    case HexKernel::kSsse3: return "ssse3";
    case HexKernel::kBest: return "best";
  }
  return "?";
}

void ExpectSameAsStateMachine(const std::string& text, size_t capacity, const std::vector<size_t>& pieces,
                              const std::string& what) {
  const Result reference = Decode(HexKernel::kStateMachine, text, capacity, pieces);
  for (HexKernel k : FastKernels()) {
    EXPECT_TRUE(Decode(k, text, capacity, pieces) == reference) << Name(k) << ": " << what;
  }
}

const std::vector<std::vector<size_t>> kChunkings = {
    {}, {1}, {47}, {48}, {49}, {256 * 1024}, {3, 100, 7, 48, 1000}, {95, 96, 97},
};

TEST(HexReaderFast, GeneratedLogsDecodeAlike) {
  std::mt19937 random(91);
  for (size_t n : {0, 1, 15, 16, 17, 31, 32, 33, 255, 256, 1000, 4099}) {
    for (bool lower : {false, true}) {
      const Bytes bytes = RandomBytes(random, n);
      const std::string text = LineForm(bytes, lower);
      for (const auto& pieces : kChunkings) {
        const std::string what = std::to_string(n) + " bytes, " + (lower ? "lower" : "upper") +
                                 " case, " + std::to_string(pieces.size()) + "-size chunking";
        ExpectSameAsStateMachine(text, tv::HexImageCapacity(text.size()), pieces, what);
      }
      // And the bytes are the ones written.
      Result r = Decode(HexKernel::kBest, text, tv::HexImageCapacity(text.size()));
      r.image.resize(r.decoded);
      EXPECT_EQ(r.image, bytes) << n << " bytes";
    }
  }
}

TEST(HexReaderFast, ImageCapacityCutsAlike) {
  std::mt19937 random(7);
  const std::string text = LineForm(RandomBytes(random, 300), false);
  for (size_t capacity : {0, 1, 15, 16, 17, 31, 32, 33, 150, 299, 300, 301}) {
    for (const auto& pieces : kChunkings) {
      ExpectSameAsStateMachine(text, capacity, pieces, "capacity " + std::to_string(capacity));
    }
  }
}

// Single-character faults anywhere in a log: run ends inside a block, colons
// and line feeds where digits stand, non-digits, 8-bit characters, dropped
// and doubled characters that shift the groups.
TEST(HexReaderFast, MutatedLogsDecodeAlike) {
  std::mt19937 random(2024);
  const std::string replacements = std::string("(\n\r:) 0fFgG.") + '\xFF' + '\x80' + '\0';
  for (int round = 0; round < 1500; ++round) {
    std::string text = LineForm(RandomBytes(random, 1 + random() % 200), random() % 2);
    const int faults = 1 + random() % 4;
    for (int f = 0; f < faults; ++f) {
      const size_t at = random() % text.size();
      switch (random() % 3) {
        case 0: text[at] = replacements[random() % replacements.size()]; break;
        case 1: text.erase(at, 1); break;
        default: text.insert(at, 1, replacements[random() % replacements.size()]); break;
      }
      if (text.empty()) text = ":";
    }
    const std::vector<size_t> pieces = {1 + random() % 120, 1 + random() % 120};
    ExpectSameAsStateMachine(text, tv::HexImageCapacity(text.size()), pieces, "round " + std::to_string(round));
    ExpectSameAsStateMachine(text, random() % 100, {}, "small capacity, round " + std::to_string(round));
    if (HasFailure()) break;
  }
}

// Text from a small alphabet rich in digits and blanks, so that runs of 16
// groups form and break at every offset.
TEST(HexReaderFast, RandomTextDecodesAlike) {
  const std::string alphabet = "0123456789abcdefABCDEF      ::((\n\r)Gz";
  std::mt19937 random(5);
  for (int round = 0; round < 1500; ++round) {
    std::string text(random() % 400, ' ');
    for (char& c : text) c = alphabet[random() % alphabet.size()];
    const std::vector<size_t> pieces = {1 + random() % 64};
    ExpectSameAsStateMachine(text, tv::HexImageCapacity(text.size()), pieces, text);
    if (HasFailure()) break;
  }
}

// A long run of groups with no line ends at all: every block is taken whole.
TEST(HexReaderFast, LongRunWithoutLineEndsDecodesAlike) {
  std::string text = "0:";
  std::mt19937 random(3);
  static const char digits[] = "0123456789ABCDEF";
  for (int i = 0; i < 5000; ++i) {
    text += digits[random() % 16];
    text += digits[random() % 16];
    text += ' ';
  }
  for (const auto& pieces : kChunkings) {
    ExpectSameAsStateMachine(text, tv::HexImageCapacity(text.size()), pieces, "long run");
  }
}

TEST(HexReaderFast, PortableKernelsAreAlwaysAvailable) {
  EXPECT_TRUE(tv::HexKernelAvailable(HexKernel::kStateMachine));
  EXPECT_TRUE(tv::HexKernelAvailable(HexKernel::kTable));
  EXPECT_TRUE(tv::HexKernelAvailable(HexKernel::kBest));
}

}  // namespace
