#include "shell/quarvisview.h"

#include <QDir>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrinter>
#include <QUrl>

#include "shell/file_dialogs.h"
#include "shell/gltf_scene_page.h"
#include "shell/page_scene.h"
#include "shell/scene_viewer_script.h"

namespace quarvis::shell {

CQuarvisView::CQuarvisView(CQuarvisDoc* document, QWidget* parent) : QWebEngineView(parent), document_(document) {
  setObjectName(QStringLiteral("CQuarvisView"));
  connect(this, &QWebEngineView::printFinished, this, [this](bool) { printer_.reset(); });
  // A page that embeds a .wrl/.x3d scene shows it as a browser with a VRML
  // plug-in would: the web viewer, present before the first navigation.
  // The engine's offer to download the embed's file is left unanswered
  // (cancelled): the viewer reads the scene itself.
  InstallSceneViewer(page());
}

CQuarvisView::~CQuarvisView() = default;

QString MissingPageHtml(const QString& path) {
  return QStringLiteral(
             "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>No page</title></head>"
             "<body style=\"font-family: sans-serif; margin: 2em\">"
             "<h2>There is no page to show</h2>"
             "<p>The file <code>%1</code> does not exist.</p>"
             "<p>Step 1 writes the page beside the model file: run Step 1 first, and if it did not write the "
             "page, its messages are in the step log <code>imsi.dbg</code> in the same folder.</p>"
             "</body></html>")
      .arg(path.toHtmlEscaped());
}

void CQuarvisView::Navigate(const QString& path) {
  SetShownPath(path);
  const QFileInfo file(path);
  // The scene to show: a .glb itself, or the one of a page Step 1 wrote.
  const bool glb_file = file.suffix().compare(QStringLiteral("glb"), Qt::CaseInsensitive) == 0;
  const QString scene = glb_file ? (file.isFile() ? file.absoluteFilePath() : QString()) : SceneOfPage(path);
  const QString format = QFileInfo(scene).suffix().toLower();
  if (format == QStringLiteral("glb")) {
    // The three.js viewer's page, at the scene's address so that the scene
    // and the viewer's files are local files read from a local page.
    QString problem;
    if (const std::optional<QString> html = GltfScenePageHtml(QFileInfo(scene).fileName(), GltfViewerLocations(), &problem)) {
      setHtml(*html, QUrl::fromLocalFile(scene));
      return;
    }
    qWarning("Quarvis: %s is not shown: %s", qUtf8Printable(QDir::toNativeSeparators(scene)), qUtf8Printable(problem));
  } else if (format == QStringLiteral("x3d")) {
    // The page names BASE.wrl, an older scene: the same page naming the X3D
    // scene, at the page's address.
    if (const std::optional<QString> html = PageNamingScene(path, QStringLiteral("x3d"))) {
      setHtml(*html, QUrl::fromLocalFile(file.absoluteFilePath()));
      return;
    }
  }
  if (file.isFile()) {
    load(QUrl::fromLocalFile(file.absoluteFilePath()));
  } else {
    // The base address lets the message page be told apart from a blank view.
    setHtml(MissingPageHtml(path.isEmpty() ? QStringLiteral("(no name)") : path),
            QUrl(QStringLiteral("quarvis:missing-page")));
  }
}

void CQuarvisView::Clear() {
  SetShownPath(QString());
  setUrl(QUrl(QStringLiteral("about:blank")));
}

void CQuarvisView::SetShownPath(const QString& path) {
  shown_path_ = path;
  emit shownPathChanged(path);
}

std::vector<dialog::FileFilter> CQuarvisView::HtmlFilters() {
  return dialog::ParseFilterList("HTML Files|*.html;*.htm|glTF Scenes|*.glb|All Files|*.*||");
}

void CQuarvisView::OnShellDisplayOpen() {
  if (auto chosen = RunOpenFileDialog(this, HtmlFilters()))
    Navigate(QString::fromStdString(chosen->path));
}

void CQuarvisView::OnFilePrint() {
  if (printer_) return;  // the last page is still being printed
  auto printer = std::make_unique<QPrinter>();
  QPrintDialog dialog(printer.get(), this);
  if (dialog.exec() != QDialog::Accepted) return;
  printer_ = std::move(printer);
  print(printer_.get());
}

}  // namespace quarvis::shell
