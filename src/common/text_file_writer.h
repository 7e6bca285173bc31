#pragma once
// Buffered text output that replaces its target only when complete.
//
// The text goes to a temporary file beside the target and is renamed over it
// by Commit(). Until then an older file of the target's name keeps its
// content, and a writer destroyed without Commit() removes its temporary
// file. Every write error (disk full, file size limit) is detected and makes
// Commit() fail.

#include <cstdint>
#include <string>
#include <string_view>

#include "common/text_output.h"

namespace quarvis {

class TextFileWriter : public TextOutput {
 public:
  explicit TextFileWriter(std::string target_path);
  ~TextFileWriter() override;
  TextFileWriter(const TextFileWriter&) = delete;
  TextFileWriter& operator=(const TextFileWriter&) = delete;

  // Checks that the target may be written (an existing target must open for
  // writing) and creates the temporary file. False when either fails.
  bool Open();

  // Flushes, closes and renames the temporary file over the target.
  // False, with Error() telling why, when any write failed.
  bool Commit();
  const std::string& Error() const { return error_; }
  const std::string& TargetPath() const { return target_; }

  void PutBlock(std::string_view text) override;

  // Appends the first size bytes of the open file from_fd, copied inside the
  // kernel where the file systems allow it. False, with the reason in
  // read_error, when from_fd ends early or cannot be read; a failed write makes Commit()
  // fail as any other.
  bool PutFileContents(int from_fd, std::uint64_t size, std::string& read_error);

 protected:
  void Drain() override;

 private:
  // Blocks of at least this size are written without the buffer.
  static constexpr std::size_t kDirectBlock = 64 << 10;
  void WriteAll(const char* p, std::size_t left);
  void Discard();

  std::string target_;
  std::string temp_;
  int fd_ = -1;
  std::string error_;
};

}  // namespace quarvis
