// The "Data Processing" dialog window: its form, keys, file-open dialogs and
// messages, driven as a user would.

#include <QAbstractItemView>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

#include <optional>
#include <tuple>
#include <vector>

#include "shell/dialog_font.h"
#include "shell/file_dialogs.h"
#include "shell/process_dialog.h"
#include "shell_test_support.h"

namespace quarvis::test {

using dialog::DialogRect;
using shell::CProcessDialog;

namespace {

// Collects what the dialog's callbacks were handed, so a test can check which step ran and with
// what arguments without doing any real work. step0 and step1 hold one tuple per call, in the
// order of the lambdas' parameters. navigated holds each page path passed to the navigate
// callback, and status holds each status text.
struct Recorded {
  std::vector<std::tuple<std::string, std::string, std::string, double, std::int32_t>> step0;
  std::vector<std::tuple<std::string, std::string, std::int32_t, double, double, std::int32_t>> step1;
  std::vector<QString> navigated;
  std::vector<QString> status;
  // Set on every Step 0 call from the override cursor at that moment. A test checks it together
  // with there being no override cursor afterwards, which shows the wait cursor is up only while
  // the step runs.
  bool cursor_busy_in_step = false;
};

// A dialog whose steps are recorded, not run.
std::unique_ptr<CProcessDialog> RecordingDialog(Recorded& r) {
  // The first entry records into step0 and the second into step1. Both return an outcome built
  // with true and a fixed message, so the dialog carries on as it would after a real step.
  dialog::StepEntries steps{
      [&r](const std::string& deck, const std::string& tme, const std::string& base, double index, std::int32_t c) {
        // True only when an override cursor exists and its shape is the wait cursor. Checking for
        // null first keeps the shape call off a missing cursor.
        r.cursor_busy_in_step = QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
        r.step0.emplace_back(deck, tme, base, index, c);
        return dialog::StepOutcome{true, "Step 0 done", {}, ""};
      },
      [&r](const std::string& tme, const std::string& base, std::int32_t conversion, double scale, double size,
           std::int32_t browser) {
        r.step1.emplace_back(tme, base, conversion, scale, size, browser);
        return dialog::StepOutcome{true, "Step 1 done", {}, ""};
      }};
  // The lambdas capture r by reference. Each test therefore declares r before the dialog, so r is
  // destroyed after it and outlives every callback. The status callback's second argument, the
  // model path, is ignored here.
  return std::make_unique<CProcessDialog>(
      nullptr, [&r](const QString& p) { r.navigated.push_back(p); }, steps,
      [&r](const QString& text, const QString&) { r.status.push_back(text); });
}

// qobject_cast gives null for an id whose control is not a line edit. Callers only pass ids that
// the form lists as QLineEdit.
QLineEdit* EditOf(CProcessDialog& d, int id) { return qobject_cast<QLineEdit*>(d.Control(id)); }

// Every line-edit id of the form, in the order the form creates them.
const std::vector<int> kEditIds = {1000, 1001, 1002, 1005, 1006, 1007, 1008, 1009, 1010, 1011};

// Shows the dialog as DoModal does, without running it modally.
void ShowLikeDoModal(CProcessDialog& d) {
  // Runs the process object's Show step, then shows and activates the window as a modal run would.
  // Unlike DoModal it returns at once, so the test keeps control and drives the dialog directly.
  d.Process().Show();
  d.show();
  QApplication::setActiveWindow(&d);
}

}  // namespace

class ProcessDialogTest : public QObject {
  Q_OBJECT

