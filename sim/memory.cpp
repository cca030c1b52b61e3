/*
 * Converts between a memory and one run of bytes, and loads a memory from hexadecimal text.
 * LoadMemoryFile feeds the file through HexReader in pieces and hands the bytes to
 * MemoryFromBytes, which appends the log's records one by one and decodes the rest as accident
 * areas. The caller's memory is assigned at the very end, so a failure leaves it as it was.
 */
#include "sim/memory.h"

#include <cstdio>
#include <memory>

#include "sim/hex.h"
#include "sim/result_codes.h"

namespace tv::sim {

std::vector<uint8_t> MemoryBytes(const Memory& memory) {
  std::vector<uint8_t> bytes = memory.log.Image();
  for (const auto& area : memory.areas) {
    const std::vector<uint8_t> image = EncodeAccidentImage(area);
    bytes.insert(bytes.end(), image.begin(), image.end());
  }
  return bytes;
}

std::string MemoryFileText(const Memory& memory) { return WriteHexText(MemoryBytes(memory)); }

int32_t MemoryFromBytes(const std::vector<uint8_t>& bytes, Memory* memory) {
  LogImageView view;
  if (CheckLogImage(bytes.data(), bytes.size(), &view) != kOk) return kMemoryFileUndecodable;
  Memory out;
  for (size_t pos = 0; pos < view.bodyLength;) {
    const uint8_t type = view.body[pos];
    // The length is stored low byte first: 2C 01 means 300. The walk depends on CheckLogImage
    // having accepted the image first.
    const size_t n = view.body[pos + 1] | (static_cast<size_t>(view.body[pos + 2]) << 8);
    out.log.Append(type, view.body + pos + kRecordHeaderSize, n);
    pos += kRecordHeaderSize + n;
  }
  size_t pos = kLogHeaderSize + view.bodyLength;
  for (auto& area : out.areas) {
    // Input that ends here leaves the remaining areas empty.
    if (pos == bytes.size()) break;
    if (DecodeAccidentImage(bytes.data() + pos, bytes.size() - pos, &area) != kOk) {
      return kMemoryFileUndecodable;
    }
    pos += kAccidentHeaderSize + area.size() * kAccidentRecordSize;
  }
  if (pos != bytes.size()) return kMemoryFileUndecodable;
  *memory = std::move(out);
  return kOk;
}

int32_t LoadMemoryFile(const std::string& path, Memory* memory) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!file) return kMemoryFileUnreadable;
  HexReader reader;
  std::vector<char> buffer(1 << 16);
  for (;;) {
    const size_t got = std::fread(buffer.data(), 1, buffer.size(), file.get());
    reader.Feed(buffer.data(), got);
    if (got < buffer.size()) {
      if (std::ferror(file.get())) return kMemoryFileUnreadable;
      break;
    }
  }
  return MemoryFromBytes(reader.bytes(), memory);
}

}  // namespace tv::sim
