#pragma once
// A temporary file beside the output that a glTF scene's parts are written
// to as they come (the binary chunk, the accessors' and buffer views' text),
// so that none of them is held in memory; it is removed from the folder as
// soon as it is made and read back once, into the scene file. Its buffer is
// small: three of them are open while the scene is built.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/text_file_writer.h"

namespace quarvis {

class GltfSpillFile {
 public:
  GltfSpillFile() = default;
  ~GltfSpillFile();
  GltfSpillFile(const GltfSpillFile&) = delete;
  GltfSpillFile& operator=(const GltfSpillFile&) = delete;

  // Makes the file in folder. False, with Error() telling why, on failure.
  bool Open(const std::string& folder);

  void Put(std::string_view bytes);
  void Put(char c) { Put(std::string_view(&c, 1)); }

  // Bytes put so far.
  std::uint64_t Size() const { return written_ + buffer_.size(); }

  // Sends every byte put, from the first, to out, and drops them from the
  // file on the way: once only. False when a write or the read back failed.
  bool CopyTo(TextFileWriter& out);

  const std::string& Error() const { return error_; }

 private:
  static constexpr std::size_t kBuffer = 1 << 16;
  void Flush();
  void Write(const char* p, std::size_t size);

  int fd_ = -1;
  std::uint64_t written_ = 0;
  std::vector<char> buffer_;
  std::string error_;
};

}  // namespace quarvis
