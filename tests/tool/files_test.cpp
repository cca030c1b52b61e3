// The tool with damaged, odd and non-ASCII files: the checker's exact
// refusals, recover at every cut of a generated log, saved memories, empty
// file names, and names outside the ANSI code page.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "TellvarSDK.h"
#include "run_tool.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using Env = std::vector<std::pair<std::string, std::string>>;

// CRC-32 in its reflected form, bit by bit: the register starts with all ones, is shifted right
// and is inverted at the end. The text "123456789" gives 0xCBF43926.
uint32_t Crc32(const uint8_t* data, size_t length) {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < length; ++i) {
    crc ^= data[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// Little-endian: bytes 78 56 34 12 give 0x12345678. The cast keeps a top byte of 0x80 or more from
// being shifted into the sign bit of an int. at + 3 must lie inside b.
uint32_t Load32(const Bytes& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

void Store32(Bytes* b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) (*b)[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Length and CRC made to fit the body.
void Seal(Bytes* image) {
  // The 16 header bytes count in neither field, so the image must hold at least that much or the
  // subtraction wraps. Tests that damage a record on purpose seal the image again, so that the
  // checker gets past the CRC to the record.
  Store32(image, 8, static_cast<uint32_t>(image->size() - 16));
  Store32(image, 12, Crc32(image->data() + 16, image->size() - 16));
}

// The project's line form: address, pairs, ASCII column, CR LF.
std::string Hex(const Bytes& bytes, size_t length) {
  std::string text;
  char piece[32];
  // length may be less than bytes.size(), which is how the tests cut an image at any byte; it must
  // not be more. The last line holds what is left: 10 bytes give one line with 10 pairs.
  for (size_t line = 0; line < length; line += 16) {
    std::snprintf(piece, sizeof piece, "%08zX: ", line);
    text += piece;
    const size_t n = length - line < 16 ? length - line : 16;
    std::string ascii;
    for (size_t i = 0; i < n; ++i) {
      const uint8_t b = bytes[line + i];
      std::snprintf(piece, sizeof piece, "%02X ", b);
      text += piece;
      // A colon in the data is printed as a dot too, so the only colon of a line is the one after
      // the address.
      ascii += (b >= 0x20 && b <= 0x7E && b != ':') ? static_cast<char>(b) : '.';
    }
    text += "(" + ascii + ")\r\n";
  }
  return text;
}
std::string Hex(const Bytes& bytes) { return Hex(bytes, bytes.size()); }

Bytes Unhex(const std::string& text) {
  Bytes bytes;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    // Pairs start at index 10, after eight address digits, a colon and a space, and take 3
    // characters each. A full line has its bracket at index 10 + 16 * 3 = 58, where the loop
    // stops, before the ASCII column and the CR that getline leaves.
    for (size_t at = 10; at + 1 < line.size() && line[at] != '('; at += 3) {
      bytes.push_back(static_cast<uint8_t>(std::stoi(line.substr(at, 2), nullptr, 16)));
    }
  }
  return bytes;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteFile(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// A small image of every kind of record the decoder sizes: activity, a trip
// start, samples, a trip end.
Bytes SmallImage() {
  Bytes image(16, 0);
  image[0] = 'T', image[1] = 'V', image[2] = 'L', image[3] = 'G', image[4] = 1;
  // A record is its type, a 16-bit little-endian payload length and the payload, here one repeated
  // byte.
  auto record = [&](uint8_t type, size_t n, uint8_t fill) {
    image.push_back(type);
    image.push_back(static_cast<uint8_t>(n));
    image.push_back(static_cast<uint8_t>(n >> 8));
    image.insert(image.end(), n, fill);
  };
  // With 3 bytes in front of each payload the records start at 16, 23, 30, 169, 180, 191, 202 and
  // 209 and end at 216, a body of 200 bytes. The refusal tests below use these offsets, so a
  // change here moves their numbers.
  record(5, 4, 0x10);
  record(0, 4, 0x11);
  record(7, 136, 0);
  for (int i = 0; i < 3; ++i) record(9, 8, static_cast<uint8_t>(0x20 + i));
  record(8, 4, 0x12);
  record(1, 4, 0x13);
  Seal(&image);
  return image;
}

// Offsets of the records of an image's body, and its end.
std::vector<size_t> Boundaries(const Bytes& image) {
  std::vector<size_t> at;
  // Walks by the lengths held in the image, which must be well formed. n records give n + 1
  // offsets, and an empty body gives just 16.
  const size_t end = 16 + Load32(image, 8);
  for (size_t pos = 16; pos < end; pos += 3 + (image[pos + 1] | image[pos + 2] << 8)) at.push_back(pos);
  at.push_back(end);
  return at;
}

class Files : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string("Files.") + info->name();
    for (char& c : name) {
      if (c == '/') c = '_';
    }
    scratch_ = fs::path(TV_TEST_SCRATCH) / name;
    fs::remove_all(scratch_);
    fs::create_directories(scratch_);
    ClearAllLogFiles();
  }
  ToolRun Run(const std::vector<std::string>& args, const Env& env = {}) {
    return RunProgram(TV_TOOL_PATH, args, env, scratch_.u8string());
  }
  // Names are UTF-8 on the way in and out, since on Windows a plain narrow string would be taken
  // in the ANSI code page.
  std::string Path(const std::string& name) const { return (scratch_ / fs::u8path(name)).u8string(); }
  fs::path scratch_;
};

// --- refusals ---------------------------------------------------------------

TEST_F(Files, EveryRefusalNamesTheFileAndItsReasonExactly) {
  const Bytes good = SmallImage();
  // Edits a copy without sealing it again. The CRC covers only the body, so a changed magic or
  // version leaves it valid and that field alone is wrong.
  const auto edited = [&](auto edit) {
    Bytes image = good;
    edit(&image);
    return Hex(image);
  };
  std::string badDigit = Hex(good);
  badDigit[badDigit.find("\r\n") + 2 + 19] = 'G';  // line 2, column 20: the high digit of 0x10
  Bytes overrun = good;
  // The length follows the type byte, hence the + 1. From byte 209, 3 + 104 bytes reach 316, past
  // the body's end at 216; sealing the image again leaves this as its only fault.
  overrun[overrun.size() - 7 + 1] = 104;  // the last record (type 1) announces 104 bytes
  Seal(&overrun);
  Bytes shortStart = good;
  // The trip start begins at byte 30, so its length is at 31 and its payload at 33. Erasing 132 of
  // 136 bytes leaves 4, and writing the low length byte is enough because the high one is 0
  // already.
  shortStart.erase(shortStart.begin() + 33, shortStart.begin() + 33 + 132);
  shortStart[31] = 4;  // the trip start with 4 payload bytes
  Seal(&shortStart);
  const uint32_t crc = Load32(good, 12);
  char crcText[96];
  std::snprintf(crcText, sizeof crcText, "the header holds 0x%08X, the body's CRC is 0x%08X", crc ^ 1u, crc);

  struct Case {
    std::string file;
    std::string text;  // written unless the case sets up the file itself
    std::string message;
  };
  const std::string body = std::to_string(good.size() - 16);
  // The first three have no text: missing.txt is not made at all, and the other two are set up
  // before the loop. Of the 66 bytes in body-cut.txt 16 are header, which leaves 50 of the 200
  // announced.
  const std::vector<Case> cases = {
      {"missing.txt", "", " does not exist"},
      {"a-directory", "", " is a directory"},
      {"empty.txt", "", " is empty"},
      {"binary.bin", std::string("\x00\x01\x02 binary", 9),
       " is not hexadecimal text: line 1, column 1: byte 0x00 is not text"},
      {"prose.txt", "hello\nthis is not a log\n",
       " is not hexadecimal text: no line holds bytes after an address and a colon "
       "(\"00000000: 54 56 4C 47 ...\")"},
      {"bad-digit.txt", badDigit, " is not hexadecimal text: line 2, column 20: 'G' is not a hexadecimal digit"},
      {"magic.txt", edited([](Bytes* b) { (*b)[0] = 'X'; }),
       " holds no log image: it starts with 58 56 4C 47, not the log magic 54 56 4C 47 (\"TVLG\")"},
      {"version.txt", edited([](Bytes* b) { (*b)[4] = 2; }),
       " holds no log image this tool reads: format version 2, not 1"},
      {"header-cut.txt", Hex(good, 10), " is truncated: it holds 10 bytes of the 16-byte log header"},
      {"body-cut.txt", Hex(good, 66), " is truncated: the header announces a body of " + body +
                                          " bytes, 50 are present"},
      {"crc.txt", edited([](Bytes* b) { Store32(b, 12, Load32(*b, 12) ^ 1u); }),
       std::string(" fails its CRC: ") + crcText},
      {"overrun.txt", Hex(overrun),
       " holds a record that runs past the body: record 8 at byte " + std::to_string(good.size() - 7) +
           " of the log image (type 1, 104 payload bytes) ends at byte " +
           std::to_string(good.size() - 7 + 107) + ", the body at byte " + std::to_string(good.size())},
      {"short.txt", Hex(shortStart),
       " holds a record shorter than its type allows: record 3 at byte 30 of the log image (type 7) has "
       "4 payload bytes, at least 136 are needed"},
  };
  fs::create_directories(scratch_ / "a-directory");
  WriteFile(scratch_ / "empty.txt", "");
  for (const Case& c : cases) {
    const std::string path = Path(c.file);
    if (!c.text.empty()) WriteFile(scratch_ / c.file, c.text);
    const std::string expected = "tellvar: " + path + c.message + "\n";
    for (const std::string command : {"check", "report"}) {
      const ToolRun run = Run({command, path});
      EXPECT_EQ(run.status, 1) << command << " " << c.file << ": " << run.err;
      EXPECT_EQ(run.err, expected) << command << " " << c.file;
      EXPECT_EQ(run.out, "") << command << " " << c.file;
    }
  }

  WriteFile(scratch_ / "good.txt", Hex(good));
  const ToolRun run = Run({"check", Path("good.txt")});
  EXPECT_EQ(run.status, 0) << run.err;
  char summary[128];
  std::snprintf(summary, sizeof summary, ": a log image of 8 records, %zu body bytes, CRC 0x%08X\n",
                good.size() - 16, crc);
  EXPECT_EQ(run.out, Path("good.txt") + summary);
}

// report without a FILE downloads from the device, so an empty name must be told apart from an
// absent one. Status 2 marks a refused command line here, where the damaged files above give 1.
TEST_F(Files, AnEmptyFileNameIsRefusedNotADownload) {
  const ToolRun run = Run({"report", ""});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err,
            "tellvar: FILE is an empty name (an unset variable?): name a log file, or - for standard input\n");
  EXPECT_EQ(run.out, "");
}

// --- recover ----------------------------------------------------------------

class Recovered {
 public:
  explicit Recovered(const std::string& text) : bytes(Unhex(text)) {}
  Bytes bytes;
  uint32_t bodyLength() const { return Load32(bytes, 8); }
};

TEST_F(Files, RecoverKeepsExactlyTheWholeRecordsBeforeEveryCut) {
  const std::string generated = Path("generated.txt");
  ASSERT_EQ(Run({"simulate", "--log", "--days", "1", "--out", generated}).status, 0);
  const Bytes image = Unhex(ReadFile(generated));
  const std::vector<size_t> at = Boundaries(image);
  ASSERT_GT(at.size(), 200u);

  // Every boundary of the first records and a spread of the rest, each cut
  // there, one byte into the record header, and inside its payload.
  std::vector<size_t> cuts;
  // Takes the indices 0 to 40 one by one, then 137, 234 and so on. For a record from byte 16 to 23
  // the cuts are 16, 17 and (19 + 23) / 2 = 21.
  for (size_t i = 0; i < at.size(); i += i < 40 ? 1 : 97) {
    cuts.push_back(at[i]);
    if (i + 1 < at.size()) {
      cuts.push_back(at[i] + 1);
      cuts.push_back((at[i] + 3 + at[i + 1]) / 2);
    }
  }
  const std::string cut = Path("cut.txt");
  const std::string fixed = Path("fixed.txt");
  for (const size_t length : cuts) {
    WriteFile(cut, Hex(image, length));
    const ToolRun run = Run({"recover", cut, "--out", fixed});
    ASSERT_EQ(run.status, 0) << length << ": " << run.err;
    // Counts the records that end at or before the cut. With boundaries 16 and 23 a cut at 21
    // gives 0, so recover must write a header with an empty body; a cut at 23 gives 1.
    size_t whole = 0;
    while (whole + 1 < at.size() && at[whole + 1] <= length) ++whole;
    const Recovered recovered(ReadFile(fixed));
    ASSERT_EQ(recovered.bodyLength(), at[whole] - 16) << length;
    ASSERT_EQ(recovered.bytes.size(), at[whole]) << length;
    // Starts at 16 because the header has a length and CRC of its own. The assertion on the size
    // above keeps the comparison from reading past the end of the recovered bytes.
    EXPECT_TRUE(std::equal(image.begin() + 16, image.begin() + static_cast<std::ptrdiff_t>(at[whole]),
                           recovered.bytes.begin() + 16))
        << length;
    const std::string kept = (length == at.back() ? "kept all " : "kept ") + std::to_string(whole) + " records";
    EXPECT_NE(run.out.find(kept), std::string::npos) << length << ": " << run.out;
    ClearAllLogFiles();
    EXPECT_TRUE(ImportLogs(fixed.c_str())) << length;
  }
}

TEST_F(Files, RecoverKeepsIntactRecordsUnderABadCrcWithAWarning) {
  Bytes image = SmallImage();
  // Flips one bit of the stored CRC and leaves the body alone, so all 8 records are whole and the
  // output must equal a properly sealed image, text form included.
  Store32(&image, 12, Load32(image, 12) ^ 0x80u);
  WriteFile(scratch_ / "crc.txt", Hex(image));
  const ToolRun run = Run({"recover", Path("crc.txt"), "--out", Path("fixed.txt")});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("kept all 8 records"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\nwarning: " + Path("crc.txt") + " fails its CRC"), std::string::npos) << run.out;
  Bytes sealed = SmallImage();
  EXPECT_EQ(ReadFile(scratch_ / "fixed.txt"), Hex(sealed));
}

TEST_F(Files, RecoverNeverWritesOverItsInputAndWritesNothingWithNothingToKeep) {
  // A cut at 60 falls in the third record, which starts at 30, and leaves two whole ones. There is
  // something to keep, so the refusal rests on the names alone.
  const std::string log = Hex(SmallImage(), 60);
  WriteFile(scratch_ / "log.txt", log);
  ToolRun run = Run({"recover", Path("log.txt"), "--out", Path("log.txt")});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "tellvar: recover never writes over the file it reads: give --out another file\n");
  // The same file under another spelling, which a comparison of the two strings would miss.
  run = Run({"recover", Path("log.txt"), "--out", (scratch_ / "." / "log.txt").u8string()});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(ReadFile(scratch_ / "log.txt"), log);

  WriteFile(scratch_ / "prose.txt", "not a log\n");
  run = Run({"recover", Path("prose.txt"), "--out", Path("fixed.txt")});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err.rfind("tellvar: nothing to recover: " + Path("prose.txt") + " is not hexadecimal text", 0), 0u)
      << run.err;
  EXPECT_FALSE(fs::exists(scratch_ / "fixed.txt"));
}

// --- device save ------------------------------------------------------------

TEST_F(Files, ASavedMemoryReportsAsTheDownloadAndServesItWhole) {
  const std::string saved = Path("memory.txt");
  const ToolRun save = Run({"device", "save", "--out", saved});
  ASSERT_EQ(save.status, 0) << save.err;
  EXPECT_EQ(save.out.rfind("Memory of COM1 saved to " + saved + ": log image of ", 0), 0u) << save.out;
  EXPECT_EQ(Run({"check", saved}).status, 0);

  const ToolRun download = Run({"report", "--format", "json"});
  ASSERT_EQ(download.status, 0) << download.err;
  const nlohmann::json live = nlohmann::json::parse(download.out);
  // Served whole: the same document, accidents included.
  const ToolRun served = Run({"report", "--format", "json"}, {{"TELLVAR_SIM_MEMORY", saved}});
  ASSERT_EQ(served.status, 0) << served.err;
  EXPECT_EQ(nlohmann::json::parse(served.out), live);
  // Without an accident in the download, the equality above would say nothing about them and the
  // check at the end would hold trivially.
  EXPECT_FALSE(live["accidents"].empty());
  // Imported: the log's records; a file carries no accidents.
  const ToolRun imported = Run({"report", saved, "--format", "json"});
  ASSERT_EQ(imported.status, 0) << imported.err;
  nlohmann::json fromFile = nlohmann::json::parse(imported.out);
  for (const char* part : {"trips", "activity", "troubleCodes", "units"}) {
    EXPECT_EQ(fromFile[part], live[part]) << part;
  }
  EXPECT_TRUE(fromFile["accidents"].empty());
}

// --- names ------------------------------------------------------------------

// Cyrillic and CJK names: read, checked, recovered and written under their names.
TEST_F(Files, FileNamesOutsideTheAnsiCodePageWork) {
  const std::string ascii = Path("plain.txt");
  fs::copy_file(TV_SAMPLE_LOG, fs::u8path(ascii));
  const ToolRun plain = Run({"report", ascii});
  ASSERT_EQ(plain.status, 0) << plain.err;
  for (const std::string name : {u8"журнал.txt", u8"日志ログ.txt"}) {
    const std::string path = Path(name);
    fs::copy_file(TV_SAMPLE_LOG, fs::u8path(path));
    const ToolRun report = Run({"report", path});
    ASSERT_EQ(report.status, 0) << name << ": " << report.err;
    // The same report but for the file named on its first line.
    EXPECT_EQ(report.out.substr(report.out.find('\n')), plain.out.substr(plain.out.find('\n'))) << name;
    EXPECT_NE(report.out.find(path), std::string::npos) << name;
    EXPECT_EQ(Run({"check", path}).status, 0) << name;

    const std::string written = Path(u8"новый-" + name);
    ASSERT_EQ(Run({"simulate", "--log", "--days", "1", "--out", written}).status, 0) << name;
    EXPECT_EQ(Run({"check", written}).status, 0) << name;
    const std::string fixed = Path(u8"修复-" + name);
    ASSERT_EQ(Run({"recover", written, "--out", fixed}).status, 0) << name;
    // Recovering an undamaged log must change nothing, so the two files agree byte for byte.
    EXPECT_EQ(ReadFile(fs::u8path(fixed)), ReadFile(fs::u8path(written))) << name;
  }
}

}  // namespace
