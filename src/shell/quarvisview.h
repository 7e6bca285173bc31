#pragma once
// CQuarvisView: the main frame's one view, a web view that shows local HTML
// pages: the page Step 1 writes (through Navigate, from the processing
// dialog's Display) or one the user opens ("Shell Display" > "Open"). A page
// that embeds a .wrl/.x3d scene shows it through the web viewer (X_ITE in the
// embed's place, the control panel in the applet's), see scene_viewer_script.h;
// a glTF scene (BASE.glb, or the page of a glTF run) through the three.js
// viewer, see gltf_scene_page.h. A page Step 1 wrote shows the scene the last
// Step 1 wrote, whatever its format (page_scene.h).

#include <QWebEngineView>

#include <memory>
#include <vector>

#include "dialog/process.h"

class QPrinter;

namespace quarvis::shell {

class CQuarvisDoc;

class CQuarvisView : public QWebEngineView {
  Q_OBJECT

 public:
  CQuarvisView(CQuarvisDoc* document, QWidget* parent = nullptr);
  ~CQuarvisView() override;

  CQuarvisDoc* GetDocument() const { return document_; }

  // Shows a local file; returns at once, the page loads in the background.
  // A path that names no file shows a page that says so.
  void Navigate(const QString& path);
  // Back to the empty view of start-up.
  void Clear();
  // The file the view was last asked to show (empty at start-up and after
  // Clear).
  const QString& ShownPath() const { return shown_path_; }

  // The HTML file dialog's filters, "HTML Files" first, then glTF scenes.
  static std::vector<dialog::FileFilter> HtmlFilters();

 public slots:
  void OnShellDisplayOpen();
  void OnFilePrint();

 signals:
  // Navigate or Clear changed the file shown (ShownPath()).
  void shownPathChanged(const QString& path);

 private:
  void SetShownPath(const QString& path);

  CQuarvisDoc* document_;
  std::unique_ptr<QPrinter> printer_;  // alive until the page has been printed
  QString shown_path_;
};

// The page shown for a path that names no file.
QString MissingPageHtml(const QString& path);

}  // namespace quarvis::shell