 private slots:
  // The window size is the template's 307 by 297 dialog units passed through the font's base
  // units. The pixel checks below therefore hold whatever the font measures on this machine.
  void formHasTheTemplatesControlsInTemplateOrder() {
    Recorded r;
    auto d = RecordingDialog(r);
    QCOMPARE(d->windowTitle(), QStringLiteral("Data Processing"));
    QCOMPARE(d->font().family(), QStringLiteral("MS Shell Dlg"));
    QCOMPARE(d->font().pointSize(), 8);
    const dialog::DialogBaseUnits units = shell::BaseUnits(d->font());
    // Base units of zero would collapse every converted rectangle to nothing, and the geometry
    // checks would mean little.
    QVERIFY(units.x > 0 && units.y > 0);
    QCOMPARE(d->size(), shell::PixelRect({0, 0, 307, 297}, units).size());

    struct Expected {
      int id;
      const char* kind;
      const char* text;
      DialogRect place;
    };
    // One entry per direct child, in creation order. Id 0 marks group boxes and labels, which
    // carry no id, so Control() is never asked for them.
    const Expected form[] = {
        {1, "QPushButton", "Process", {181, 94, 50, 14}},
        {2, "QPushButton", "Cancel", {237, 94, 50, 14}},
        {0, "QGroupBox", "Step 0", {7, 7, 293, 112}},
        {0, "QGroupBox", "Step 1", {7, 127, 293, 95}},
        {0, "QGroupBox", "Step 2", {7, 233, 293, 53}},
        {3, "QPushButton", "Process", {178, 195, 50, 14}},
        {4, "QPushButton", "Cancel", {233, 195, 50, 14}},
        {5, "QPushButton", "Display", {179, 264, 50, 14}},
        {6, "QPushButton", "Cancel", {234, 264, 50, 14}},
        {1000, "QLineEdit", "", {88, 20, 55, 16}},
        {1001, "QLineEdit", "", {88, 39, 55, 16}},
        {1002, "QLineEdit", "", {229, 18, 56, 16}},
        {1003, "QPushButton", "Open *.DYN", {21, 20, 56, 15}},
        {1004, "QPushButton", "Open *.TME", {21, 39, 56, 15}},
        {0, "QLabel", "Output File Name w/o extension", {160, 19, 66, 18}},
        {0, "QLabel", "Browser Option     1:VRML 2:X3D 3:glTF", {20, 162, 60, 36}},
        {0, "QLabel", "Deleted Part Color  1:Same 2: Different", {160, 58, 69, 23}},
        {1005, "QLineEdit", "", {87, 163, 56, 16}},
        {1006, "QLineEdit", "", {229, 58, 56, 16}},
        {1007, "QLineEdit", "", {227, 161, 56, 16}},
        {1008, "QLineEdit", "", {227, 139, 56, 16}},
        {0, "QLabel", "Scale Factor for Deformed Shape", {159, 139, 58, 23}},
        {0, "QLabel", "Relative Object Size in Browser", {159, 161, 56, 18}},
        {1009, "QLineEdit", "", {87, 140, 56, 16}},
        {0, "QLabel", "Conversion Option  1:Static 2:Dynamic", {20, 140, 64, 18}},
        {1010, "QLineEdit", "", {83, 246, 56, 16}},
        {0, "QLabel", "Display File Name", {19, 247, 63, 12}},
        {1011, "QLineEdit", "", {229, 38, 56, 16}},
        {0, "QLabel", "Deformation Index for Element Deletion", {160, 38, 69, 18}},
    };

    // Qt's focus chain holds every child in the order it was made.
    std::vector<QWidget*> made;
    // Following nextInFocusChain from the dialog until it comes back visits each widget once. The
    // parentWidget filter keeps only the dialog's direct children and drops anything nested
    // deeper.
    for (QWidget* w = d->nextInFocusChain(); w != d.get(); w = w->nextInFocusChain())
      if (w->parentWidget() == d.get()) made.push_back(w);
    // The counts must match before the indexed loop compares child i with entry i.
    QCOMPARE(made.size(), std::size(form));
    for (std::size_t i = 0; i < made.size(); ++i) {
      const Expected& e = form[i];
      QWidget* w = made[i];
      // Names the failing control in messages, counting from 1.
      const QByteArray where = QByteArray("control #") + QByteArray::number(int(i) + 1);
      QVERIFY2(w->inherits(e.kind), where);
      QCOMPARE(w->property("controlId").toInt(), e.id);
      // Control(id) must return the very widget that was made for that id.
      if (e.id != 0) QCOMPARE(d->Control(e.id), w);
      QString text;
      if (auto* b = qobject_cast<QPushButton*>(w)) text = b->text();
      if (auto* g = qobject_cast<QGroupBox*>(w)) text = g->title();
      if (auto* l = qobject_cast<QLabel*>(w)) {
        text = l->text();
        // Every label must wrap its text inside its fixed rectangle.
        QVERIFY2(l->wordWrap(), where);
      }
      if (auto* le = qobject_cast<QLineEdit*>(w)) text = le->text();
      QCOMPARE(text, QString::fromLatin1(e.text));
      // Each control sits exactly at its template rectangle converted through the same base units
      // as the window.
      QCOMPARE(w->geometry(), shell::PixelRect(e.place, units));
      // Group boxes lie behind: the middle of every control is that control.
      if (e.id != 0) QCOMPARE(d->childAt(w->geometry().center()), w);
    }
    // Enter belongs to Step 0's button alone; 3 and 5 are only drawn so.
    QVERIFY(qobject_cast<QPushButton*>(d->Control(1))->isDefault());
    QVERIFY(!qobject_cast<QPushButton*>(d->Control(3))->isDefault());
    QVERIFY(!qobject_cast<QPushButton*>(d->Control(5))->isDefault());
  }

