// Stream files: a sequence of records, each a 16-bit little-endian type number followed by
// that type's fields, with no header and no terminator (KV.CFG, the card file's settings file,
// print formats). The layouts of the records are documented beside the code that reads and
// writes each type; this is the one reader and writer of the field kinds they use.
//
// Field kinds:
//   u8 / u16 / i16 / i32     little-endian integers
//   fixed text of width W    W bytes: the text, a zero, and zeros up to W; a longer text is cut
//                            to W − 1 bytes. On reading, the text ends at the first zero (or
//                            after W − 1 bytes); the bytes after it carry no meaning.
//   short text of max M      1 length byte, then M bytes of which the first (length) count
//   long text                16-bit length L, then L bytes
//   bytes of size N          raw
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

class StreamWriter {
 public:
  void Type(uint16_t type) { U16(type); }
  void U8(uint8_t v);
  void U16(uint16_t v);
  void I16(int16_t v) { U16(static_cast<uint16_t>(v)); }
  void I32(int32_t v);
  void FixedText(std::string_view text, size_t width);
  void ShortText(std::string_view text, size_t maxChars);
  void LongText(std::string_view text);
  void Bytes(const void* data, size_t n);

  const std::string& data() const { return data_; }

 private:
  std::string data_;
};

// Every read checks the bytes left; a read past the end fails, leaves its output unchanged
// and marks the reader failed, so a record can be read field by field and checked once.
class StreamReader {
 public:
  explicit StreamReader(std::string_view data) : data_(data) {}

  bool AtEnd() const { return pos_ >= data_.size(); }
  size_t Remaining() const { return data_.size() - pos_; }
  size_t Position() const { return pos_; }
  bool Failed() const { return failed_; }

  bool Type(uint16_t* type) { return U16(type); }
  bool U8(uint8_t* v);
  bool U16(uint16_t* v);
  bool I16(int16_t* v);
  bool I32(int32_t* v);
  bool FixedText(size_t width, std::string* text);
  bool ShortText(size_t maxChars, std::string* text);
  bool LongText(std::string* text);
  bool Bytes(void* out, size_t n);

 private:
  bool Take(size_t n, const char** at);

  std::string_view data_;
  size_t pos_ = 0;
  bool failed_ = false;
};

}  // namespace platform
