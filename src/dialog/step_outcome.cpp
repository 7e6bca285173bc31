#include "dialog/step_outcome.h"

#include <algorithm>

#include "deck/convert_deck_to_model.h"
#include "scene/convert_model_to_scene.h"

namespace quarvis::dialog {

namespace {

std::string Counted(std::int64_t n, const char* one, const char* many) {
  return GroupedCount(n) + " " + (n == 1 ? one : many);
}

// "Step 0 failed: <first message>", or without a message the log's name.
std::string FailedSummary(const char* step, const std::vector<std::string>& messages) {
  std::string s = std::string(step) + " failed";
  if (!messages.empty()) return s + ": " + messages.front();
  return s + " (see the step log)";
}

}  // namespace

std::string GroupedCount(std::int64_t n) {
  const bool negative = n < 0;
  std::string digits = std::to_string(negative ? -(n + 1) + 1ULL : static_cast<unsigned long long>(n));
  std::string out;
  out.reserve(digits.size() + digits.size() / 3 + 1);
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return negative ? "-" + out : out;
}

StepOutcome Step0Outcome(const Step0Result& r, const std::string& log_path) {
  StepOutcome o{r.ok, {}, r.messages, log_path};
  if (!r.ok) {
    o.summary = FailedSummary("Step 0", r.messages);
    return o;
  }
  o.summary = "Step 0 done: " + Counted(r.parts, "part", "parts") + ", " + Counted(r.elements, "element", "elements");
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
    o.summary = FailedSummary("Step 1", r.messages);
    return o;
  }
  o.summary = "Step 1 done: " + Counted(r.parts, "part", "parts") + ", " + Counted(r.faces, "face", "faces") + ", " +
              (r.frames > 0 ? Counted(r.frames, "frame", "frames") : std::string("static"));
  if (!r.scene_file.empty()) o.summary += " (" + r.scene_file + ", " + r.page_file + ")";
  return o;
}

std::string FailureText(const std::string& step, const StepOutcome& outcome) {
  std::string text = step + " failed.";
  if (!outcome.messages.empty()) text += "\n";
  const std::size_t shown = std::min(outcome.messages.size(), kFailureMessageLines);
  for (std::size_t i = 0; i < shown; ++i) text += "\n" + outcome.messages[i];
  if (outcome.messages.size() > shown)
    text += "\n(" + Counted(static_cast<std::int64_t>(outcome.messages.size() - shown), "more message", "more messages") +
            " in the step log)";
  text += "\n\nStep log: " + outcome.log_path;
  return text;
}

}  // namespace quarvis::dialog
