#pragma once
// Buffered text output that replaces its target only when complete.
//
// The text goes to a temporary file beside the target and is renamed over it
// by Commit(). Until then an older file of the target's name keeps its
// content, and a writer destroyed without Commit() removes its temporary
// file. Every write error (disk full, file size limit) is detected and makes
// Commit() fail.
//
// An output of hundreds of megabytes (a scene) may be written past the page
// cache (Caching::kBypass): the text goes to the disk from large aligned
// blocks (O_DIRECT) instead of being copied into fresh cache pages, which
// costs the writing thread about as much as formatting the text. The last
// partial block goes through the cache. Where the file system refuses direct
// writes the text goes through the cache as usual; the file is the same.

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "common/text_output.h"

namespace quarvis {

class TextFileWriter : public TextOutput {
 public:
  enum class Caching { kPageCache, kBypass };

  explicit TextFileWriter(std::string target_path, Caching caching = Caching::kPageCache);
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

  // Appends size bytes of the open file from_fd from its byte offset,
  // copied inside the kernel where the file systems allow it. False, with
  // the reason in read_error, when from_fd ends early or cannot be read; a
  // failed write makes Commit() fail as any other.
  bool PutFileContents(int from_fd, std::uint64_t offset, std::uint64_t size, std::string& read_error);

 protected:
  void Drain() override;

 private:
  // Blocks of at least this size are written without the buffer.
  static constexpr std::size_t kDirectBlock = 64 << 10;
  // Past the cache: writes of whole aligned blocks of this size.
  static constexpr std::size_t kAlign = 4096;
  static constexpr std::size_t kAlignedBlock = std::size_t{8} << 20;
  void WriteAll(const char* p, std::size_t left);
  // Past the cache: adds text to the aligned block, writing it when full.
  void Stage(const char* p, std::size_t size);
  // Writes what the aligned block holds through the cache and ends the
  // direct writes.
  void EndBypass();
  // Takes O_DIRECT off the file; false when it was not on (or stays on).
  bool DropDirect();
  void Discard();

  struct FreeBlock {
    void operator()(char* p) const { std::free(p); }
  };

  std::string target_;
  std::string temp_;
  Caching caching_;
  int fd_ = -1;
  bool bypass_ = false;  // the file takes direct writes of the aligned block
  std::unique_ptr<char, FreeBlock> block_;
  std::size_t staged_ = 0;  // bytes in block_
  std::string error_;
};

}  // namespace quarvis
