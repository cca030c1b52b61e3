// A JSON document written as it goes into an OutputBuffer.
#ifndef TELLVAR_TOOL_JSON_WRITER_H
#define TELLVAR_TOOL_JSON_WRITER_H

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "output_buffer.h"
#include "text.h"

namespace tellvar {

// Writes the document as it goes, byte for byte what nlohmann's
// dump(2, ' ', false, replace) makes of the same values: a document tree of
// millions of samples costs many times the decoding in allocation alone.
class JsonWriter {
 public:
  explicit JsonWriter(OutputBuffer* out) : out_(out) {}

  void BeginObject() { Open('{'); }
  void EndObject() { Close('}'); }
  void BeginArray() { Open('['); }
  void EndArray() { Close(']'); }

  // Keys are the schema's own names: plain ASCII with nothing to escape.
  JsonWriter& Key(const char* key) {
    NextMember();
    out_->Append('"');
    out_->Append(key, std::strlen(key));
    out_->Append("\": ", 3);
    keyed_ = true;
    return *this;
  }

  void Null() {
    BeginValue();
    out_->Append("null", 4);
  }
  void Bool(bool value) {
    BeginValue();
    if (value) {
      out_->Append("true", 4);
    } else {
      out_->Append("false", 5);
    }
  }
  void Integer(int64_t value) {
    BeginValue();
    char* at = out_->Claim(24);
    out_->Commit(std::to_chars(at, at + 24, value).ptr);
  }
  void Unsigned(uint64_t value) {
    BeginValue();
    char* at = out_->Claim(24);
    out_->Commit(std::to_chars(at, at + 24, value).ptr);
  }
  // JSON has no NaN or infinities, and null means "missing": they are
  // written as the strings "NaN", "Infinity" and "-Infinity".
  void Double(double value) {
    BeginValue();
    char* at = out_->Claim(kDoubleRoom);
    out_->Commit(FormatDouble(at, value));
  }
  // Writes at `at` (room for kDoubleRoom bytes) and returns the end.
  // The first form uses the calling thread's cache.
  static constexpr size_t kDoubleRoom = 64;
  static char* FormatDouble(char* at, double value) {
    static thread_local NumberTextCache cache;
    return FormatDouble(at, value, cache);
  }
  static char* FormatDouble(char* at, double value, NumberTextCache& cache) {
    if (!std::isfinite(value)) {
      const char* text = std::isnan(value) ? "\"NaN\"" : value > 0 ? "\"Infinity\"" : "\"-Infinity\"";
      const size_t size = std::strlen(text);
      std::memcpy(at, text, size);
      return at + size;
    }
    // Whole numbers are most samples: the library writes them as "20.0"
    // (tests/tool checks every one below 1e7 and a sample up to 1e15).
    if (value > -1e15 && value < 1e15 && value != 0.0) {
      const auto whole = static_cast<int64_t>(value);
      if (static_cast<double>(whole) == value) {
        at = std::to_chars(at, at + kDoubleRoom, whole).ptr;
        *at++ = '.';
        *at++ = '0';
        return at;
      }
    }
    // The library's own shortest round-trip digits and layout (30.0, 1e-05);
    // std::to_chars picks the same value but not always the same text.
    if (char* end = cache.Find(value, at)) return end;
    char* end = nlohmann::detail::to_chars(at, at + kDoubleRoom, value);
    cache.Keep(value, at, static_cast<size_t>(end - at));
    return end;
  }
  void String(const std::string& text) {
    BeginValue();
    StringValue(text);
  }

  // For a writer of many alike values: the separator and indentation before
  // the next element, after which the caller appends one whole value of the
  // current depth to out().
  void BeginRawValue() { BeginValue(); }
  size_t depth() const { return members_.size(); }
  OutputBuffer* out() const { return out_; }
  // A string value alone, quoted and escaped.
  void StringValue(const std::string& text) { StringValue(text, out_); }
  static void StringValue(const std::string& text, OutputBuffer* out) {
    if (IsPlain(text)) {
      out->Append('"');
      out->Append(text);
      out->Append('"');
    } else {
      // Escapes, non-ASCII and bytes that are not UTF-8: the library's own
      // rules, replacement characters included. Such texts are few and short.
      out->Append(nlohmann::ordered_json(text).dump(-1, ' ', false,
                                                    nlohmann::json::error_handler_t::replace));
    }
  }

  // Nothing is written after the document but its line end.
  void Finish() { out_->Append('\n'); }

 private:
  static bool IsPlain(const std::string& text) {
    for (char c : text) {
      const auto byte = static_cast<unsigned char>(c);
      if (byte < 0x20 || byte >= 0x80 || byte == '"' || byte == '\\') return false;
    }
    return true;
  }

  void Indent(size_t depth) {
    static const char kSpaces[] = "                                                                ";
    size_t count = depth * 2;
    while (count > 0) {
      const size_t part = std::min(count, sizeof kSpaces - 1);
      out_->Append(kSpaces, part);
      count -= part;
    }
  }

  // Before a member of an object or an element of an array.
  void NextMember() {
    if (members_.empty()) return;
    if (members_.back()++ > 0) {
      out_->Append(",\n", 2);
    } else {
      out_->Append('\n');
    }
    Indent(members_.size());
  }

  void BeginValue() {
    if (keyed_) {
      keyed_ = false;
    } else {
      NextMember();
    }
  }

  void Open(char bracket) {
    BeginValue();
    out_->Append(bracket);
    members_.push_back(0);
  }

  void Close(char bracket) {
    const bool empty = members_.back() == 0;
    members_.pop_back();
    if (!empty) {
      out_->Append('\n');
      Indent(members_.size());
    }
    out_->Append(bracket);
  }

  OutputBuffer* out_;
  std::vector<size_t> members_;  // members written so far at each open level
  bool keyed_ = false;           // a key was written and its value is due
};

}  // namespace tellvar

#endif
