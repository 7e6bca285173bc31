#include "common/step_log.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace quarvis {

StepLog::StepLog(const std::string& path, bool append) {
  out_.fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC), 0666);
}

StepLog::~StepLog() {
  out_.Flush();
  if (out_.fd >= 0) ::close(out_.fd);
}

void StepLog::Write(const std::string& line) {
  messages_.push_back(line);
  out_.Put(line);
  out_.Put('\n');
  out_.Flush();
}

void StepLog::FileText::Drain() {
  // A log that cannot be written loses its text; the step goes on.
  const char* p = buffer_.data();
  std::size_t left = buffer_.size();
  while (left > 0 && fd >= 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  buffer_.clear();
}

}  // namespace quarvis
