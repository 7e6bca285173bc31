#pragma once
// A scripted stand-in for the dialog window: a map of control texts that take
// over reads and show writes, queued answers for the file-open dialogs, and a
// record of everything the dialog asked of the window.

#include <deque>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "dialog/process.h"

namespace quarvis::test {

class FakeFramework : public dialog::DialogFramework {
 public:
  dialog::DialogResult RunModal() override {
    ++modal_runs;
    return ended.empty() ? dialog::DialogResult::kCancel : ended.back();
  }
  void EndModal(dialog::DialogResult result) override { ended.push_back(result); }
  std::string ControlText(int control) const override {
    reads.push_back(control);
    auto it = form.find(control);
    return it == form.end() ? std::string() : it->second;
  }
  void SetControlText(int control, const std::string& text) override {
    writes.push_back(control);
    form[control] = text;
  }
  void RejectControl(int control, const std::string& message) override { rejected.emplace_back(control, message); }
  std::optional<dialog::ChosenFile> OpenFile(const std::vector<dialog::FileFilter>& filters) override {
    filter_lists.push_back(filters);
    if (answers.empty()) return std::nullopt;
    auto a = answers.front();
    answers.pop_front();
    return a;
  }
  void NavigateActiveView(const std::string& path) override { navigated.push_back(path); }
  void ReportStepFailure(const std::string& text) override { failures.push_back(text); }
  void SetStatusText(const std::string& text, const std::string& model) override {
    status.push_back(text);
    status_models.push_back(model);
  }

  // Queues the answer of the next file-open dialog (nullopt: cancelled).
  void Choose(std::optional<dialog::ChosenFile> answer) { answers.push_back(std::move(answer)); }

  std::map<int, std::string> form;
  mutable std::vector<int> reads;
  std::vector<int> writes;
  std::vector<std::pair<int, std::string>> rejected;
  std::vector<std::vector<dialog::FileFilter>> filter_lists;
  std::deque<std::optional<dialog::ChosenFile>> answers;
  std::vector<std::string> navigated;
  std::vector<std::string> failures;  // message boxes of failed steps
  std::vector<std::string> status;    // status bar texts
  std::vector<std::string> status_models;  // the models they describe
  std::vector<dialog::DialogResult> ended;
  int modal_runs = 0;
};

}  // namespace quarvis::test
