#pragma once
// The "Data Processing" dialog window: the form of dialog::kProcessForm on a
// QDialog, serving CProcess as its framework. Each button's click runs the
// action the command map binds to its id; Enter presses the default button
// (Step 0's "Process"), Escape and the window's close button cancel.

#include <QDialog>

#include <functional>
#include <map>

#include "dialog/process.h"

class QLineEdit;

namespace quarvis::shell {

class CProcessDialog : public QDialog, public dialog::DialogFramework {
  Q_OBJECT

 public:
  using Navigator = std::function<void(const QString& path)>;
  using StatusSink = std::function<void(const QString& text, const QString& model)>;

  // navigate makes the main window's active view show a page; status shows
  // how a step ended in the main window's status bar, with the model it
  // concerns (its folder and base name).
  CProcessDialog(QWidget* parent, Navigator navigate, dialog::StepEntries steps = {}, StatusSink status = {});

  dialog::CProcess& Process() { return process_; }
  // The control with a template id (nullptr for none).
  QWidget* Control(int id) const;

  // dialog::DialogFramework
  dialog::DialogResult RunModal() override;
  void EndModal(dialog::DialogResult result) override;
  std::string ControlText(int control) const override;
  void SetControlText(int control, const std::string& text) override;
  void RejectControl(int control, const std::string& message) override;
  std::optional<dialog::ChosenFile> OpenFile(const std::vector<dialog::FileFilter>& filters) override;
  void NavigateActiveView(const std::string& path) override;
  void ReportStepFailure(const std::string& text) override;
  void SetStatusText(const std::string& text, const std::string& model) override;

 public slots:
  void reject() override;  // Escape and the close button: cancel

 private:
  void BuildForm();
  QLineEdit* Edit(int id) const;

  Navigator navigate_;
  StatusSink status_;
  std::map<int, QWidget*> controls_;
  dialog::CProcess process_;
};

// The title of the application's message boxes.
inline constexpr const char* kMessageTitle = "Quarvis";
// The object name of the message box of a failed step, for tests.
inline constexpr const char* kStepFailureBoxName = "stepFailureBox";

}  // namespace quarvis::shell
