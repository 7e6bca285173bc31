#pragma once
// The step log "imsi.dbg": recreated by every step run, one message a line.
// The messages are also kept in memory for callers such as the command line.

#include <fstream>
#include <string>
#include <vector>

namespace quarvis {

inline constexpr const char* kStepLogName = "imsi.dbg";

class StepLog {
 public:
  // Creates (or empties) the log file at path. A log that cannot be created
  // still collects its messages in memory.
  explicit StepLog(const std::string& path);

  // Writes one line to the log, flushed at once so it survives a crash.
  void Write(const std::string& line);
  const std::vector<std::string>& Messages() const { return messages_; }

 private:
  std::ofstream out_;
  std::vector<std::string> messages_;
};

}  // namespace quarvis
