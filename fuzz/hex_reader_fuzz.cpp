// The SDK's hex reader on any text: it never writes past its image, the
// image always holds what a file of that size can decode, every kernel reads
// the same bytes as the byte-at-a-time one, feeding the text in two pieces
// changes nothing, the split read by threads gives the same whole buffer,
// and it reads the bytes the simulated logger's reader reads.
#include <algorithm>
#include <cstring>
#include <vector>

#include "acquire/hex_parts.h"
#include "acquire/hex_reader.h"
#include "fuzz/fuzz_target.h"
#include "sim/hex.h"

namespace {

// The input as a file read by offset.
struct Text {
  static const char* data;
  static size_t size;
  static int64_t ReadAt(tv::platform::FileHandle*, uint64_t offset, void* buffer, size_t capacity) {
    if (offset >= size) return 0;
    const size_t n = std::min<uint64_t>(capacity, size - offset);
    std::memcpy(buffer, data + offset, n);
    return static_cast<int64_t>(n);
  }
};
const char* Text::data = nullptr;
size_t Text::size = 0;
constexpr tv::platform::FileOps kText = {nullptr, nullptr, nullptr, nullptr, &Text::ReadAt};

}  // namespace

TV_FUZZ_TARGET(hex_reader) {
  const char* text = reinterpret_cast<const char*>(data);
  const size_t capacity = tv::HexImageCapacity(size);
  TV_FUZZ_CHECK(capacity == size / 3 + 1);

  // Exact sizes, so that AddressSanitizer sees any write past the image.
  std::vector<uint8_t> whole(capacity);
  const size_t decoded = tv::DecodeHexLog(text, size, whole.data(), whole.size());
  TV_FUZZ_CHECK(decoded <= capacity);

  const size_t cut = size == 0 ? 0 : data[0] % (size + 1);
  for (tv::HexKernel kernel : {tv::HexKernel::kStateMachine, tv::HexKernel::kTable,
                               tv::HexKernel::kSsse3, tv::HexKernel::kBest}) {
    if (!tv::HexKernelAvailable(kernel)) continue;
    std::vector<uint8_t> image(capacity);
    tv::HexLogReader one(image.data(), image.size(), kernel);
    one.Feed(text, size);
    TV_FUZZ_CHECK(one.BytesDecoded() == decoded);
    TV_FUZZ_CHECK(image == whole);

    std::vector<uint8_t> pieces(capacity);
    tv::HexLogReader reader(pieces.data(), pieces.size(), kernel);
    reader.Feed(text, cut);
    reader.Feed(text + cut, size - cut);
    TV_FUZZ_CHECK(reader.BytesDecoded() == decoded);
    TV_FUZZ_CHECK(pieces == whole);
  }

  // A capacity smaller than the text needs: nothing written past it, and the
  // count still tells every byte read.
  const size_t small = capacity / 2;
  std::vector<uint8_t> part(small);
  tv::HexLogReader bounded(part.data(), part.size());
  bounded.Feed(text, size);
  TV_FUZZ_CHECK(bounded.BytesDecoded() == decoded);
  TV_FUZZ_CHECK(small == 0 || std::memcmp(part.data(), whole.data(), std::min(small, decoded)) == 0);

  // Shares of a few bytes, so that short inputs split into many parts.
  if (size >= 2) {
    Text::data = text;
    Text::size = size;
    const tv::HexSplit split{2 + data[1] % 3u, 1 + data[size - 1] % 64u, 64 * 1024};
    std::vector<uint8_t> parts(capacity);
    const tv::HexPartsResult result =
        tv::DecodeHexFileInParts(kText, nullptr, size, parts.data(), parts.size(), split);
    TV_FUZZ_CHECK(result != tv::HexPartsResult::kReadFailed);
    if (result == tv::HexPartsResult::kDecoded) {
      TV_FUZZ_CHECK(parts == whole);
    } else {
      TV_FUZZ_CHECK(parts == std::vector<uint8_t>(capacity, 0));
    }
  }

  const std::vector<uint8_t> expected = tv::sim::ReadHexText(std::string_view(text, size));
  TV_FUZZ_CHECK(expected.size() == decoded);
  TV_FUZZ_CHECK(decoded == 0 || std::memcmp(expected.data(), whole.data(), decoded) == 0);
  return 0;
}
