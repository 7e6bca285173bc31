// The HTML view on Qt WebEngine: empty at first, generated pages, the page
// for a missing file, the HTML file dialog.

#include <QAbstractItemView>
#include <QComboBox>
#include <QFileDialog>
#include <QSignalSpy>
#include <QWebEnginePage>
#include <QtTest>

#include "deck/convert_deck_to_model.h"
#include "scene/convert_model_to_scene.h"
#include "shell/quarvisdoc.h"
#include "shell/quarvisview.h"
#include "shell_test_support.h"

namespace quarvis::test {

using shell::CQuarvisView;

namespace {

// The text the page shows, once the view has it.
QString PageText(CQuarvisView& view) {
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
  if (view.title() == title) return true;
  QEventLoop loop;
  QObject::connect(&view, &CQuarvisView::titleChanged, &loop, [&] {
    if (view.title() == title) loop.quit();
  });
  QTimer::singleShot(20000, &loop, &QEventLoop::quit);
  loop.exec();
  return view.title() == title;
}

const QString kPageTitle = QStringLiteral("FEM Visualization based on VRML and the EAI");

}  // namespace

class HtmlViewTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QVERIFY(CopyCrashTubeSample(folder_.Path()));
    // The crash tube's page, through both steps as the dialog runs them.
    QVERIFY(ConvertDeckToModel("crash_tube.dyn", "crash_tube.tme", "crash_tube", 3.0, 1).ok);
    QVERIFY(ConvertModelToScene("crash_tube.tme", "crash_tube", 2, 1.0, 5.0, 1).ok);
    view_ = std::make_unique<CQuarvisView>(&document_);
    view_->resize(800, 600);
    view_->show();
  }

  void cleanupTestCase() { view_.reset(); }

  void isEmptyAtStartUp() {
    QVERIFY(view_->url().isEmpty());
    QCOMPARE(view_->GetDocument(), &document_);
  }

  void showsTheGeneratedPage() {
    QSignalSpy loaded(view_.get(), &CQuarvisView::loadFinished);
    const QString page = folder_.File(QStringLiteral("crash_tube.htm"));
    view_->Navigate(page);
    QVERIFY(Shows(*view_, kPageTitle));
    QCOMPARE(view_->url(), QUrl::fromLocalFile(page));
    QTRY_VERIFY(!loaded.isEmpty());
    QVERIFY(loaded.last().at(0).toBool());
  }

  void aPathThatNamesNoFileShowsWhy() {
    const QStringList missing = {folder_.File(QStringLiteral("never_written.htm")), folder_.Path() + u'/'};
    for (const QString& path : missing) {
      view_->Clear();  // so that each message page is told from the last
      QVERIFY(Shows(*view_, QStringLiteral("about:blank")));
      view_->Navigate(path);
      QVERIFY(Shows(*view_, QStringLiteral("No page")));
      const QString text = PageText(*view_);
      QVERIFY2(text.contains(QStringLiteral("does not exist")), qPrintable(text));
      QVERIFY2(text.contains(path), qPrintable(text));
      QVERIFY2(text.contains(QStringLiteral("imsi.dbg")), qPrintable(text));
    }
  }

  void theLastNavigateWins() {
    view_->Navigate(folder_.File(QStringLiteral("never_written.htm")));
    view_->Navigate(folder_.File(QStringLiteral("crash_tube.htm")));
    QVERIFY(Shows(*view_, kPageTitle));
    QTest::qWait(200);  // nothing of the first call comes after
    QCOMPARE(view_->title(), kPageTitle);
    QCOMPARE(view_->url(), QUrl::fromLocalFile(folder_.File(QStringLiteral("crash_tube.htm"))));
  }

  void openOffersHtmlFilesFirstAndShowsTheChosenOne() {
    for (const char* name : {"other.HTML", "notes.txt"}) {
      QFile f(folder_.File(QString::fromLatin1(name)));
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write("<html><head><title>Other</title></head><body>other</body></html>");
    }
    QString shown_filter;
    QStringList listed;
    ModalAnswer answer([&](QWidget* w) {
      auto* fd = qobject_cast<QFileDialog*>(w);
      QVERIFY(fd);
      if (auto* combo = fd->findChild<QComboBox*>(QStringLiteral("fileTypeCombo")))
        for (int i = 0; i < combo->count(); ++i) shown_filter += combo->itemText(i) + u'|';
      fd->setDirectory(folder_.Path());
      auto* list = fd->findChild<QAbstractItemView*>(QStringLiteral("listView"));
      QVERIFY(list);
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
    QCOMPARE(listed, QStringList({"crash_tube.htm", "other.HTML"}));
    QVERIFY(Shows(*view_, QStringLiteral("Other")));

    // Cancelled: the page stays.
    ModalAnswer cancel([](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); });
    view_->OnShellDisplayOpen();
    QVERIFY(cancel.Opened());
    QCOMPARE(view_->url(), QUrl::fromLocalFile(folder_.File(QStringLiteral("other.HTML"))));
  }

 private:
  InTemporaryFolder folder_;
  shell::CQuarvisDoc document_;
  std::unique_ptr<CQuarvisView> view_;
};

QUARVIS_SHELL_TEST(HtmlViewTest);

}  // namespace quarvis::test

#include "html_view_test.moc"