  // Focus starts on control 1. Each Tab must then visit the ids in template order and wrap back to
  // 1 after 1011.
  void tabVisitsTheControlsInTemplateOrder() {
    Recorded r;
    auto d = RecordingDialog(r);
    ShowLikeDoModal(*d);
    // Focus changes and key clicks only reach the dialog once its window is active.
    QVERIFY(QTest::qWaitForWindowActive(d.get()));
    const std::vector<int> order = {1, 2, 3, 4, 5, 6, 1000, 1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008,
                                    1009, 1010, 1011};
    d->Control(1)->setFocus();
    std::vector<int> visited;
    // Runs order.size() + 1 times, that is 18 + 1 = 19 presses, so the last recorded focus shows
    // the wrap back to control 1.
    for (std::size_t i = 0; i <= order.size(); ++i) {
      QWidget* focus = QApplication::focusWidget();
      QVERIFY(focus);
      visited.push_back(focus->property("controlId").toInt());
      QTest::keyClick(focus, Qt::Key_Tab);
    }
    std::vector<int> expected = order;
    expected.push_back(1);  // and round again
    QCOMPARE(visited, expected);
  }

  // DoModal blocks until the dialog closes. The texts are therefore read inside the answer
  // callback while the dialog is open, and Escape then ends it with kCancel.
  void opensShowingEmptyTextsAndTheStartValues() {
    Recorded r;
    auto d = RecordingDialog(r);
    std::map<int, QString> shown;
    ModalAnswer answer([&](QWidget* w) {
      for (int id : kEditIds) shown[id] = EditOf(*d, id)->text();
      QTest::keyClick(w, Qt::Key_Escape);
    });
    QCOMPARE(d->Process().DoModal(), dialog::DialogResult::kCancel);
    QVERIFY(answer.Opened());
    // The four file-name edits open empty. The others show their start values, such as 1007 at
    // "5", which is also the value m_dObjectSize keeps in a later test.
    for (int id : {1000, 1001, 1002, 1010}) QCOMPARE(shown[id], QString());
    const std::map<int, QString> start = {{1005, "1"}, {1006, "1"}, {1007, "5"}, {1008, "1"}, {1009, "1"}, {1011, "3"}};
    for (const auto& [id, text] : start) QCOMPARE(shown[id], text);
  }

  // Uses a fresh dialog and record for each edit. Enter must cause exactly one Step 0 call
  // whichever edit has focus, and no Step 1 call.
  void enterInAnyEditBoxRunsStep0() {
    for (int id : kEditIds) {
      Recorded r;
      auto d = RecordingDialog(r);
      ShowLikeDoModal(*d);
      QVERIFY(QTest::qWaitForWindowActive(d.get()));
      EditOf(*d, id)->setFocus();
      QTest::keyClick(EditOf(*d, id), Qt::Key_Return);
      QVERIFY2(r.step0.size() == 1, QByteArray::number(id));
      QVERIFY(r.cursor_busy_in_step);
      QVERIFY(!QApplication::overrideCursor());
      QVERIFY(r.step1.empty());
    }
  }

