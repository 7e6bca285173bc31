#pragma once
// Writes a d3plot family word by word: the root (control words, geometry,
// titles), then the states, each member holding as many whole states as fit
// in its size, ended by the end marker (-999999.0) and zero-padded to whole
// blocks of 512 words. A state is never split: a state larger than a member
// gets a member of its own.
//
// Words are 4 or 8 bytes in either byte order; integers are written as
// two's complement, reals as IEEE floats of the word's size, so the bytes
// depend on the values alone, never on the machine.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "output_file.h"

namespace quarvis::samples {

class D3plotFamilyWriter {
 public:
  // Members after the root are ROOT01, ROOT02, ...; member_words is the
  // size limit of every member in words.
  D3plotFamilyWriter(std::string root, int word_size, bool big_endian, std::int64_t member_words);
  ~D3plotFamilyWriter();

  bool Open(std::string& error);
  void Int(std::int64_t v);
  // An integer of 8 bytes whatever the word size (64-bit user ids).
  void Int64(std::int64_t v);
  void Real(double v);
  // `text` padded with blanks (or cut) to `bytes` bytes.
  void Text(std::string_view text, std::size_t bytes);

  // Moves to the next member unless a state of `words` words still fits in
  // the current one (with its end marker).
  bool BeginState(std::int64_t words, std::string& error);
  // Ends the current member and the family.
  bool Close(std::string& error);

  std::int64_t WordsInMember() const { return bytes_ / word_size_; }
  int WordSize() const { return word_size_; }

 private:
  bool EndMember(std::string& error);
  void Put(std::uint64_t bits, int bytes);
  void Flush();

  std::string root_;
  int word_size_;
  bool big_endian_;
  std::int64_t member_words_;
  int member_ = 0;
  bool member_has_state_ = false;
  std::int64_t bytes_ = 0;  // written to the current member
  std::unique_ptr<OutputFile> out_;
  std::string pending_;
};

}  // namespace quarvis::samples
