// The SDK's hex reader on any text: it never writes past its image, the
// image always holds what a file of that size can decode, every kernel reads
// the same bytes as the byte-at-a-time one, feeding the text in two pieces
// changes nothing, and it reads the bytes the simulated logger's reader reads.
#include <algorithm>
#include <cstring>
#include <vector>

#include "acquire/hex_reader.h"
#include "fuzz/fuzz_target.h"
#include "sim/hex.h"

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

  const std::vector<uint8_t> expected = tv::sim::ReadHexText(std::string_view(text, size));
  TV_FUZZ_CHECK(expected.size() == decoded);
  TV_FUZZ_CHECK(decoded == 0 || std::memcmp(expected.data(), whole.data(), decoded) == 0);
  return 0;
}
