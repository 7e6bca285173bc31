// The application as started: main window, menus, keys, status bar, About
// box, document commands, and the road from "Start" to the page in the view.

#include <QAbstractItemView>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QStatusBar>
#include <QtTest>

#include <algorithm>

#include "shell/about_box.h"
#include "shell/commands.h"
#include "shell/lock_keys.h"
#include "shell/mainfrm.h"
#include "shell/process_dialog.h"
#include "shell/quarvis.h"
#include "shell/quarvisdoc.h"
#include "shell/quarvisview.h"
#include "shell/recent_files.h"
#include "shell_test_support.h"

namespace quarvis::test {

using shell::CMainFrame;
using shell::CQuarvisApp;

namespace {

QString MessagePane(CMainFrame& f) { return f.findChild<QLabel*>(QStringLiteral("messagePane"))->text(); }

}  // namespace

class MainFrameTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    QSettings().clear();
    app_ = std::make_unique<CQuarvisApp>();
    QVERIFY(app_->InitInstance({}));
    frame_ = app_->MainWindow();
    QVERIFY(QTest::qWaitForWindowExposed(frame_));
    Activate();
  }
  void cleanup() { app_.reset(); }

  void windowIsTitledAfterTheUntitledDocument() {
    QCOMPARE(frame_->windowTitle(), QStringLiteral("Untitled - Quarvis"));
    QCOMPARE(QCoreApplication::organizationName(), QStringLiteral("Local AppWizard-Generated Applications"));
    QVERIFY(frame_->GetActiveView()->url().isEmpty());
    QCOMPARE(frame_->centralWidget(), frame_->GetActiveView());
  }

  void menusAreExactlyTheThree() {
    QStringList menus, items;
    QList<int> commands;
    for (QAction* m : frame_->menuBar()->actions()) {
      menus << m->text();
      QVERIFY(m->menu());
      for (QAction* a : m->menu()->actions()) {
        items << a->text();
        commands << a->property("commandId").toInt();
        QVERIFY(a->statusTip().isEmpty());
      }
    }
    QCOMPARE(menus, QStringList({"Data Processing", "Shell Display", "&Help"}));
    QCOMPARE(items, QStringList({"Start", "Open", "&About Quarvis..."}));
    QCOMPARE(commands, QList<int>({32772, 32773, 57664}));
  }

  void acceleratorsAreTheFramesTable() {
    std::map<QString, int> keys;  // key sequence to command id
    for (QAction* a : frame_->actions())
      for (const QKeySequence& k : a->shortcuts()) keys[k.toString()] = a->property("commandId").toInt();
    const std::map<QString, int> expected = {
        {"Ctrl+N", 57600},        {"Ctrl+O", 57601},    {"Ctrl+S", 57603},    {"Ctrl+P", 57607},
        {"Ctrl+Z", 57643},        {"Ctrl+X", 57635},    {"Ctrl+C", 57634},    {"Ctrl+V", 57637},
        {"Alt+Backspace", 57643}, {"Shift+Del", 57635}, {"Ctrl+Ins", 57634}, {"Shift+Ins", 57637},
        {"F6", 57680},            {"Shift+F6", 57681}};
    QCOMPARE(keys, expected);
  }

  void statusBarShowsReadyAndTheLockIndicators() {
    QCOMPARE(MessagePane(*frame_), QStringLiteral("Ready"));
    std::vector<QLabel*> indicators;
    for (const char* name : {"CAP", "NUM", "SCRL"}) {
      auto* l = frame_->statusBar()->findChild<QLabel*>(QStringLiteral("indicator_") + QString::fromLatin1(name));
      QVERIFY(l);
      QCOMPARE(l->text(), QString::fromLatin1(name));
      QVERIFY(l->isVisible());
      indicators.push_back(l);
    }
    // In this order, right of the message pane.
    QVERIFY(indicators[0]->x() < indicators[1]->x() && indicators[1]->x() < indicators[2]->x());
    QVERIFY(frame_->findChild<QLabel*>(QStringLiteral("messagePane"))->x() < indicators[0]->x());
    // The key states come from an X server; elsewhere they are drawn as off.
    if (QGuiApplication::platformName() == QStringLiteral("xcb")) {
      const std::optional<shell::LockKeyStates> keys = shell::QueryLockKeys();
      QVERIFY(keys.has_value());
      QCOMPARE(indicators[0]->isEnabled(), keys->caps);
      QCOMPARE(indicators[1]->isEnabled(), keys->num);
      QCOMPARE(indicators[2]->isEnabled(), keys->scroll);
    } else {
      QVERIFY(!shell::QueryLockKeys().has_value());
      for (QLabel* l : indicators) QVERIFY(!l->isEnabled());
    }
  }

  // The message of before comes back when the menu closes: "Ready", or a
  // step's summary, which stays until the next one.
  void pointingAtAMenuItemBlanksTheMessagePaneUntilTheMenuCloses() {
    for (const QString& message : {QStringLiteral("Ready"), QStringLiteral("Step 1 done: 17 parts (m.wrl, m.htm)")}) {
      if (message != QStringLiteral("Ready")) frame_->SetMessageText(message, QStringLiteral("/run/m"));
      QMenu* menu = frame_->menuBar()->actions().at(0)->menu();
      menu->popup(frame_->mapToGlobal(QPoint(20, 20)));
      QVERIFY(QTest::qWaitForWindowExposed(menu));
      QAction* start = menu->actions().at(0);
      QTest::mouseMove(menu, menu->actionGeometry(start).topLeft() + QPoint(2, 2));
      QTest::mouseMove(menu, menu->actionGeometry(start).center());
      QTRY_COMPARE(menu->activeAction(), start);
      QCOMPARE(MessagePane(*frame_), QString());
      menu->hide();
      QTRY_COMPARE(MessagePane(*frame_), message);
      QTest::qWait(50);  // and stays
      QCOMPARE(MessagePane(*frame_), message);
    }
  }

  // The title names the model the view shows; a step's summary about
  // another model says which one the view shows.
  void titleAndStatusBarTellTheModelInView() {
    InTemporaryFolder folder;
    const QString a = folder.File(QStringLiteral("a.htm")), b = folder.File(QStringLiteral("b.htm"));
    const QString summary = QStringLiteral("Step 1 done: 1 part, 1 face, static (b.wrl, b.htm)");
    frame_->SetMessageText(summary, folder.File(QStringLiteral("b")));
    QCOMPARE(MessagePane(*frame_), summary);  // nothing in view yet
    frame_->GetActiveView()->Navigate(a);
    QCOMPARE(frame_->windowTitle(), QStringLiteral("a - Quarvis"));
    QCOMPARE(MessagePane(*frame_), summary + QStringLiteral(" \u2014 the view shows a.htm"));
    // The same model, named through another path to its folder.
    frame_->GetActiveView()->Navigate(folder.Path() + QStringLiteral("/./B.htm"));
    QCOMPARE(frame_->windowTitle(), QStringLiteral("B - Quarvis"));
    QCOMPARE(MessagePane(*frame_), summary);
    frame_->GetActiveView()->Navigate(b);
    QCOMPARE(MessagePane(*frame_), summary);
    // A message about no model is never marked.
    frame_->SetMessageText(QStringLiteral("Ready"));
    frame_->GetActiveView()->Navigate(a);
    QCOMPARE(MessagePane(*frame_), QStringLiteral("Ready"));
    // Ctrl+N: an empty view, "Untitled".
    QTest::keyClick(frame_, Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(frame_->windowTitle(), QStringLiteral("Untitled - Quarvis"));
    QVERIFY(frame_->GetActiveView()->ShownPath().isEmpty());
  }

  void aboutShowsTheVersion() {
    QString title;
    QStringList texts;
    ModalAnswer answer([&](QWidget* w) {
      title = w->windowTitle();
      for (auto* l : w->findChildren<QLabel*>())
        if (!l->text().isEmpty()) texts << l->text();
      QTest::mouseClick(w->findChild<QWidget*>(QStringLiteral("control_1")), Qt::LeftButton);
    });
    frame_->CommandAction(shell::kCmdAppAbout)->trigger();
    QVERIFY(answer.Opened());
    QCOMPARE(title, QStringLiteral("About Quarvis"));
    QVERIFY2(texts.contains(QStringLiteral("Quarvis Version 1.0")), qPrintable(texts.join(u'|')));
    // The command line built from the same tree says the same.
    QProcess cli;
    cli.start(QStringLiteral(QUARVIS_CLI_PATH), {QStringLiteral("--version")});
    QVERIFY(cli.waitForFinished(10000));
    QCOMPARE(QString::fromUtf8(cli.readAllStandardOutput()), QStringLiteral("quarvis 1.0\n"));
  }

  // On a 1366x768 screen, below a caption (up to 40 pixels) and above a
  // taskbar (up to 48), with the viewer's 155-pixel panel beside a scene of
  // useful width.
  void windowOpensAtASizeThatFitsA1366By768Screen() {
    const QSize size = frame_->size();
    QCOMPARE(size, QSize(shell::kOpeningWidth, shell::kOpeningHeight));
    QVERIFY(size.width() <= 1366);
    QVERIFY(size.height() + 40 + 48 <= 768);
    const QSize view = frame_->GetActiveView()->size();
    QVERIFY2(view.width() - 155 >= 900 && view.height() >= 500,
             qPrintable(QStringLiteral("%1x%2").arg(view.width()).arg(view.height())));
  }

  void startRunsTheDialogAndDisplayShowsItsPageInTheView() {
    InTemporaryFolder folder;
    QVERIFY(CopyCrashTubeSample(folder.Path()));
    std::vector<std::string> asked;
    QString title;
    // The dialog as a user goes through it: deck, history, Step 0, Step 1,
    // Display.
    std::optional<ModalAnswer> file_dialog;
    ModalAnswer dialog([&](QWidget* w) {
      auto* d = qobject_cast<shell::CProcessDialog*>(w);
      QVERIFY(d);
      title = d->windowTitle();
      for (const auto& [button, file] : {std::pair{1003, "crash_tube.dyn"}, std::pair{1004, "crash_tube.tme"}}) {
        const QString path = folder.File(QString::fromLatin1(file));
        file_dialog.emplace([path](QWidget* fd) { ChooseInFileDialog(fd, path); }, d);
        QTest::mouseClick(d->Control(button), Qt::LeftButton);
        QVERIFY(file_dialog->Opened());
      }
      QTest::keyClick(d->Control(1000), Qt::Key_Return);
      QTest::mouseClick(d->Control(3), Qt::LeftButton);
      QTest::mouseClick(d->Control(5), Qt::LeftButton);
    });
    QSignalSpy loaded(frame_->GetActiveView(), &shell::CQuarvisView::loadFinished);
    frame_->CommandAction(shell::kCmdDataProcessingStart)->trigger();
    QVERIFY(dialog.Opened());
    QCOMPARE(title, QStringLiteral("Data Processing"));
    QVERIFY(QFileInfo(folder.File(QStringLiteral("crash_tube.DAT"))).isFile());
    QVERIFY(QFileInfo(folder.File(QStringLiteral("crash_tube.wrl"))).isFile());
    QVERIFY(loaded.wait(20000));
    QCOMPARE(frame_->GetActiveView()->url(), QUrl::fromLocalFile(folder.File(QStringLiteral("crash_tube.htm"))));
    QVERIFY(!QApplication::activeModalWidget());
    // The status bar tells how the last step ended; the title names the model.
    QCOMPARE(MessagePane(*frame_), QStringLiteral("Step 1 done: 17 parts, 2,308 faces, 22 frames "
                                                  "(crash_tube.wrl, crash_tube.htm)"));
    QCOMPARE(frame_->windowTitle(), QStringLiteral("crash_tube - Quarvis"));

    // Again as X3D: the status bar names the X3D scene, which the page
    // shows (see HtmlViewTest), with nothing said about another model.
    ModalAnswer again([&](QWidget* w) {
      auto* d = qobject_cast<shell::CProcessDialog*>(w);
      QVERIFY(d);
      // A new dialog: the names and options typed in.
      const std::pair<int, const char*> typed[] = {
          {1001, "crash_tube.tme"}, {1002, "crash_tube"}, {1005, "2"}, {1009, "2"}};
      for (const auto& [id, text] : typed) qobject_cast<QLineEdit*>(d->Control(id))->setText(QString::fromLatin1(text));
      QTest::mouseClick(d->Control(3), Qt::LeftButton);
      QTest::mouseClick(d->Control(5), Qt::LeftButton);
    });
    Activate();
    frame_->CommandAction(shell::kCmdDataProcessingStart)->trigger();
    QVERIFY(again.Opened());
    QVERIFY(QFileInfo(folder.File(QStringLiteral("crash_tube.x3d"))).isFile());
    QCOMPARE(MessagePane(*frame_), QStringLiteral("Step 1 done: 17 parts, 2,308 faces, 22 frames "
                                                  "(crash_tube.x3d, crash_tube.htm)"));
    QCOMPARE(QFileInfo(frame_->GetActiveView()->ShownPath()).absoluteFilePath(),
             folder.File(QStringLiteral("crash_tube.htm")));
  }

  void documentKeysSaveOpenAndRememberFourRecentFiles() {
    InTemporaryFolder folder;
    // Ctrl+S on the new document asks for a name and writes an empty file.
    ModalAnswer save([&](QWidget* w) { ChooseInFileDialog(w, folder.File(QStringLiteral("first.qvs"))); });
    QTest::keyClick(frame_, Qt::Key_S, Qt::ControlModifier);
    QVERIFY(save.Opened());
    QCOMPARE(QFileInfo(folder.File(QStringLiteral("first.qvs"))).size(), 0);
    QCOMPARE(frame_->windowTitle(), QStringLiteral("first.qvs - Quarvis"));

    for (const char* name : {"b.txt", "c.txt", "d.txt", "e.txt"}) {
      QFile f(folder.File(QString::fromLatin1(name)));
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.close();
      ModalAnswer open([&](QWidget* w) { ChooseInFileDialog(w, f.fileName()); });
      Activate();
      QTest::keyClick(frame_, Qt::Key_O, Qt::ControlModifier);
      QVERIFY(open.Opened());
      QCOMPARE(frame_->windowTitle(), QString::fromLatin1(name) + QStringLiteral(" - Quarvis"));
    }
    const QStringList newest_first = {folder.File("e.txt"), folder.File("d.txt"), folder.File("c.txt"),
                                      folder.File("b.txt")};
    QCOMPARE(app_->RecentFiles().Files(), newest_first);
    shell::RecentFileList stored(4);
    QSettings settings;
    stored.Load(settings);
    QCOMPARE(stored.Files(), newest_first);
    QCOMPARE(settings.value(QStringLiteral("Recent File List/File1")).toString(), folder.File("e.txt"));

    // Ctrl+N: a new, empty document again.
    Activate();
    QTest::keyClick(frame_, Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(frame_->windowTitle(), QStringLiteral("Untitled - Quarvis"));
  }

  void recentFileListMovesAPathToTheFrontOnce() {
    shell::RecentFileList list(4);
    for (const char* p : {"a", "b", "c", "b", "d", "e"}) list.Add(QString::fromLatin1(p));
    QCOMPARE(list.Files(), QStringList({"e", "d", "b", "c"}));
    QTemporaryDir dir;
    QSettings file(dir.filePath(QStringLiteral("s.ini")), QSettings::IniFormat);
    list.Save(file);
    shell::RecentFileList shorter(4);
    shorter.Add(QStringLiteral("x"));
    shorter.Save(file);  // fewer entries remove the old ones
    shell::RecentFileList loaded(4);
    loaded.Load(file);
    QCOMPARE(loaded.Files(), QStringList({"x"}));
  }

  void startUpFailsForADocumentThatCannotBeOpened() {
    CQuarvisApp other;
    QVERIFY(!other.InitInstance({QStringLiteral("/nonexistent/file.qvs")}));
    QVERIFY(!other.MainWindow()->isVisible());
  }

 private:
  // The window manager's part: the main window is active again once a modal
  // window has closed (the offscreen platform leaves that to the caller).
  void Activate() {
    QApplication::setActiveWindow(frame_);
    QVERIFY(QTest::qWaitForWindowActive(frame_));
  }

  std::unique_ptr<CQuarvisApp> app_;
  CMainFrame* frame_ = nullptr;
};

QUARVIS_SHELL_TEST(MainFrameTest);

}  // namespace quarvis::test

#include "main_frame_test.moc"
