#pragma once
// The web viewer in the HTML view: web/quarvis-viewer.js, injected into every
// page the view shows, replaces a page's <embed src="BASE.wrl"> (or .x3d) by
// an X_ITE browser showing the scene and its Quarvis applet by the control
// panel, as a browser with a VRML plug-in would show the page. The page file
// itself is not changed.

#include <QString>

#include <optional>

class QWebEnginePage;

namespace quarvis::shell {

// Where the viewer's files are: the folder of quarvis-viewer.js and .css, and
// X_ITE's dist folder (x_ite.min.js with its components and assets beside
// it). The environment variables QUARVIS_WEB_DIR and QUARVIS_XITE_DIR, when
// set and not empty, win over the source tree's folders built in.
struct SceneViewerFolders {
  QString web;
  QString xite;
};
SceneViewerFolders SceneViewerLocations();

// The script to inject: the two addresses the viewer reads its files from
// (window.QUARVIS_VIEWER_BASE, window.QUARVIS_XITE_URL, file:// URLs) in front
// of quarvis-viewer.js. Nothing, with the reason in *problem, when
// quarvis-viewer.js cannot be read or x_ite.min.js is missing.
std::optional<QString> SceneViewerSource(const SceneViewerFolders& folders, QString* problem);

// The name of the injected QWebEngineScript.
inline constexpr const char* kSceneViewerScriptName = "quarvis-scene-viewer";

// Adds the viewer to page's scripts (once; before its first navigation, so
// that it runs in every page shown), in the page's main world where X_ITE and
// the page live, and keeps local pages allowed to read local files. Without
// the viewer's files the page is left as it is, with one warning in the log;
// returns whether the viewer is in place.
bool InstallSceneViewer(QWebEnginePage* page, const SceneViewerFolders& folders = SceneViewerLocations());

}  // namespace quarvis::shell
