/*
 * Turns a step's result into the texts the dialog shows. Step0Outcome and Step1Outcome build a
 * status-bar summary from the result's counts. On failure they hand off to DescribeFailure, which
 * splits the step's messages into earlier notes and a final cause led by WithFileRole. FailureText
 * then builds the message-box text from such an outcome, and GroupedCount and Counted format every
 * number shown.
 */
#include "dialog/step_outcome.h"

#include <algorithm>

#include "deck/convert_deck_to_model.h"
#include "scene/convert_model_to_scene.h"

namespace quarvis::dialog {

namespace {

// The singular form is used only for exactly 1, so 0 reads "0 parts".
std::string Counted(std::int64_t n, const char* one, const char* many) {
  return GroupedCount(n) + " " + (n == 1 ? one : many);
}

// A failed step in the dialog's words: the last message is the cause, the
// ones before the failure's first line are warnings and notes.
void DescribeFailure(const char* step, const std::vector<std::string>& messages, const StepFailure& failure,
                     StepOutcome& o) {
  // Clamped so that a first_message past the end makes every message a note and sets no error,
  // which leaves the summary pointing to the step log.
  const std::size_t first = std::min(failure.first_message, messages.size());
  o.notes.assign(messages.begin(), messages.begin() + static_cast<std::ptrdiff_t>(first));
  if (first < messages.size()) o.error = WithFileRole(failure.role, failure.file, messages.back());
  o.summary = std::string(step) + " failed" + (o.error.empty() ? std::string(" (see the step log)") : ": " + o.error);
}

}  // namespace

std::string GroupedCount(std::int64_t n) {
  const bool negative = n < 0;
  // Negating n+1 and then adding 1 in unsigned arithmetic keeps the smallest int64 from
  // overflowing.
  std::string digits = std::to_string(negative ? -(n + 1) + 1ULL : static_cast<unsigned long long>(n));
  std::string out;
  out.reserve(digits.size() + digits.size() / 3 + 1);
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes before each digit that has a multiple of three digits after it. For "2190"
    // (size 4) only i=1 qualifies, giving "2,190".
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return negative ? "-" + out : out;
}

StepOutcome Step0Outcome(const Step0Result& r, const std::string& log_path) {
  StepOutcome o{r.ok, {}, r.messages, log_path};
  o.time_steps = r.time_steps;
  if (!r.ok) {
    DescribeFailure("Step 0", r.messages, r.failure, o);
    return o;
  }
  o.summary = "Step 0 done: " + Counted(r.parts, "part", "parts") + ", " + Counted(r.elements, "element", "elements");
  // The history's counts appear only when states were read, so a run without a history ends at the
  // element count.
  if (r.time_steps > 0)
    o.summary += ", " + Counted(r.time_steps, "time step", "time steps") + ", " +
                 Counted(r.deleted_elements, "deleted element", "deleted elements") + " in " +
                 Counted(r.deletion_groups, "deletion group", "deletion groups");
  if (!r.model_file.empty()) o.summary += " (" + r.model_file + ")";
  return o;
}

StepOutcome Step1Outcome(const Step1Result& r, const std::string& log_path) {
  StepOutcome o{r.ok, {}, r.messages, log_path};
  if (!r.ok) {
    DescribeFailure("Step 1", r.messages, r.failure, o);
    return o;
  }
  o.summary = "Step 1 done: " + Counted(r.parts, "part", "parts") + ", " + Counted(r.faces, "face", "faces") + ", " +
              (r.frames > 0 ? Counted(r.frames, "frame", "frames") : std::string("static"));
  if (!r.scene_file.empty()) o.summary += " (" + r.scene_file + ", " + r.page_file + ")";
  return o;
}

std::string WithFileRole(const std::string& role, const std::string& file, const std::string& message) {
  if (role.empty()) return message;
  const std::string named = file.empty() ? role : role + " " + file;
  const bool leads = !file.empty() && message.size() > file.size() && message.compare(0, file.size(), file) == 0 &&
                     (message[file.size()] == ',' || message[file.size()] == ':');
  return leads ? named + message.substr(file.size()) : named + ": " + message;
}

std::string FailureText(const std::string& step, const StepOutcome& outcome) {
  std::string text = step + " failed.";
  if (!outcome.error.empty()) text += "\n\n" + outcome.error;
  if (!outcome.notes.empty()) {
    text += "\n\nWarnings and notes before the failure:";
    // At most kFailureMessageLines notes are listed; with 8 notes the list ends with "(2 more in
    // the step log)".
    const std::size_t shown = std::min(outcome.notes.size(), kFailureMessageLines);
    for (std::size_t i = 0; i < shown; ++i) text += "\n" + outcome.notes[i];
    if (outcome.notes.size() > shown)
      text += "\n(" + Counted(static_cast<std::int64_t>(outcome.notes.size() - shown), "more", "more") +
              " in the step log)";
  }
  text += "\n\nStep log: " + outcome.log_path;
  return text;
}

}  // namespace quarvis::dialog
