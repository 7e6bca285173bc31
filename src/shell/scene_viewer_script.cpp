/*
 * Builds the scene-viewer script and puts it into a page. SceneViewerLocations picks the two
 * folders. SceneViewerSource reads quarvis-viewer.js, checks that x_ite.min.js exists, and puts
 * two window globals holding file URLs in front of the viewer's code. InstallSceneViewer adds that
 * text once to a page's script collection, to run at document creation in the main world.
 */
#include "shell/scene_viewer_script.h"

#include "shell/local_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QtGlobal>

#ifndef QUARVIS_WEB_SOURCE_DIR
#error "QUARVIS_WEB_SOURCE_DIR names the folder of quarvis-viewer.js (src/shell/CMakeLists.txt)"
#endif
#ifndef QUARVIS_XITE_SOURCE_DIR
#error "QUARVIS_XITE_SOURCE_DIR names X_ITE's dist folder (src/shell/CMakeLists.txt)"
#endif

namespace quarvis::shell {

namespace {

// text as a JavaScript string literal in double quotes.
QString JsString(const QString& text) {
  QString out = QStringLiteral("\"");
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    if (u == u'"' || u == u'\\') {
      out += u'\\';
      out += c;
    } else if (u < 0x20 || u == 0x2028 || u == 0x2029) {
      out += QStringLiteral("\\u%1").arg(unsigned(u), 4, 16, QLatin1Char('0'));
    } else {
      out += c;
    }
  }
  return out + u'"';
}

}  // namespace

SceneViewerFolders SceneViewerLocations() {
  return {FolderFrom("QUARVIS_WEB_DIR", "web", QUARVIS_WEB_SOURCE_DIR),
          FolderFrom("QUARVIS_XITE_DIR", "x_ite", QUARVIS_XITE_SOURCE_DIR)};
}

std::optional<QString> SceneViewerSource(const SceneViewerFolders& folders, QString* problem) {
  const QString viewer_path = QDir(folders.web).filePath(QStringLiteral("quarvis-viewer.js"));
  const QString xite_path = QDir(folders.xite).filePath(QStringLiteral("x_ite.min.js"));
  QFile viewer(viewer_path);
  if (!viewer.open(QIODevice::ReadOnly)) {
    if (problem)
      *problem = QStringLiteral("%1 cannot be read (%2); set QUARVIS_WEB_DIR to the folder of quarvis-viewer.js")
                     .arg(QDir::toNativeSeparators(viewer_path), viewer.errorString());
    return std::nullopt;
  }
  const QString code = QString::fromUtf8(viewer.readAll());
  // X_ITE is only checked for existence, not read: the viewer loads it itself from the URL passed
  // in window.QUARVIS_XITE_URL.
  if (!QFileInfo(xite_path).isFile()) {
    if (problem)
      *problem = QStringLiteral(
                     "%1 is missing; run 'npm ci' in the source tree or set QUARVIS_XITE_DIR to X_ITE's dist folder")
                     .arg(QDir::toNativeSeparators(xite_path));
    return std::nullopt;
  }
  QString base = FileUrl(folders.web);
  // With the trailing slash, file names the viewer appends to the base resolve inside the web
  // folder rather than next to it.
  if (!base.endsWith(u'/')) base += u'/';
  return QStringLiteral("window.QUARVIS_VIEWER_BASE = %1;\nwindow.QUARVIS_XITE_URL = %2;\n")
             .arg(JsString(base), JsString(FileUrl(xite_path))) +
         code;
}

bool InstallSceneViewer(QWebEnginePage* page, const SceneViewerFolders& folders) {
  // The viewer, X_ITE, its components, fonts and the scene are local files
  // read from a local page.
  page->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
  const QString name = QString::fromLatin1(kSceneViewerScriptName);
  // A script with this name is already there, so a second call does not inject the viewer twice.
  if (!page->scripts().find(name).isEmpty()) return true;

  QString problem;
  const std::optional<QString> source = SceneViewerSource(folders, &problem);
  if (!source) {
    qWarning("Quarvis: pages are shown without their scenes: %s", qUtf8Printable(problem));
    return false;
  }
  QWebEngineScript script;
  script.setName(name);
  script.setSourceCode(*source);
  // Replaces the embed while the page is parsed, before the engine asks for
  // a plug-in; X_ITE and the page share the main world (window.X3D).
  script.setInjectionPoint(QWebEngineScript::DocumentCreation);
  script.setWorldId(QWebEngineScript::MainWorld);
  // Only the top-level document gets the viewer; frames inside a page do not.
  script.setRunsOnSubFrames(false);
  page->scripts().insert(script);
  return true;
}

}  // namespace quarvis::shell
