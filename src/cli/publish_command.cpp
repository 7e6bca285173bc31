#include "cli/publish_command.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <system_error>
#include <vector>

#include "cli/arguments.h"
#include "cli/working_folder.h"
#include "common/file_lookup.h"
#include "common/viewer_files.h"

#ifndef QUARVIS_WEB_SOURCE_DIR
#define QUARVIS_WEB_SOURCE_DIR ""
#endif
#ifndef QUARVIS_XITE_SOURCE_DIR
#define QUARVIS_XITE_SOURCE_DIR ""
#endif
#ifndef QUARVIS_THREE_SOURCE_DIR
#define QUARVIS_THREE_SOURCE_DIR ""
#endif
#ifndef QUARVIS_UPLOT_SOURCE_DIR
#define QUARVIS_UPLOT_SOURCE_DIR ""
#endif

namespace quarvis::cli {

namespace fs = std::filesystem;

const char* const kPublishUsage =
    "usage: quarvis publish BASE [--output DIR] [--gltf]\n"
    "\n"
    "Writes a folder for the web that shows the scene BASE.wrl (or BASE.x3d; both\n"
    "when both exist) in any current browser: index.html with the scene and a\n"
    "control panel (parts, the part under the pointer, animation, views), the\n"
    "scene file and the viewer with the X_ITE browser. Serve the folder with any\n"
    "static web server; nothing is loaded from elsewhere.\n"
    "DIR (relative to the current folder) defaults to BASE_web beside BASE. An\n"
    "earlier published folder there is replaced only once the new one is\n"
    "complete; a folder that is not a published one is never replaced.\n"
    "The viewer's files come from the environment variables QUARVIS_WEB_DIR\n"
    "(quarvis-viewer.js, quarvis-scene-reader.js, quarvis-viewer.css, xite/) and\n"
    "QUARVIS_XITE_DIR (X_ITE's dist folder) when set, else from where Quarvis is\n"
    "installed (PREFIX/share/quarvis beside PREFIX/bin), else from the source\n"
    "tree Quarvis was built from.\n"
    "A glTF scene BASE.glb is published with the three.js viewer instead when\n"
    "there is no BASE.wrl or BASE.x3d, or with --gltf; its files come from\n"
    "QUARVIS_WEB_DIR, QUARVIS_THREE_DIR (the npm package three) and\n"
    "QUARVIS_UPLOT_DIR (the npm package uplot, for plots over time) alike.\n";

namespace {

// The files of X_ITE the viewer needs at run time: the script, its style
// sheet (which names the images), the interface font, the components that
// scenes with the Full profile load, and the one library it fetches for
// every scene, and the line-type texture it loads when it draws at a
// resolution other than the page's (the X_ITE viewer does while playing).
// Folders are copied flat, files ending in `suffix` only.
struct XiteItem {
  const char* path;
  bool folder;
  const char* suffix;
};
const XiteItem kXiteItems[] = {
    {"x_ite.min.js", false, ""},
    {"x_ite.css", false, ""},
    {"LICENSE.md", false, ""},
    {"assets/components", true, ".min.js"},
    {"assets/images", true, ".svg"},
    {"assets/fonts/PT_Sans", true, ""},
    {"assets/lib/mikktspace_bg.wasm", false, ""},
    {"assets/linetype/linetypes.png", false, ""},
};
// The X_ITE viewer: its script, the scene reader, its style, and the
// modules that show X_ITE's frames and play the morph (xite/).
const char* const kViewerFiles[] = {"quarvis-viewer.js", "quarvis-scene-reader.js", "quarvis-viewer.css",
                                    "xite/frames.js", "xite/morph.js"};
// The control panel both viewers share (ES modules and their style).
const char* const kPanelFiles[] = {"panel/panel.js",       "panel/labels.js", "panel/fit.js",
                                   "panel/pick-text.js",   "panel/panel.css", "panel/colour-maps.js",
                                   "panel/legend.js",      "panel/plots.js",  "panel/dom.js"};
const char* const kViewerFolder = "viewer";
// The three.js viewer of glTF scenes and the files of three.js it imports.
const char* const kGltfViewerFiles[] = {
    "quarvis-gltf-viewer.js", "quarvis-gltf-viewer.css", "gltf/batch.js",      "gltf/build-scene.js",
    "gltf/coarse.js",         "gltf/from-gltf.js",       "gltf/from-record.js", "gltf/glb.js",
    "gltf/ids.js",            "gltf/increments.js",      "gltf/load-record.js", "gltf/load-scene.js",
    "gltf/pick.js",           "gltf/read-bytes.js",      "gltf/scene-worker.js", "gltf/upload.js",
    "gltf/viewer.js"};
const char* const kThreeFiles[] = {"LICENSE",
                                   "build/three.module.js",
                                   "build/three.core.js",
                                   "examples/jsm/loaders/GLTFLoader.js",
                                   "examples/jsm/utils/BufferGeometryUtils.js",
                                   "examples/jsm/utils/SkeletonUtils.js",
                                   "examples/jsm/controls/OrbitControls.js",
                                   "examples/jsm/libs/meshopt_decoder.module.js",
                                   "examples/jsm/libs/meshopt_simplifier.module.js"};
const char* const kThreeFolder = "viewer/three";
// uPlot, the plots over time of the glTF viewer: its module and style sheet.
const char* const kUplotFiles[] = {"LICENSE", "dist/uPlot.esm.js", "dist/uPlot.min.css"};
const char* const kUplotFolder = "viewer/uplot";
const char* const kXiteFolder = "viewer/x_ite";

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

bool EndsWith(const std::string& s, const std::string& suffix) {
  return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// A scene file name as a relative address in the page: every byte outside
// the unreserved characters percent-encoded.
std::string UrlPath(const std::string& name) {
  static const char* const kHex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : name) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  return out;
}

std::string HtmlText(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

// The page: the layout of the page Quarvis writes, the plug-in and the
// applet replaced by the viewer as the page is read.
std::string IndexPage(const std::string& base, const std::string& scene_file) {
  std::string page;
  page += "<!DOCTYPE html>\n";
  page += "<html>\n";
  page += "  <head>\n";
  page += "    <meta charset=\"utf-8\">\n";
  page += "    <meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
  page += "    <title>" + HtmlText(base) + " - FEM Visualization</title>\n";
  page += "    <link rel=\"icon\" href=\"data:,\">\n";
  page += "    <script src=\"" + std::string(kViewerFolder) + "/quarvis-viewer.js\"></script>\n";
  page += "  </head>\n";
  page += "  <body>\n";
  // data-src, not src: an embed with a src of a type no plug-in takes is
  // fetched (or downloaded) by the browser before the viewer can replace it.
  page += "    <!-- the scene: the viewer shows it in place of the plug-in -->\n";
  page += "    <embed data-src=\"" + HtmlText(UrlPath(scene_file)) + "\" height=\"620\" width=\"1000\">\n";
  page += "    <!-- the control panel: the viewer puts it in place of the applet -->\n";
  page += "    <applet code=\"QuarvisJApplet.class\" height=\"620\" width=\"155\">\n";
  page += "    </applet>\n";
  page += "    <noscript>This page needs JavaScript to show the 3D scene.</noscript>\n";
  page += "  </body>\n";
  page += "</html>\n";
  return page;
}

// The page of a glTF scene: the three.js viewer fills the window, three.js
// comes from the folder through an import map.
std::string GltfIndexPage(const std::string& base, const std::string& scene_file) {
  std::string page;
  page += "<!DOCTYPE html>\n";
  page += "<html>\n";
  page += "  <head>\n";
  page += "    <meta charset=\"utf-8\">\n";
  page += "    <meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
  page += "    <title>" + HtmlText(base) + " - FEM Visualization</title>\n";
  page += "    <link rel=\"icon\" href=\"data:,\">\n";
  page += "    <link rel=\"stylesheet\" href=\"" + std::string(kViewerFolder) + "/quarvis-gltf-viewer.css\">\n";
  page += "    <script type=\"importmap\">\n";
  page += "      {\"imports\": {\"three\": \"./" + std::string(kThreeFolder) + "/build/three.module.js\",\n";
  page += "                   \"three/addons/\": \"./" + std::string(kThreeFolder) + "/examples/jsm/\",\n";
  page += "                   \"uplot\": \"./" + std::string(kUplotFolder) + "/dist/uPlot.esm.js\"}}\n";
  page += "    </script>\n";
  page += "    <script type=\"module\" src=\"" + std::string(kViewerFolder) + "/quarvis-gltf-viewer.js\"></script>\n";
  page += "  </head>\n";
  page += "  <body>\n";
  page += "    <div class=\"quarvis-gltf\" data-src=\"" + HtmlText(UrlPath(scene_file)) + "\"></div>\n";
  page += "    <noscript>This page needs JavaScript to show the 3D scene.</noscript>\n";
  page += "  </body>\n";
  page += "</html>\n";
  return page;
}

// A folder being written; removed unless Keep() was called.
class TemporaryFolder {
 public:
  explicit TemporaryFolder(fs::path path) : path_(std::move(path)) {}
  ~TemporaryFolder() {
    if (!kept_) {
      std::error_code ec;
      fs::remove_all(path_, ec);
    }
  }
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;
  const fs::path& Path() const { return path_; }
  void Keep() { kept_ = true; }

 private:
  fs::path path_;
  bool kept_ = false;
};

fs::path TemporaryName(const fs::path& target, const char* tag) {
  static int counter = 0;
  return target.parent_path() /
         (target.filename().string() + tag + std::to_string(::getpid()) + "_" + std::to_string(counter++));
}

bool CopyOne(const fs::path& from, const fs::path& to, std::string& error) {
  std::error_code ec;
  fs::create_directories(to.parent_path(), ec);
  if (!ec) fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
  if (ec) {
    error = "cannot copy " + from.string() + " to " + to.string() + ": " + ec.message();
    return false;
  }
  return true;
}

// Copies the files of one viewer and the shared panel into the folder's
// viewer/; `script` names the viewer in the message when one is missing.
template <std::size_t N>
bool CopyViewerFiles(const fs::path& web_dir, const char* const (&names)[N], const char* script, const fs::path& out,
                     std::string& error) {
  std::error_code ec;
  std::vector<const char*> all(std::begin(names), std::end(names));
  all.insert(all.end(), std::begin(kPanelFiles), std::end(kPanelFiles));
  for (const char* name : all) {
    const fs::path from = web_dir / name;
    if (!fs::is_regular_file(from, ec)) {
      error = "the viewer file " + from.string() + " is missing; set QUARVIS_WEB_DIR to the folder of " + script;
      return false;
    }
    if (!CopyOne(from, out / kViewerFolder / name, error)) return false;
  }
  return true;
}

bool CopyViewer(const fs::path& web_dir, const fs::path& xite_dir, const fs::path& out, std::string& error) {
  std::error_code ec;
  if (!CopyViewerFiles(web_dir, kViewerFiles, "quarvis-viewer.js", out, error)) return false;
  for (const XiteItem& item : kXiteItems) {
    const fs::path from = xite_dir / item.path;
    const fs::path to = out / kXiteFolder / item.path;
    if (!item.folder) {
      if (!fs::is_regular_file(from, ec)) {
        error = "X_ITE's file " + from.string() +
                " is missing; run 'npm ci' in the source tree or set QUARVIS_XITE_DIR to X_ITE's dist folder";
        return false;
      }
      if (!CopyOne(from, to, error)) return false;
      continue;
    }
    int copied = 0;
    for (fs::directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec)) {
      const std::string name = it->path().filename().string();
      if (!it->is_regular_file() || !EndsWith(name, item.suffix)) continue;
      if (!CopyOne(it->path(), to / name, error)) return false;
      ++copied;
    }
    if (ec || copied == 0) {
      error = "X_ITE's folder " + from.string() +
              " is missing or empty; run 'npm ci' in the source tree or set QUARVIS_XITE_DIR to X_ITE's dist folder";
      return false;
    }
  }
  return true;
}

bool CopyGltfViewer(const fs::path& web_dir, const fs::path& three_dir, const fs::path& uplot_dir, const fs::path& out,
                    std::string& error) {
  std::error_code ec;
  if (!CopyViewerFiles(web_dir, kGltfViewerFiles, "quarvis-gltf-viewer.js", out, error)) return false;
  for (const char* name : kThreeFiles) {
    const fs::path from = three_dir / name;
    if (!fs::is_regular_file(from, ec)) {
      error = "three.js's file " + from.string() +
              " is missing; run 'npm ci' in the source tree or set QUARVIS_THREE_DIR to the three package's folder";
      return false;
    }
    if (!CopyOne(from, out / kThreeFolder / name, error)) return false;
  }
  for (const char* name : kUplotFiles) {
    const fs::path from = uplot_dir / name;
    if (!fs::is_regular_file(from, ec)) {
      error = "uPlot's file " + from.string() +
              " is missing; run 'npm ci' in the source tree or set QUARVIS_UPLOT_DIR to the uplot package's folder";
      return false;
    }
    if (!CopyOne(from, out / kUplotFolder / name, error)) return false;
  }
  return true;
}

bool WriteText(const fs::path& path, const std::string& text, std::string& error) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  out.close();
  if (!out) {
    error = "cannot write " + path.string();
    return false;
  }
  return true;
}

// An existing output folder is replaced only when it is empty or was written
// by this command (it has the page and the viewer).
bool MayReplace(const fs::path& out, std::string& error) {
  std::error_code ec;
  if (!fs::exists(out, ec)) return true;
  if (!fs::is_directory(out, ec)) {
    error = out.string() + " exists and is not a folder";
    return false;
  }
  if (fs::is_empty(out, ec)) return true;
  if (fs::is_regular_file(out / "index.html", ec) &&
      (fs::is_regular_file(out / kViewerFolder / "quarvis-viewer.js", ec) ||
       fs::is_regular_file(out / kViewerFolder / "quarvis-gltf-viewer.js", ec)))
    return true;
  error = out.string() + " exists and is not a published Quarvis folder; choose another --output";
  return false;
}

// Moves the complete folder into place; an earlier folder of that name is
// put back when the move fails.
bool ReplaceFolder(const fs::path& from, const fs::path& out, std::string& error) {
  std::error_code ec;
  if (!fs::exists(out, ec)) {
    fs::rename(from, out, ec);
    if (ec) error = "cannot rename " + from.string() + " to " + out.string() + ": " + ec.message();
    return !ec;
  }
  const fs::path old = TemporaryName(out, ".old.tmp");
  fs::rename(out, old, ec);
  if (ec) {
    error = "cannot move the earlier " + out.string() + " aside: " + ec.message();
    return false;
  }
  fs::rename(from, out, ec);
  if (ec) {
    error = "cannot rename " + from.string() + " to " + out.string() + ": " + ec.message();
    std::error_code back;
    fs::rename(old, out, back);
    return false;
  }
  fs::remove_all(old, ec);
  return true;
}

struct SceneFile {
  fs::path source;
  std::string name;  // as the page names it: the base name and ".wrl" or ".x3d"
};

// BASE may be given with the scene's or the page's extension.
std::string StripSceneExtension(const std::string& name) {
  for (const char* ext : {".wrl", ".x3d", ".glb", ".htm", ".html"})
    if (name.size() > std::string(ext).size() && EndsWith(Lower(name), ext))
      return name.substr(0, name.size() - std::string(ext).size());
  return name;
}

}  // namespace

