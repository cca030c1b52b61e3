// Writes the benchmark logs: a memory file of about SIZE characters in the
// project's line form, and the same image bytes as plain hex digits for the
// peers that read only that.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "sim/hex.h"
#include "sim/scenario.h"

namespace {

bool WriteFile(const char* path, const std::string& text) {
  std::FILE* f = std::fopen(path, "wb");
  if (!f) return false;
  const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s SIZE LOG.hex PLAIN.hex\n", argv[0]);
    return 2;
  }
  const uint64_t size = std::strtoull(argv[1], nullptr, 10);
  tv::sim::EncodedMemory memory;
  tv::sim::GenerateScenario(tv::sim::OptionsForHexSize(size), &memory);
  const std::vector<uint8_t> bytes = memory.Bytes();
  if (!WriteFile(argv[2], tv::sim::WriteHexText(bytes))) return 1;

  static const char kDigits[] = "0123456789abcdef";
  std::string plain;
  plain.reserve(bytes.size() * 2 + bytes.size() / 32 + 1);
  for (size_t i = 0; i < bytes.size(); ++i) {
    plain.push_back(kDigits[bytes[i] >> 4]);
    plain.push_back(kDigits[bytes[i] & 15]);
    if (i % 32 == 31) plain.push_back('\n');  // xxd -p's own line length
  }
  plain.push_back('\n');
  if (!WriteFile(argv[3], plain)) return 1;
  std::printf("%s: %zu image bytes\n", argv[2], bytes.size());
  return 0;
}