  // Runs the real steps on a sample copied into a temporary folder.
  void enterRunsStep0OnTheSampleAndWritesTheModelFile() {
    InTemporaryFolder folder;
    QVERIFY(CopyCrashTubeSample(folder.Path()));
    CProcessDialog d(nullptr, {});  // the real steps
    ShowLikeDoModal(d);
    QVERIFY(QTest::qWaitForWindowActive(&d));
    const std::pair<int, const char*> typed[] = {
        {1000, "crash_tube.dyn"}, {1001, "crash_tube.tme"}, {1002, "crash_tube"}, {1011, "3"}, {1006, "1"}};
    for (const auto& [id, text] : typed) {
      // Selecting all first makes the typed text replace each start value instead of adding to it.
      EditOf(d, id)->selectAll();
      QTest::keyClicks(EditOf(d, id), QString::fromLatin1(text));
    }
    // The keypad Enter key runs Step 0 just as Return does.
    QTest::keyClick(EditOf(d, 1002), Qt::Key_Enter);
    const QFileInfo model(folder.File(QStringLiteral("crash_tube.DAT")));
    QVERIFY(model.isFile());
    QVERIFY(model.size() > 1000);
    // After a successful step the dialog stays open. Step 1's fields are refilled: 1009 moves from
    // its start value "1" to "2", and the others keep theirs.
    QVERIFY(d.isVisible());
    // The Step 1 defaults for a dynamic scene.
    QCOMPARE(EditOf(d, 1005)->text(), QStringLiteral("1"));
    QCOMPARE(EditOf(d, 1009)->text(), QStringLiteral("2"));
    QCOMPARE(EditOf(d, 1008)->text(), QStringLiteral("1"));
    QCOMPARE(EditOf(d, 1007)->text(), QStringLiteral("5"));
  }

  // Escape must cancel without taking over the edit values. m_strOutName stays empty although 1002
  // holds "typed", and the unparseable text in 1005 brings up no box.
  void escapeClosesWithoutTakingOver() {
    Recorded r;
    auto d = RecordingDialog(r);
    int message_boxes = 0;
    std::optional<ModalAnswer> box;
    ModalAnswer answer([&](QWidget*) {
      EditOf(*d, 1002)->setText(QStringLiteral("typed"));
      EditOf(*d, 1005)->setText(QStringLiteral("not a number"));
      // A take-over would complain about 1005 in a message box.
      box.emplace(
          [&](QWidget* w) {
            ++message_boxes;
            w->close();
          },
          d.get());
      EditOf(*d, 1002)->setFocus();
      QTest::keyClick(EditOf(*d, 1002), Qt::Key_Escape);
    });
    QCOMPARE(d->Process().DoModal(), dialog::DialogResult::kCancel);
    QVERIFY(answer.Opened());
    QCOMPARE(message_boxes, 0);
    QCOMPARE(d->Process().m_strOutName, std::string());
    QVERIFY(r.step0.empty());
  }

  // Each id gets a fresh dialog. Buttons 2, 4 and 6 end the run with kCancel and navigate nowhere;
  // Display (5) ends it with kOk and navigates exactly once.
  void cancelButtonsCloseAndDisplayClosesWithOk() {
    for (int id : {2, 4, 6, 5}) {
      Recorded r;
      auto d = RecordingDialog(r);
      ModalAnswer answer([&](QWidget*) { QTest::mouseClick(d->Control(id), Qt::LeftButton); });
      const dialog::DialogResult result = d->Process().DoModal();
      QVERIFY(answer.Opened());
      QCOMPARE(result, id == 5 ? dialog::DialogResult::kOk : dialog::DialogResult::kCancel);
      QCOMPARE(r.navigated.size(), std::size_t(id == 5 ? 1 : 0));
    }
  }