int RunPublishCommand(const std::vector<std::string>& args) {
  Arguments a;
  std::string error;
  if (!ParseArguments(args, {"--output"}, {"--help", "--gltf"}, a, error)) {
    std::cerr << "quarvis publish: " << error << "\n" << kPublishUsage;
    return 2;
  }
  if (HasFlag(a, "--help")) {
    std::cout << kPublishUsage;
    return 0;
  }
  if (a.positional.size() != 1) {
    std::cerr << "quarvis publish: expected one base name\n" << kPublishUsage;
    return 2;
  }
  const DeckLocation location = LocateDeck(a.positional[0]);
  const std::string base = StripSceneExtension(location.name);
  if (base.empty()) {
    std::cerr << "quarvis publish: expected a base name, found \"" << a.positional[0] << "\"\n" << kPublishUsage;
    return 2;
  }
  const fs::path folder = location.folder.empty() ? fs::path(".") : fs::path(location.folder);

  std::vector<SceneFile> scenes;
  std::error_code ec;
  for (const char* ext : {".wrl", ".x3d"}) {
    const fs::path found = ResolveInputPath((folder / (base + ext)).string());
    if (fs::is_regular_file(found, ec)) scenes.push_back({found, base + ext});
  }
  // A glTF scene goes with the three.js viewer, alone.
  const fs::path glb = ResolveInputPath((folder / (base + ".glb")).string());
  const bool gltf = fs::is_regular_file(glb, ec) && (scenes.empty() || HasFlag(a, "--gltf"));
  if (gltf) scenes = {{glb, base + ".glb"}};
  if (HasFlag(a, "--gltf") && !gltf) {
    std::cerr << "quarvis publish: --gltf: " << (folder / (base + ".glb")).string()
              << " does not exist (run step1 --format gltf first)\n";
    return 1;
  }
  if (scenes.empty()) {
    std::cerr << "quarvis publish: no scene to publish: none of " << (folder / (base + ".wrl")).string() << ", "
              << (folder / (base + ".x3d")).string() << " and " << (folder / (base + ".glb")).string()
              << " exists (run step1 or convert first)\n";
    return 1;
  }

  fs::path out = Option(a, "--output") ? fs::path(*Option(a, "--output")) : folder / (base + "_web");
  if (out.empty()) {
    std::cerr << "quarvis publish: option --output expects a folder\n";
    return 2;
  }
  out = fs::absolute(out, ec).lexically_normal();
  if (!out.has_filename()) out = out.parent_path();
  if (!MayReplace(out, error)) {
    std::cerr << "quarvis publish: " << error << "\n";
    return 1;
  }
  fs::create_directories(out.parent_path(), ec);
  if (ec) {
    std::cerr << "quarvis publish: cannot create " << out.parent_path().string() << ": " << ec.message() << "\n";
    return 1;
  }

  TemporaryFolder temp(TemporaryName(out, ".tmp"));
  fs::create_directory(temp.Path(), ec);
  if (ec) {
    std::cerr << "quarvis publish: cannot create " << temp.Path().string() << ": " << ec.message() << "\n";
    return 1;
  }
  bool ok = gltf ? CopyGltfViewer(ViewerFilesFolder("QUARVIS_WEB_DIR", "web", QUARVIS_WEB_SOURCE_DIR),
                                  ViewerFilesFolder("QUARVIS_THREE_DIR", "three", QUARVIS_THREE_SOURCE_DIR),
                                  ViewerFilesFolder("QUARVIS_UPLOT_DIR", "uplot", QUARVIS_UPLOT_SOURCE_DIR), temp.Path(),
                                  error)
                 : CopyViewer(ViewerFilesFolder("QUARVIS_WEB_DIR", "web", QUARVIS_WEB_SOURCE_DIR),
                              ViewerFilesFolder("QUARVIS_XITE_DIR", "x_ite", QUARVIS_XITE_SOURCE_DIR), temp.Path(), error);
  for (const SceneFile& scene : scenes)
    if (ok) ok = CopyOne(scene.source, temp.Path() / scene.name, error);
  // The page names the VRML scene when there is one, as Quarvis pages do.
  if (ok)
    ok = WriteText(temp.Path() / "index.html",
                   gltf ? GltfIndexPage(base, scenes.front().name) : IndexPage(base, scenes.front().name), error);
  if (ok) ok = ReplaceFolder(temp.Path(), out, error);
  if (!ok) {
    std::cerr << "quarvis publish: " << error << "\n";
    return 1;
  }
  temp.Keep();

  std::printf("Published %s\n", base.c_str());
  std::printf("  folder            %s\n", out.string().c_str());
  std::printf("  page              %s\n", (out / "index.html").string().c_str());
  for (const SceneFile& scene : scenes)
    std::printf("  scene             %s\n", (out / scene.name).string().c_str());
  std::printf("Serve the folder with a static web server, for example: python3 -m http.server -d %s\n",
              out.string().c_str());
  return 0;
}

}  // namespace quarvis::cli
