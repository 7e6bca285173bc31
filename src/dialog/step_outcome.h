#pragma once
// How a step run from the dialog ended, in the words the dialog shows: a
// one-line summary for the status bar and, when the step failed, the step
// log's messages and where the log is.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace quarvis {
struct Step0Result;
struct Step1Result;
}  // namespace quarvis

namespace quarvis::dialog {

struct StepOutcome {
  StepOutcome() = default;
  StepOutcome(bool ok_, std::string summary_, std::vector<std::string> messages_, std::string log_path_,
              std::string error_ = {}, std::vector<std::string> notes_ = {})
      : ok(ok_), summary(std::move(summary_)), messages(std::move(messages_)), log_path(std::move(log_path_)),
        error(std::move(error_)), notes(std::move(notes_)) {}

  bool ok = false;
  std::string summary;                // "Step 0 done: 6 parts, 2,190 elements, ..." or "Step 0 failed: " + error
  std::vector<std::string> messages;  // the step log's messages
  std::string log_path;               // the step log, full path
  // When the step failed: why, led by the role and name of the file it
  // concerns ("history file elem.k, line 1: expected ..."), and the warnings
  // and notes the step wrote before it failed.
  std::string error;
  std::vector<std::string> notes;
  std::int64_t time_steps = 0;  // Step 0: the states of the history read
};

// "2190" -> "2,190".
std::string GroupedCount(std::int64_t n);

StepOutcome Step0Outcome(const Step0Result& result, const std::string& log_path);
StepOutcome Step1Outcome(const Step1Result& result, const std::string& log_path);

// A step's last message led by the role and name of the file it concerns:
// the file's name as the message begins with it gives way to
// "ROLE NAME"; a message that does not begin with it gets "ROLE NAME: " in
// front. Without a role the message stays as it is.
std::string WithFileRole(const std::string& role, const std::string& file, const std::string& message);

// The text of the message box for a failed step: the error first, then the
// first few warnings and notes (how many more there are) and the log's path.
std::string FailureText(const std::string& step, const StepOutcome& outcome);

inline constexpr std::size_t kFailureMessageLines = 6;

}  // namespace quarvis::dialog