  // Step 1's Process button takes the edits over in exchange order and stops at the first value
  // that does not parse. Edits before that box keep what they took, edits after it are not read,
  // and the step does not run.
  void numberThatDoesNotParseStopsTheTakeOverAtItsControl() {
    Recorded r;
    auto d = RecordingDialog(r);
    ShowLikeDoModal(*d);
    QVERIFY(QTest::qWaitForWindowActive(d.get()));
    // After the take-over, m_strOutName reads "frame01".
    EditOf(*d, 1002)->setText(QStringLiteral("frame01"));  // before 1008 in the exchange
    EditOf(*d, 1005)->setText(QStringLiteral("2"));
    EditOf(*d, 1008)->setText(QStringLiteral("1,5"));
    // Because the exchange stops at 1008, m_dObjectSize stays at 5.0 and never becomes 9.
    EditOf(*d, 1007)->setText(QStringLiteral("9"));         // after it
    QString message;
    // Records the message box's text and closes the box, so the click that opened it can return.
    ModalAnswer box([&](QWidget* w) {
      auto* m = qobject_cast<QMessageBox*>(w);
      if (m) message = m->text();
      w->close();
    });
    QTest::mouseClick(d->Control(3), Qt::LeftButton);
    QVERIFY(box.Opened());
    QVERIFY2(message.contains(QStringLiteral("Scale Factor")), qPrintable(message));
    // The window manager's part: the dialog is active again under the box.
    QApplication::setActiveWindow(d.get());
    QVERIFY(QTest::qWaitForWindowActive(d.get()));
    // Focus comes back to the edit that failed to parse, so the user can correct it.
    QCOMPARE(QApplication::focusWidget(), d->Control(1008));
    // Step 1 does not run; the boxes before the bad one were taken over.
    QVERIFY(r.step1.empty());
    QVERIFY(r.status.empty());
    QCOMPARE(d->Process().m_strOutName, std::string("frame01"));
    QCOMPARE(d->Process().m_dObjectSize, 5.0);  // its start value: after the bad box
  }

  // A value out of range: a message that names the field, the focus on it,
  // the step not run.
  void valueOutOfRangeIsRefusedWithTheFieldNamed() {
    // An object size of "0" must be refused: the message begins with the field's label, focus
    // returns to edit 1007, and Step 1 does not run.
    Recorded r;
    auto d = RecordingDialog(r);
    ShowLikeDoModal(*d);
    QVERIFY(QTest::qWaitForWindowActive(d.get()));
    EditOf(*d, 1002)->setText(QStringLiteral("m"));
    EditOf(*d, 1007)->setText(QStringLiteral("0"));
    QString message;
    ModalAnswer box([&](QWidget* w) {
      if (auto* m = qobject_cast<QMessageBox*>(w)) message = m->text();
      w->close();
    });
    QTest::mouseClick(d->Control(3), Qt::LeftButton);
    QVERIFY(box.Opened());
    QVERIFY2(message.startsWith(QStringLiteral("Relative Object Size in Browser must be above 0")), qPrintable(message));
    QApplication::setActiveWindow(d.get());
    QVERIFY(QTest::qWaitForWindowActive(d.get()));
    QCOMPARE(QApplication::focusWidget(), d->Control(1007));
    QVERIFY(r.step1.empty());
  }

  // The real steps on a deck that is not there: the status bar and a message
  // box lead with the deck's error and end with where the log is.
  void aFailedStepShowsItsLogInAMessageBox() {
    // Runs the real steps, with a status callback that records both its text and its model
    // argument, against a deck that does not exist in the temporary folder.
    InTemporaryFolder folder;
    std::vector<QString> status;
    QStringList models;
    CProcessDialog d(nullptr, {}, {}, [&](const QString& text, const QString& model) {
      status.push_back(text);
      models << model;
    });
    ShowLikeDoModal(d);
    QVERIFY(QTest::qWaitForWindowActive(&d));
    EditOf(d, 1000)->setText(QStringLiteral("nothere.dyn"));
    EditOf(d, 1002)->setText(QStringLiteral("nothere"));
    QString text, name;
    ModalAnswer box([&](QWidget* w) {
      name = w->objectName();
      if (auto* m = qobject_cast<QMessageBox*>(w)) text = m->text();
      w->close();
    });
    QTest::mouseClick(d.Control(1), Qt::LeftButton);
    QVERIFY(box.Opened());
    // The box is identified by its object name, which must equal kStepFailureBoxName.
    QCOMPARE(name, QString::fromLatin1(shell::kStepFailureBoxName));
    // The deck's error first, the log's path last.
    QVERIFY2(text.startsWith(QStringLiteral("Step 0 failed.\n\ndeck nothere.dyn: cannot open for reading: ")),
             qPrintable(text));
    // The log's path is a file in the temporary folder the step ran in.
    QVERIFY2(text.endsWith(QStringLiteral("\n\nStep log: ") + folder.File(QStringLiteral("imsi.dbg"))), qPrintable(text));
    // A failure produces exactly one status line.
    QCOMPARE(status.size(), std::size_t(1));
    QVERIFY2(status[0].startsWith(QStringLiteral("Step 0 failed: deck nothere.dyn: cannot open for reading: ")),
             qPrintable(status[0]));
    // The model argument is the folder joined with the base name "nothere", with no extension
    // added.
    QCOMPARE(models, QStringList{folder.File(QStringLiteral("nothere"))});
  }

