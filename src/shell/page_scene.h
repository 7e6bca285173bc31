#pragma once
// Which scene a page Step 1 wrote shows. The page BASE.htm names BASE.wrl
// whatever the format Step 1 wrote (BASE.wrl, BASE.x3d or BASE.glb), and
// scenes of earlier runs in other formats stay beside it: the scene to show
// is the one the last Step 1 wrote, the newest of the three.

#include <QString>

#include <optional>

namespace quarvis::shell {

// The scene of the page at page_path: of BASE.wrl, BASE.x3d and BASE.glb in
// the page's folder, BASE named by the page's <embed src="BASE.wrl">, the one
// modified last (on equal times, in that order). Empty when the page cannot
// be read, embeds no .wrl, or none of them exists.
QString SceneOfPage(const QString& page_path);

// The page's text with its embed naming BASE.SUFFIX (suffix "x3d") in place
// of BASE.wrl; nothing when the page cannot be read or embeds no .wrl. The
// view shows this text at the page's address, so that the page file stays
// as Step 1 wrote it.
std::optional<QString> PageNamingScene(const QString& page_path, const QString& suffix);

}  // namespace quarvis::shell
