#pragma once
// The step log "imsi.dbg": recreated by every step run (a run of both
// steps recreates it once). Messages go in one a
// line and are flushed at once (they must survive a crash); bulk text such
// as Step 1's part dumps goes through Text(), buffered. Messages are also
// kept in memory for callers such as the command line.

#include <string>
#include <vector>

#include "common/text_output.h"

namespace quarvis {

inline constexpr const char* kStepLogName = "imsi.dbg";

class StepLog {
 public:
  // Creates (or empties) the log file at path; with append, an existing log
  // keeps its lines and the new ones follow (a run of both steps). A log that
  // cannot be created still collects its messages in memory.
  explicit StepLog(const std::string& path, bool append = false);
  ~StepLog();
  StepLog(const StepLog&) = delete;
  StepLog& operator=(const StepLog&) = delete;

  void Write(const std::string& line);
  TextOutput& Text() { return out_; }
  const std::vector<std::string>& Messages() const { return messages_; }

 private:
  class FileText : public TextOutput {
   public:
    int fd = -1;
    void Flush() { Drain(); }

   protected:
    void Drain() override;
  };

  FileText out_;
  std::vector<std::string> messages_;
};

}  // namespace quarvis