  // The Open *.DYN button's file dialog must match extensions in any case, move the current
  // directory to the chosen file's folder, and fill 1000 with the file name and 1002 with its base
  // name.
  void openDynListsItsFilesWhateverTheirCaseAndMovesIntoTheirFolder() {
    InTemporaryFolder start;  // where the dialog opens
    QTemporaryDir elsewhere;
    // Canonical, so it compares equal with QDir::currentPath after the move.
    const QString folder = QDir(elsewhere.path()).canonicalPath();
    for (const char* name : {"a.dyn", "B.DYN", "c.TIF", "d.txt", "e.k", "f.KEY", "g.inc"}) {
      QFile f(folder + u'/' + QString::fromLatin1(name));
      QVERIFY(f.open(QIODevice::WriteOnly));
    }
    Recorded r;
    auto d = RecordingDialog(r);
    ShowLikeDoModal(*d);

    QStringList filters;
    QString shown_filter;
    QStringList listed, listed_keyword;
    ModalAnswer answer([&](QWidget* w) {
      auto* fd = qobject_cast<QFileDialog*>(w);
      QVERIFY(fd);
      filters = fd->nameFilters();
      if (auto* combo = fd->findChild<QComboBox*>(QStringLiteral("fileTypeCombo")))
        for (int i = 0; i < combo->count(); ++i) shown_filter += combo->itemText(i) + u'|';
      fd->setDirectory(folder);
      auto* view = fd->findChild<QAbstractItemView*>(QStringLiteral("listView"));
      QVERIFY(view);
      // The file dialog's model fills in asynchronously. QTRY_VERIFY waits for the first rows, and
      // the extra 100 ms lets the remaining rows arrive before the list is read.
      QTRY_VERIFY(view->model()->rowCount(view->rootIndex()) >= 3);
      QTest::qWait(100);  // every file of the folder has come in
      auto list = [&](QStringList& into) {
        for (int i = 0; i < view->model()->rowCount(view->rootIndex()); ++i)
          into << view->model()->index(i, 0, view->rootIndex()).data().toString();
        // QStringList::sort is case-sensitive, so capitals come first: "B.DYN", then "a.dyn", then
        // "c.TIF".
        into.sort();
      };
      list(listed);
      // The second filter, keyword decks, adds e.k, f.KEY and g.inc and leaves out d.txt.
      fd->selectNameFilter(fd->nameFilters().value(1));
      QTRY_VERIFY(view->model()->rowCount(view->rootIndex()) >= 4);
      QTest::qWait(100);
      list(listed_keyword);
      // The first filter is restored before choosing, so the choice is made under the dialog's
      // opening filter.
      fd->selectNameFilter(fd->nameFilters().value(0));
      ChooseInFileDialog(fd, folder + QStringLiteral("/B.DYN"));
    });
    QTest::mouseClick(d->Control(1003), Qt::LeftButton);
    QVERIFY(answer.Opened());
    // The file dialog must have closed after the choice.
    QVERIFY(!answer.LeftOpen());
    QCOMPARE(shown_filter, QStringLiteral("LS-DYNA Input Files (*.dyn)|LS-DYNA Keyword Decks (*.k *.key *.dyn *.inc)|"
                                          "LS-DYNA d3plot Databases (d3plot*)|ALL Files(*.*)|"));
    QCOMPARE(filters.size(), 4);
    QCOMPARE(listed, QStringList({"B.DYN", "a.dyn", "c.TIF"}));
    QCOMPARE(listed_keyword, QStringList({"B.DYN", "a.dyn", "e.k", "f.KEY", "g.inc"}));
    QCOMPARE(QDir::currentPath(), folder);
    QCOMPARE(EditOf(*d, 1000)->text(), QStringLiteral("B.DYN"));
    QCOMPARE(EditOf(*d, 1002)->text(), QStringLiteral("B"));
    // The directory is stored with a trailing slash, ready to be joined with a file name.
    QCOMPARE(d->Process().m_strDirectory, (folder + u'/').toStdString());

    // Cancelled: nothing moves.
    QDir::setCurrent(start.Path());
    // reject() cancels the file dialog. The edits and the current directory must then stay
    // unchanged.
    ModalAnswer cancel([&](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); });
    QTest::mouseClick(d->Control(1003), Qt::LeftButton);
    QVERIFY(cancel.Opened());
    QCOMPARE(QDir::currentPath(), start.Path());
    QCOMPARE(EditOf(*d, 1000)->text(), QStringLiteral("B.DYN"));
    QCOMPARE(EditOf(*d, 1002)->text(), QStringLiteral("B"));
  }

