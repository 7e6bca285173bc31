#include "common/step_log.h"

namespace quarvis {

StepLog::StepLog(const std::string& path) : out_(path, std::ios::out | std::ios::trunc) {}

void StepLog::Write(const std::string& line) {
  messages_.push_back(line);
  if (out_) out_ << line << std::endl;
}

}  // namespace quarvis
