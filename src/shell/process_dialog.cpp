/*
 * Puts the processing form on a QDialog and acts as the framework through which dialog::CProcess
 * reads and sets edits, shows warnings, opens files and ends the modal loop. BuildForm creates one
 * widget per template control, converts its place from dialog units to pixels with the font's base
 * units, and records each control that has an id so the framework calls can find it. Button clicks
 * and cancelling go to CProcess. Navigation and status reports leave through the callbacks given
 * at construction. Both step entries are wrapped so that a wait cursor shows while a step runs.
 */
#include "shell/process_dialog.h"

#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStyleOptionButton>

#include "shell/dialog_font.h"
#include "shell/file_dialogs.h"

namespace quarvis::shell {

namespace {

// Drawn as a default button without being the dialog's default: the form
// draws all three step buttons so, while Enter belongs to Step 0's alone.
class DrawnDefaultButton : public QPushButton {
 public:
  using QPushButton::QPushButton;

 protected:
  // Only the drawn look changes. isDefault stays false, so these buttons do not take Enter.
  void initStyleOption(QStyleOptionButton* option) const override {
    QPushButton::initStyleOption(option);
    option->features |= QStyleOptionButton::DefaultButton;
  }
};

// The cursor shows that the dialog does not answer while a step runs.
class BusyCursor {
 public:
  // Override cursors stack. The destructor pops exactly the one pushed here, also when the step
  // exits by an exception.
  BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~BusyCursor() { QApplication::restoreOverrideCursor(); }
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;
};

// The returned entries keep the same signatures and results and only add the busy cursor for the
// length of each call.
dialog::StepEntries WithBusyCursor(dialog::StepEntries steps) {
  return {[step0 = std::move(steps.step0)](const std::string& deck, const std::string& history,
                                           const std::string& base, double index, std::int32_t colour) {
            BusyCursor busy;
            return step0(deck, history, base, index, colour);
          },
          [step1 = std::move(steps.step1)](const std::string& history, const std::string& base,
                                           std::int32_t conversion, double scale, double size, std::int32_t browser) {
            BusyCursor busy;
            return step1(history, base, conversion, scale, size, browser);
          }};
}

}  // namespace

CProcessDialog::CProcessDialog(QWidget* parent, Navigator navigate, dialog::StepEntries steps, StatusSink status)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      navigate_(std::move(navigate)),
      status_(std::move(status)),
      process_(*this, WithBusyCursor(std::move(steps))) {
  setObjectName(QStringLiteral("CProcess"));
  BuildForm();
}

void CProcessDialog::BuildForm() {
  using dialog::ControlKind;
  const dialog::DialogTemplate& t = dialog::kProcessTemplate;
  setWindowTitle(QString::fromLatin1(t.title));
  setFont(DialogFont(t.font_family, t.font_points));
  const dialog::DialogBaseUnits units = BaseUnits(font());
  // Fixed size: the template's width and height in dialog units, converted to pixels with the
  // dialog font's base units.
  setFixedSize(PixelRect({0, 0, t.width, t.height}, units).size());

  // Created in template order, which Qt keeps as the tab order.
  std::vector<QWidget*> group_boxes;
  // Numbers the controls that have no id as static_1, static_2 and so on, in template order.
  int unnamed = 0;
  for (const dialog::FormControl& c : dialog::kProcessForm) {
    const QString text = QString::fromLatin1(c.text);
    QWidget* w = nullptr;
    switch (c.kind) {
      case ControlKind::kDefaultButton:
      case ControlKind::kButton: {
        QPushButton* b = c.kind == ControlKind::kDefaultButton ? new DrawnDefaultButton(text, this)
                                                                : new QPushButton(text, this);
        // Only Step 0's Process button is the real default, so Enter runs it. The other
        // kDefaultButton controls only look like defaults.
        if (c.id == dialog::kIdStep0Process) b->setDefault(true);
        // A click sends the control's template id to CProcess, which runs the action bound to it.
        connect(b, &QPushButton::clicked, this, [this, id = c.id] { process_.OnCommand(id); });
        w = b;
        break;
      }
      case ControlKind::kGroupBox:
        w = new QGroupBox(text, this);
        // Collected so they can be lowered once every control exists.
        group_boxes.push_back(w);
        break;
      case ControlKind::kEdit:
        w = new QLineEdit(this);
        break;
      case ControlKind::kLabel: {
        auto* label = new QLabel(text, this);
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        w = label;
        break;
      }
    }
    // Both the position and the size come from the template rectangle in dialog units.
    w->setGeometry(PixelRect(c.place, units));
    if (c.id != 0) {
      w->setObjectName(QStringLiteral("control_%1").arg(c.id));
      w->setProperty("controlId", c.id);
      // Only controls with a nonzero id can be found by Control and by the framework calls.
      controls_[c.id] = w;
    } else {
      w->setObjectName(QStringLiteral("static_%1").arg(++unnamed));
    }
  }
  // Group boxes are drawn behind the controls inside them (and under the
  // buttons made before them), without changing the tab order.
  for (QWidget* g : group_boxes) g->lower();
}

QWidget* CProcessDialog::Control(int id) const {
  auto it = controls_.find(id);
  return it == controls_.end() ? nullptr : it->second;
}

// nullptr both for an unknown id and for a control that is not a line edit.
QLineEdit* CProcessDialog::Edit(int id) const { return qobject_cast<QLineEdit*>(Control(id)); }

dialog::DialogResult CProcessDialog::RunModal() {
  // Any result other than Accepted maps to kCancel, including closing through reject.
  return exec() == QDialog::Accepted ? dialog::DialogResult::kOk : dialog::DialogResult::kCancel;
}

void CProcessDialog::EndModal(dialog::DialogResult result) {
  done(result == dialog::DialogResult::kOk ? QDialog::Accepted : QDialog::Rejected);
}

std::string CProcessDialog::ControlText(int control) const {
  const QLineEdit* e = Edit(control);
  // An unknown id or a control that is not an edit reads as an empty string. The text is converted
  // to UTF-8.
  return e ? e->text().toStdString() : std::string();
}

void CProcessDialog::SetControlText(int control, const std::string& text) {
  // Ignored when the id is not a line edit.
  if (QLineEdit* e = Edit(control)) e->setText(QString::fromStdString(text));
}

// The warning comes first. Then the edit gets the focus with its text selected, so typing replaces
// the rejected value.
void CProcessDialog::RejectControl(int control, const std::string& message) {
  QMessageBox::warning(this, QString::fromLatin1(kMessageTitle), QString::fromStdString(message));
  if (QLineEdit* e = Edit(control)) {
    e->setFocus(Qt::OtherFocusReason);
    e->selectAll();
  }
}

std::optional<dialog::ChosenFile> CProcessDialog::OpenFile(const std::vector<dialog::FileFilter>& filters) {
  return RunOpenFileDialog(this, filters);
}

void CProcessDialog::NavigateActiveView(const std::string& path) {
  // Does nothing when no navigator was given.
  if (navigate_) navigate_(QString::fromStdString(path));
}

void CProcessDialog::ReportStepFailure(const std::string& text) {
  QMessageBox box(QMessageBox::Warning, QString::fromLatin1(kMessageTitle), QString::fromStdString(text),
                  QMessageBox::Ok, this);
  box.setObjectName(QString::fromLatin1(kStepFailureBoxName));
  // Plain text, and selectable so the user can copy the message.
  box.setTextFormat(Qt::PlainText);  // messages quote the input as it is
  box.setTextInteractionFlags(Qt::TextSelectableByMouse);
  box.exec();
}

void CProcessDialog::SetStatusText(const std::string& text, const std::string& model) {
  // The steps write in the current folder.
  if (status_) status_(QString::fromStdString(text), QDir::current().absoluteFilePath(QString::fromStdString(model)));
}

// The dialog is not closed here. What cancelling does is left to CProcess's OnCancel.
void CProcessDialog::reject() { process_.OnCancel(); }

}  // namespace quarvis::shell
