// Takes the screenshots of docs/gui.md: the main window at the size it opens
// at, showing the crash tube's page once its scene is drawn, and with
// --dialog the "Data Processing" dialog open over it as it stands after a
// run. Needs a display with OpenGL (run it under xvfb-run, with
// QTWEBENGINE_CHROMIUM_FLAGS=--ignore-gpu-blocklist for the scene).
//
//   quarvis-gui-screenshot OUTPUT.png [--dialog]

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QPainter>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEnginePage>

#include <cstdio>

#include "deck/convert_deck_to_model.h"
#include "dialog/step_outcome.h"
#include "scene/convert_model_to_scene.h"
#include "shell/mainfrm.h"
#include "shell/process_dialog.h"
#include "shell/quarvis.h"
#include "shell/quarvisview.h"
#include "shell/startup_environment.h"

namespace {

void Wait(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

QImage Grab(QWidget* w) {
  // The screen's pixels, so that the web view's OpenGL content is included.
  return w->screen()->grabWindow(w->winId()).toImage();
}

// The window manager's caption, which a bare X server does not draw.
QImage WithCaption(const QImage& client, const QString& title) {
  const int bar = 24;
  QImage framed(client.width() + 2, client.height() + bar + 1, QImage::Format_RGB32);
  framed.fill(QColor(60, 90, 140));
  QPainter p(&framed);
  p.setPen(Qt::white);
  QFont f = p.font();
  f.setBold(true);
  p.setFont(f);
  p.drawText(QRect(8, 0, framed.width() - 16, bar), Qt::AlignVCenter | Qt::AlignLeft, title);
  p.drawImage(1, bar, client);
  return framed;
}

// Waits until the page's scene is drawn or failed (at most two minutes).
QString WaitForScene(QWebEnginePage* page) {
  QString state;
  for (int i = 0; i < 240 && state != QStringLiteral("ready") && state != QStringLiteral("error"); ++i) {
    QEventLoop loop;
    page->runJavaScript(QStringLiteral("(document.querySelector('.quarvis-scene') || {dataset: {}}).dataset.state || ''"),
                        [&](const QVariant& v) {
                          state = v.toString();
                          loop.quit();
                        });
    loop.exec();
    if (state != QStringLiteral("ready")) Wait(500);
  }
  return state;
}

}  // namespace

int main(int argc, char** argv) {
  quarvis::shell::PrepareStartupEnvironment();
  QApplication application(argc, argv);
  const bool with_dialog = argc == 3 && QString::fromLocal8Bit(argv[2]) == QStringLiteral("--dialog");
  if (argc != 2 && !with_dialog) {
    std::fprintf(stderr, "usage: quarvis-gui-screenshot OUTPUT.png [--dialog]\n");
    return 2;
  }
  const QString output = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();

  QTemporaryDir work;
  QDir::setCurrent(work.path());
  const QString samples = QStringLiteral(QUARVIS_SOURCE_DIR "/samples/crash_tube/");
  for (const char* name : {"crash_tube.dyn", "crash_tube.tme"})
    QFile::copy(samples + QString::fromLatin1(name), QString::fromLatin1(name));
  const quarvis::Step1Result step1 =
      quarvis::ConvertDeckToModel("crash_tube.dyn", "crash_tube.tme", "crash_tube", 3.0, 1).ok
          ? quarvis::ConvertModelToScene("crash_tube.tme", "crash_tube", 2, 1.0, 5.0, 1)
          : quarvis::Step1Result{};
  if (!step1.ok) {
    std::fprintf(stderr, "quarvis-gui-screenshot: the sample did not convert\n");
    return 1;
  }

  quarvis::shell::CQuarvisApp app;
  if (!app.InitInstance({})) return 1;
  quarvis::shell::CMainFrame* frame = app.MainWindow();
  frame->move(0, 0);
  frame->GetActiveView()->Navigate(QDir::current().filePath(QStringLiteral("crash_tube.htm")));
  const QString state = WaitForScene(frame->GetActiveView()->page());
  if (state != QStringLiteral("ready"))
    std::fprintf(stderr, "quarvis-gui-screenshot: the scene is %s\n", state.isEmpty() ? "not there" : qPrintable(state));
  Wait(1500);
  if (!with_dialog) {
    if (!WithCaption(Grab(frame), frame->windowTitle()).save(output)) {
      std::fprintf(stderr, "quarvis-gui-screenshot: cannot write %s\n", qPrintable(output));
      return 1;
    }
    std::printf("%s\n", qPrintable(output));
    return 0;
  }

  // The dialog as it stands after Step 1, before Display, and the status
  // bar telling how Step 1 ended.
  frame->SetMessageText(QString::fromStdString(quarvis::dialog::Step1Outcome(step1, "").summary));
  quarvis::shell::CProcessDialog dialog(frame, {});
  quarvis::dialog::CProcess& p = dialog.Process();
  p.m_strDynFile = "crash_tube.dyn";
  p.m_strTmeFile = "crash_tube.tme";
  p.m_strOutName = "crash_tube";
  p.m_dDeformationIndex = 3.0;
  p.m_nDeletedPartColor = 1;
  p.m_nBrowserOption = 1;
  p.m_nConversionOption = 2;
  p.m_dScaleFactor = 1.0;
  p.m_dObjectSize = 5.0;
  p.m_strDisplayFile = "crash_tube.htm";
  p.Show();
  dialog.show();
  dialog.move(frame->width() / 2 - dialog.width() / 2, 110);
  Wait(3000);

  QImage shot = WithCaption(Grab(frame), frame->windowTitle());
  const QImage over = WithCaption(Grab(&dialog), dialog.windowTitle());
  QPainter painter(&shot);
  painter.drawImage(dialog.x(), dialog.y(), over);
  painter.end();
  if (!shot.save(output)) {
    std::fprintf(stderr, "quarvis-gui-screenshot: cannot write %s\n", qPrintable(output));
    return 1;
  }
  std::printf("%s\n", qPrintable(output));
  return 0;
}