  // The first filter lists every history: .tme files and d3plot databases
  // by their root file (not the family's other members).
  void openTmeListsTmeFilesAndD3plotDatabasesFirst() {
    // The Open *.TME button's first filter must list .tme files in either case and d3plot, but not
    // d3plot01 or notes.txt.
    InTemporaryFolder folder;
    for (const char* name : {"run.tme", "OLD.TME", "d3plot", "d3plot01", "notes.txt"}) {
      QFile f(folder.File(QString::fromLatin1(name)));
      QVERIFY(f.open(QIODevice::WriteOnly));
    }
    Recorded r;
    auto d = RecordingDialog(r);
    ShowLikeDoModal(*d);
    QString shown_filter;
    QStringList listed;
    ModalAnswer answer([&](QWidget* w) {
      auto* fd = qobject_cast<QFileDialog*>(w);
      QVERIFY(fd);
      if (auto* combo = fd->findChild<QComboBox*>(QStringLiteral("fileTypeCombo")))
        for (int i = 0; i < combo->count(); ++i) shown_filter += combo->itemText(i) + u'|';
      fd->setDirectory(folder.Path());
      auto* view = fd->findChild<QAbstractItemView*>(QStringLiteral("listView"));
      QVERIFY(view);
      QTRY_VERIFY(view->model()->rowCount(view->rootIndex()) >= 3);
      QTest::qWait(100);  // every file of the folder has come in
      for (int i = 0; i < view->model()->rowCount(view->rootIndex()); ++i)
        listed << view->model()->index(i, 0, view->rootIndex()).data().toString();
      ChooseInFileDialog(fd, folder.File(QStringLiteral("d3plot")));
    });
    QTest::mouseClick(d->Control(1004), Qt::LeftButton);
    QVERIFY(answer.Opened());
    QCOMPARE(shown_filter, QStringLiteral("All histories (*.tme d3plot)|LS-DYNA Displacement History Files (*.tme)|"
                                          "LS-DYNA d3plot Databases (d3plot*)|ALL Files(*.*)|"));
    // Sorted case-sensitively, this gives "OLD.TME", "d3plot", "run.tme".
    listed.sort();
    QCOMPARE(listed, QStringList({"OLD.TME", "d3plot", "run.tme"}));
    QCOMPARE(EditOf(*d, 1001)->text(), QStringLiteral("d3plot"));
    // Choosing a d3plot database fills 1001 and leaves 1011 at "3" and 1006 at "1".
    QCOMPARE(EditOf(*d, 1011)->text(), QStringLiteral("3"));
    QCOMPARE(EditOf(*d, 1006)->text(), QStringLiteral("1"));
  }

  // The directory and output name are set directly on the process object. Inside the modal run,
  // Step 1's Process is clicked and then Display.
  void displayHandsThePagePathToTheView() {
    Recorded r;
    auto d = RecordingDialog(r);
    d->Process().m_strDirectory = "/data/run/";
    d->Process().m_strOutName = "model";
    ModalAnswer answer([&](QWidget*) {
      QTest::mouseClick(d->Control(3), Qt::LeftButton);
      QTest::mouseClick(d->Control(5), Qt::LeftButton);
    });
    QCOMPARE(d->Process().DoModal(), dialog::DialogResult::kOk);
    QVERIFY(answer.Opened());
    // Display hands on the directory, then the output name, then ".htm" as one path, and ends the
    // run with kOk.
    QCOMPARE(r.navigated, std::vector<QString>{QStringLiteral("/data/run/model.htm")});
  }
};

QUARVIS_SHELL_TEST(ProcessDialogTest);

}  // namespace quarvis::test

#include "process_dialog_test.moc"
