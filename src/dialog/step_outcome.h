#pragma once
// How a step run from the dialog ended, in the words the dialog shows: a
// one-line summary for the status bar and, when the step failed, the step
// log's messages and where the log is.

#include <cstdint>
#include <string>
#include <vector>

namespace quarvis {
struct Step0Result;
struct Step1Result;
}  // namespace quarvis

namespace quarvis::dialog {

struct StepOutcome {
  bool ok = false;
  std::string summary;                // "Step 0 done: 6 parts, 2,190 elements, ..."
  std::vector<std::string> messages;  // the step log's messages
  std::string log_path;               // the step log, full path
};

// "2190" -> "2,190".
std::string GroupedCount(std::int64_t n);

StepOutcome Step0Outcome(const Step0Result& result, const std::string& log_path);
StepOutcome Step1Outcome(const Step1Result& result, const std::string& log_path);

// The text of the message box for a failed step: the first few messages of
// the log (how many more there are) and the log's path.
std::string FailureText(const std::string& step, const StepOutcome& outcome);

inline constexpr std::size_t kFailureMessageLines = 6;

}  // namespace quarvis::dialog
