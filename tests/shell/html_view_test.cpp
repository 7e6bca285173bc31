// The HTML view on Qt WebEngine: empty at first, generated pages, the page
// for a missing file, the HTML file dialog.

#include <QAbstractItemView>
#include <QComboBox>
#include <QFileDialog>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QWebEnginePage>
#include <QtTest>

#include "deck/convert_deck_to_model.h"
#include "scene/convert_model_to_scene.h"
#include "shell/page_scene.h"
#include "shell/quarvisdoc.h"
#include "shell/quarvisview.h"
#include "shell_test_support.h"

namespace quarvis::test {

using shell::CQuarvisView;

namespace {

// The value of a JavaScript expression in the page, as text.
QString Evaluate(CQuarvisView& view, const QString& js) {
  // The placeholder stays if no answer arrives before the ten-second timer ends the loop, so a
  // script that never answers fails the comparison instead of hanging the run.
  QString value = QStringLiteral("(no answer)");
  QEventLoop loop;
  // runJavaScript answers asynchronously; the local event loop keeps WebEngine running until the
  // callback stores the value and quits it.
  view.page()->runJavaScript(js, [&](const QVariant& v) {
    value = v.toString();
    loop.quit();
  });
  QTimer::singleShot(10000, &loop, &QEventLoop::quit);
  loop.exec();
  return value;
}

// The text the page shows, once the view has it.
QString PageText(CQuarvisView& view) {
  // As in Evaluate, toPlainText answers through a callback, and the ten-second timer bounds the
  // wait.
  QString text = QStringLiteral("(no answer)");
  QEventLoop loop;
  view.page()->toPlainText([&](const QString& t) {
    text = t;
    loop.quit();
  });
  QTimer::singleShot(10000, &loop, &QEventLoop::quit);
  loop.exec();
  return text;
}

// Waits until the view shows the page with this title. A running event loop
// (not QTest::qWaitFor's polling) lets WebEngine's tasks run at full pace.
bool Shows(CQuarvisView& view, const QString& title) {
  // Checked first because the title may already match, and then titleChanged would never fire and
  // the loop would sit out the full twenty seconds.
  if (view.title() == title) return true;
  QEventLoop loop;
  // The loop is the connection's context, so the connection ends when the loop is destroyed on
  // return.
  QObject::connect(&view, &CQuarvisView::titleChanged, &loop, [&] {
    if (view.title() == title) loop.quit();
  });
  // After twenty seconds the wait gives up; the comparison below then reports whether the title
  // ever arrived.
  QTimer::singleShot(20000, &loop, &QEventLoop::quit);
  loop.exec();
  return view.title() == title;
}

// The title of the page that the two conversion steps write; Shows waits for it.
const QString kPageTitle = QStringLiteral("FEM Visualization based on VRML and the EAI");

}  // namespace

class HtmlViewTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    // The conversions below name their files by relative paths, which resolve against the
    // process's current folder.
    QVERIFY(CopyCrashTubeSample(folder_.Path()));
    // The crash tube's page, through both steps as the dialog runs them.
    QVERIFY(ConvertDeckToModel("crash_tube.dyn", "crash_tube.tme", "crash_tube", 3.0, 1).ok);
    // With browser 1, as in the Run table below, the scene written beside the page is
    // crash_tube.wrl.
    QVERIFY(ConvertModelToScene("crash_tube.tme", "crash_tube", 2, 1.0, 5.0, 1).ok);
    // One view is shared by every slot, and QtTest runs the slots in declaration order, so each
    // slot starts from the page the previous one left.
    view_ = std::make_unique<CQuarvisView>(&document_);
    view_->resize(800, 600);
    view_->show();
  }

  // Destroys the view while QTest::qExec is still running the test object.
  void cleanupTestCase() { view_.reset(); }

  void isEmptyAtStartUp() {
    // Holds only because this slot runs before any other has navigated the shared view.
    QVERIFY(view_->url().isEmpty());
    QCOMPARE(view_->GetDocument(), &document_);
  }

  void showsTheGeneratedPage() {
    // Made before Navigate, so the loadFinished of this navigation is recorded.
    QSignalSpy loaded(view_.get(), &CQuarvisView::loadFinished);
    const QString page = folder_.File(QStringLiteral("crash_tube.htm"));
    view_->Navigate(page);
    QVERIFY(Shows(*view_, kPageTitle));
    QCOMPARE(view_->url(), QUrl::fromLocalFile(page));
    // loadFinished can come after the title changes, so this waits for it; its bool argument is
    // true for a successful load.
    QTRY_VERIFY(!loaded.isEmpty());
    QVERIFY(loaded.last().at(0).toBool());
  }

  void aPathThatNamesNoFileShowsWhy() {
    // A file never written, and the folder itself with a trailing slash, which exists but is no
    // file.
    const QStringList missing = {folder_.File(QStringLiteral("never_written.htm")), folder_.Path() + u'/'};
    for (const QString& path : missing) {
      view_->Clear();  // so that each message page is told from the last
      // Waiting for about:blank means the "No page" title seen next belongs to this path, not the
      // previous one.
      QVERIFY(Shows(*view_, QStringLiteral("about:blank")));
      view_->Navigate(path);
      QVERIFY(Shows(*view_, QStringLiteral("No page")));
      const QString text = PageText(*view_);
      QVERIFY2(text.contains(QStringLiteral("does not exist")), qPrintable(text));
      QVERIFY2(text.contains(path), qPrintable(text));
      // The message must give the cause and the path, and it must mention imsi.dbg.
      QVERIFY2(text.contains(QStringLiteral("imsi.dbg")), qPrintable(text));
    }
  }

  void theLastNavigateWins() {
    // The missing file and the real page are asked for back to back, with no wait between them.
    view_->Navigate(folder_.File(QStringLiteral("never_written.htm")));
    view_->Navigate(folder_.File(QStringLiteral("crash_tube.htm")));
    QVERIFY(Shows(*view_, kPageTitle));
    QTest::qWait(200);  // nothing of the first call comes after
    QCOMPARE(view_->title(), kPageTitle);
    QCOMPARE(view_->url(), QUrl::fromLocalFile(folder_.File(QStringLiteral("crash_tube.htm"))));
  }

  // The page names BASE.wrl whatever Step 1 wrote: of the scenes beside it,
  // the newest is shown; the page file stays as written.
  void aPageShowsTheSceneTheLastStep1Wrote() {
    // The page's bytes as written, compared after the loop to show that only the view's copy
    // changes.
    const QString page = folder_.File(QStringLiteral("crash_tube.htm"));
    QFile written(page);
    QVERIFY(written.open(QIODevice::ReadOnly));
    const QByteArray as_written = written.readAll();
    written.close();
    struct Run {
      int browser;
      const char* shown;  // the embed's scene in the page the view shows
    };
    // The viewer left out, so that the page's own embed can be read.
    QTemporaryDir no_viewer;
    // ignoreMessage expects the warning about quarvis-viewer.js that the empty web folder causes,
    // and it fails the test if that warning is not logged.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("quarvis-viewer\\.js")));
    // Set only around the construction of this local view and removed right after, so the shared
    // view_ keeps its own folder.
    qputenv("QUARVIS_WEB_DIR", no_viewer.path().toUtf8());
    shell::CQuarvisDoc document;
    CQuarvisView view(&document);
    qunsetenv("QUARVIS_WEB_DIR");
    // The order x3d, wrl, x3d checks each switch of format in both directions.
    for (const Run& run : {Run{2, "crash_tube.x3d"}, Run{1, "crash_tube.wrl"}, Run{2, "crash_tube.x3d"}}) {
      // Only the browser number differs between runs; it picks the scene format written beside the
      // page.
      QVERIFY(ConvertModelToScene("crash_tube.tme", "crash_tube", 2, 1.0, 5.0, run.browser).ok);
      view.Clear();
      QVERIFY(Shows(view, QStringLiteral("about:blank")));
      view.Navigate(page);
      QVERIFY(Shows(view, kPageTitle));
      QCOMPARE(view.url(), QUrl::fromLocalFile(page));
      // Joins the src of every embed with spaces, so the check also fails if the page holds more
      // than one embed.
      QCOMPARE(Evaluate(view, QStringLiteral("Array.from(document.querySelectorAll('embed'), e => e.getAttribute('src'))"
                                             ".join(' ')")),
               QString::fromLatin1(run.shown));
    }
    QVERIFY(written.open(QIODevice::ReadOnly));
    // The page file is byte for byte as written, so the scene was swapped only in what the view
    // shows.
    QCOMPARE(written.readAll(), as_written);
  }

  void theSceneOfAPageIsTheNewestBesideIt() {
    InTemporaryFolder folder;
    QFile page(folder.File(QStringLiteral("m.htm")));
    QVERIFY(page.open(QIODevice::WriteOnly));
    // An upper-case EMBED with two spaces and extra attributes, so the rewritten page below shows
    // that everything but the extension is kept.
    page.write("<html><body><EMBED  src=\"m.wrl\" height=\"10\"><applet code=\"a\"></applet></body></html>");
    page.close();
    // Every modification time is set relative to this one instant, so the order of the files does
    // not depend on how fast they are written.
    const QDateTime now = QDateTime::currentDateTime();
    auto write = [&](const char* name, int seconds_ago) {
      QFile f(folder.File(QString::fromLatin1(name)));
      QVERIFY(f.open(QIODevice::WriteOnly));
      QVERIFY(f.setFileTime(now.addSecs(-seconds_ago), QFileDevice::FileModificationTime));
    };
    QCOMPARE(shell::SceneOfPage(page.fileName()), QString());  // none written yet
    // Written 30, 20 and 10 seconds ago, the three scenes each become the newest in turn; m.glb
    // written at 0 then wins again.
    write("m.glb", 30);
    QCOMPARE(shell::SceneOfPage(page.fileName()), folder.File(QStringLiteral("m.glb")));
    write("m.wrl", 20);
    QCOMPARE(shell::SceneOfPage(page.fileName()), folder.File(QStringLiteral("m.wrl")));
    write("m.x3d", 10);
    QCOMPARE(shell::SceneOfPage(page.fileName()), folder.File(QStringLiteral("m.x3d")));
    write("m.glb", 0);
    QCOMPARE(shell::SceneOfPage(page.fileName()), folder.File(QStringLiteral("m.glb")));
    write("m.wrl", 0);  // the same time: the page's own
    QCOMPARE(shell::SceneOfPage(page.fileName()), folder.File(QStringLiteral("m.wrl")));
    // Only the embed's extension changes.
    QCOMPARE(shell::PageNamingScene(page.fileName(), QStringLiteral("x3d")),
             QStringLiteral("<html><body><EMBED  src=\"m.x3d\" height=\"10\"><applet code=\"a\"></applet></body></html>"));
    // A page that embeds no .wrl has none.
    QFile other(folder.File(QStringLiteral("other.htm")));
    // This page embeds only m.x3d and no .wrl.
    QVERIFY(other.open(QIODevice::WriteOnly));
    other.write("<html><body><embed src=\"m.x3d\"></body></html>");
    other.close();
    QCOMPARE(shell::SceneOfPage(other.fileName()), QString());
    QCOMPARE(shell::PageNamingScene(other.fileName(), QStringLiteral("x3d")), std::nullopt);
    // A page file that does not exist also gives an empty path.
    QCOMPARE(shell::SceneOfPage(folder.File(QStringLiteral("none.htm"))), QString());
  }

  void openOffersHtmlFilesFirstAndShowsTheChosenOne() {
    // other.HTML checks an upper-case extension; notes.txt must not be listed under the first
    // filter.
    for (const char* name : {"other.HTML", "notes.txt"}) {
      QFile f(folder_.File(QString::fromLatin1(name)));
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write("<html><head><title>Other</title></head><body>other</body></html>");
    }
    QString shown_filter;
    QStringList listed;
    // The lambda gets the modal window that OnShellDisplayOpen opens.
    ModalAnswer answer([&](QWidget* w) {
      auto* fd = qobject_cast<QFileDialog*>(w);
      QVERIFY(fd);
      // Each filter name is followed by '|', which makes the expected string below exact.
      if (auto* combo = fd->findChild<QComboBox*>(QStringLiteral("fileTypeCombo")))
        for (int i = 0; i < combo->count(); ++i) shown_filter += combo->itemText(i) + u'|';
      fd->setDirectory(folder_.Path());
      auto* list = fd->findChild<QAbstractItemView*>(QStringLiteral("listView"));
      QVERIFY(list);
      // The dialog fills its list asynchronously: wait for at least two rows, then briefly more so
      // that no late row is missed.
      QTRY_VERIFY(list->model()->rowCount(list->rootIndex()) >= 2);
      QTest::qWait(100);
      for (int i = 0; i < list->model()->rowCount(list->rootIndex()); ++i)
        listed << list->model()->index(i, 0, list->rootIndex()).data().toString();
      ChooseInFileDialog(fd, folder_.File(QStringLiteral("other.HTML")));
    });
    view_->OnShellDisplayOpen();
    QVERIFY(answer.Opened());
    QVERIFY(!answer.LeftOpen());
    QCOMPARE(shown_filter, QStringLiteral("HTML Files|glTF Scenes|All Files|"));
    listed.sort();
    // Both .htm and .HTML match the HTML filter regardless of case, while notes.txt is left out.
    QCOMPARE(listed, QStringList({"crash_tube.htm", "other.HTML"}));
    // "Other" is the title inside other.HTML, so the chosen file is the one the view shows.
    QVERIFY(Shows(*view_, QStringLiteral("Other")));

    // Cancelled: the page stays.
    ModalAnswer cancel([](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); });
    view_->OnShellDisplayOpen();
    QVERIFY(cancel.Opened());
    // The URL is still the file chosen before the dialog was rejected.
    QCOMPARE(view_->url(), QUrl::fromLocalFile(folder_.File(QStringLiteral("other.HTML"))));
  }

 private:
  // Declared first, so it is built first and destroyed last, after the view and the document.
  InTemporaryFolder folder_;
  shell::CQuarvisDoc document_;
  // Declared after document_, so the view, which holds the document's address, is destroyed first.
  std::unique_ptr<CQuarvisView> view_;
};

// Registers the class with the list of shell tests that main runs.
QUARVIS_SHELL_TEST(HtmlViewTest);

}  // namespace quarvis::test

#include "html_view_test.moc"
