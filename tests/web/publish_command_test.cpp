// "quarvis publish": the folder it writes, the files it takes from the viewer
// and from X_ITE, and how it treats an earlier folder. The viewer in a real
// browser is checked by tests/web/published-sample.test.mjs.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/deck_text.h"
#include "support/run_command.h"
#include "support/temp_folder.h"

namespace quarvis {
namespace {

namespace fs = std::filesystem;
using namespace test;

// Every file under root, as paths relative to it.
std::set<std::string> FilesUnder(const fs::path& root) {
  std::set<std::string> files;
  // Only regular files are kept, so empty folders never show; generic_string writes '/' separators
  // so the sets compare with plain literals.
  for (const auto& entry : fs::recursive_directory_iterator(root))
    if (entry.is_regular_file()) files.insert(fs::relative(entry.path(), root).generic_string());
  return files;
}

// Each test starts in a fresh folder with a small model and with files placed where the viewer,
// panel and X_ITE files are looked for. Publish() points the CLI at those files through
// QUARVIS_WEB_DIR and QUARVIS_XITE_DIR.
class PublishCommandTest : public InTempFolder {
 protected:
  // The control panel both viewers load.
  static constexpr const char* kPanel[] = {"panel/panel.js",        "panel/labels.js", "panel/fit.js",
                                           "panel/pick-text.js",    "panel/panel.css", "panel/colour-maps.js",
                                           "panel/legend.js",       "panel/plots.js",  "panel/dom.js"};

  // Adds each panel file under viewer/, as both viewers' expected folders need them.
  static std::set<std::string> WithPanel(std::set<std::string> files) {
    for (const char* f : kPanel) files.insert(std::string("viewer/") + f);
    return files;
  }

  void SetUp() override {
    InTempFolder::SetUp();
    // One part section named Rail, four node lines and one shell line; convert or step0 and step1
    // turn this into the scenes that publish needs.
    fs::create_directories("models");
    WriteFile("models/frame.dyn",
              PartSection({{"Rail", 3}}) + DataSection(Banner::kNodes, {" 1 0 0 0", " 2 1 0 0", " 3 1 1 0", " 4 0 1 0"}) +
                  DataSection(Banner::kShells, {" 1 3 1 2 3 4"}));
    // Stand-ins for the viewer and X_ITE's dist folder, with files the
    // viewer needs and files it must leave out.
    for (const char* f : {"web/quarvis-viewer.js", "web/quarvis-scene-reader.js", "web/quarvis-viewer.css",
                          "web/xite/frames.js", "web/xite/morph.js", "web/README.md"}) Touch(f);
    // The panel files sit under web/panel/ and are published under viewer/panel/.
    for (const char* f : kPanel) Touch(std::string("web/") + f);
    // Apart from the needed files, these include ones publish must leave out: x_ite.js, x_ite.zip,
    // the unminified ScriptingComponent, the Droid font, libktx.wasm and the hatching image.
    // web/README.md is likewise never copied.
    for (const char* f : {"x_ite.min.js", "x_ite.js", "x_ite.css", "x_ite.zip", "LICENSE.md",
                          "assets/components/ScriptingComponent.min.js", "assets/components/ScriptingComponent.js",
                          "assets/components/TextComponent.min.js", "assets/images/logo.svg",
                          "assets/fonts/PT_Sans/PTSans-Regular.woff2", "assets/fonts/PT_Sans/OFL.txt",
                          "assets/fonts/Droid/DroidSerif-Regular.woff2", "assets/lib/mikktspace_bg.wasm",
                          "assets/linetype/linetypes.png", "assets/lib/libktx.wasm", "assets/hatching/1.png"})
      Touch(std::string("xite/") + f);
  }

  // Creates any missing parent folders and writes content that names the file's own path, so a
  // copied file shows where it came from.
  static void Touch(const std::string& path) {
    fs::create_directories(fs::path(path).parent_path());
    WriteFile(path, "content of " + path + "\n");
  }

  // The variable assignments before the command apply to that run only. args follow publish
  // unchanged, so callers quote names with spaces themselves.
  std::string Publish(const std::string& args) const {
    return "QUARVIS_WEB_DIR='" + (Folder() / "web").string() + "' QUARVIS_XITE_DIR='" + (Folder() / "xite").string() +
           "' " + Quarvis() + " publish " + args;
  }
};

TEST_F(PublishCommandTest, WritesPageScenesAndTheViewerFilesItNeeds) {
  // convert leaves frame.wrl beside the model; publish takes the base name without an extension
  // and writes models/frame_web by default.
  ASSERT_EQ(RunCommand(Quarvis() + " convert models/frame.dyn").status, 0);
  CommandResult r = RunCommand(Publish("models/frame"));
  ASSERT_EQ(r.status, 0) << r.err;
  const fs::path out = Folder() / "models/frame_web";
  // Standard output names the folder it wrote, by its full path.
  EXPECT_NE(r.out.find(out.string()), std::string::npos) << r.out;

  const std::set<std::string> expected = WithPanel({"index.html",
                                          "frame.wrl",
                                          "viewer/quarvis-viewer.js",
                                          "viewer/quarvis-scene-reader.js",
                                          "viewer/quarvis-viewer.css",
                                          "viewer/xite/frames.js",
                                          "viewer/xite/morph.js",
                                          "viewer/x_ite/x_ite.min.js",
                                          "viewer/x_ite/x_ite.css",
                                          "viewer/x_ite/LICENSE.md",
                                          "viewer/x_ite/assets/components/ScriptingComponent.min.js",
                                          "viewer/x_ite/assets/components/TextComponent.min.js",
                                          "viewer/x_ite/assets/images/logo.svg",
                                          "viewer/x_ite/assets/fonts/PT_Sans/PTSans-Regular.woff2",
                                          "viewer/x_ite/assets/fonts/PT_Sans/OFL.txt",
                                          "viewer/x_ite/assets/lib/mikktspace_bg.wasm",
                                          "viewer/x_ite/assets/linetype/linetypes.png"});
  // Exact set: nothing extra may be copied, and every needed file must be there.
  EXPECT_EQ(FilesUnder(out), expected);
  // The scene is copied byte for byte.
  EXPECT_EQ(ReadFile(out / "frame.wrl"), ReadFile("models/frame.wrl"));
  // The content still names its source, so this copy came from the X_ITE folder.
  EXPECT_EQ(ReadFile(out / "viewer/x_ite/assets/components/ScriptingComponent.min.js"),
            "content of xite/assets/components/ScriptingComponent.min.js\n");

  const std::string page = ReadFile(out / "index.html");
  EXPECT_NE(page.find("<script src=\"viewer/quarvis-viewer.js\"></script>"), std::string::npos) << page;
  // The page points the embed at the scene by a path relative to the page, at 1000 by 620.
  EXPECT_NE(page.find("<embed data-src=\"frame.wrl\" height=\"620\" width=\"1000\">"), std::string::npos) << page;
  EXPECT_NE(page.find("<applet code=\"QuarvisJApplet.class\" height=\"620\" width=\"155\">"), std::string::npos);
  // The viewer script comes before the embed, so it replaces the embed
  // before the browser asks for a plug-in.
  EXPECT_LT(page.find("quarvis-viewer.js"), page.find("<embed"));
  // No address outside the folder.
  EXPECT_EQ(page.find("http"), std::string::npos) << page;
}

TEST_F(PublishCommandTest, X3dSceneAloneAndBothFormats) {
  // step1 with --format x3d leaves models/frame.x3d and no .wrl, so only the X3D scene can be
  // published.
  ASSERT_EQ(RunCommand(Quarvis() + " step0 models/frame.dyn").status, 0);
  ASSERT_EQ(RunCommand(Quarvis() + " step1 models/frame --format x3d").status, 0);
  // The base may be named with the scene's extension; --output is taken
  // from the current folder.
  CommandResult r = RunCommand(Publish("models/frame.x3d --output site/x3d"));
  ASSERT_EQ(r.status, 0) << r.err;
  // The site/x3d folder did not exist before and is created with its parent.
  EXPECT_TRUE(fs::is_regular_file("site/x3d/frame.x3d"));
  EXPECT_FALSE(fs::exists("site/x3d/frame.wrl"));
  EXPECT_NE(ReadFile("site/x3d/index.html").find("<embed data-src=\"frame.x3d\""), std::string::npos);

  // With both scenes present both are published and the page names the
  // VRML one, as Quarvis pages do.
  ASSERT_EQ(RunCommand(Quarvis() + " step1 models/frame").status, 0);
  // The .x3d from the earlier step1 is still there, so both scenes are copied.
  r = RunCommand(Publish("models/frame --output site/both"));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::is_regular_file("site/both/frame.x3d"));
  EXPECT_TRUE(fs::is_regular_file("site/both/frame.wrl"));
  EXPECT_NE(ReadFile("site/both/index.html").find("<embed data-src=\"frame.wrl\""), std::string::npos);
}

TEST_F(PublishCommandTest, NamesThatNeedEscapingInThePage) {
  // The single quotes keep the name with a space and an ampersand one shell argument.
  ASSERT_EQ(RunCommand(Quarvis() + " convert models/frame.dyn --output 'models/a b&c'").status, 0);
  CommandResult r = RunCommand(Publish("'models/a b&c'"));
  ASSERT_EQ(r.status, 0) << r.err;
  // The folder and scene names on disk keep the space and ampersand unchanged.
  EXPECT_TRUE(fs::is_regular_file("models/a b&c_web/a b&c.wrl"));
  const std::string page = ReadFile("models/a b&c_web/index.html");
  // In the page the scene URL is percent-encoded, while the title escapes the ampersand as an HTML
  // entity.
  EXPECT_NE(page.find("<embed data-src=\"a%20b%26c.wrl\""), std::string::npos) << page;
  EXPECT_NE(page.find("<title>a b&amp;c - "), std::string::npos) << page;
}

TEST_F(PublishCommandTest, AnEarlierFolderIsReplacedOnlyWhenItIsAPublishedOneAndTheNewOneIsComplete) {
  ASSERT_EQ(RunCommand(Quarvis() + " convert models/frame.dyn").status, 0);
  ASSERT_EQ(RunCommand(Publish("models/frame")).status, 0);
  // A file that publish does not write, used to tell whether the folder was kept or replaced
  // whole.
  WriteFile("models/frame_web/left-over.txt", "from before\n");

  // A failing run (X_ITE missing) leaves the earlier folder as it was and no
  // temporary folder beside it.
  CommandResult r = RunCommand("QUARVIS_XITE_DIR=/nonexistent " + Quarvis() + " publish models/frame");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("X_ITE's file /nonexistent/x_ite.min.js is missing"), std::string::npos) << r.err;
  EXPECT_EQ(ReadFile("models/frame_web/left-over.txt"), "from before\n");
  // Lists models/ to show that only convert's outputs, the model and the earlier folder remain,
  // with no temporary folder beside them.
  const std::set<std::string> models = [] {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator("models")) names.insert(e.path().filename().string());
    return names;
  }();
  EXPECT_EQ(models, (std::set<std::string>{"frame.dyn", "frame.DAT", "frame.wrl", "frame.htm", "imsi.dbg",
                                           "frame_web"}));

  // A complete run replaces it whole.
  r = RunCommand(Publish("models/frame"));
  ASSERT_EQ(r.status, 0) << r.err;
  // The stray file is gone, so the folder was not merged with the new one.
  EXPECT_FALSE(fs::exists("models/frame_web/left-over.txt"));
  EXPECT_TRUE(fs::is_regular_file("models/frame_web/index.html"));

  // A folder that is not a published one, or a file, is never replaced.
  fs::create_directories("mine");
  WriteFile("mine/notes.txt", "keep\n");
  // mine was not made by publish and is not empty, so the run is refused with status 1 and leaves
  // it as it was.
  r = RunCommand(Publish("models/frame --output mine"));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("is not a published Quarvis folder"), std::string::npos) << r.err;
  EXPECT_EQ(FilesUnder("mine"), std::set<std::string>{"notes.txt"});
  // A plain file given as --output is refused with its own message and keeps its content.
  WriteFile("plain-file", "keep\n");
  r = RunCommand(Publish("models/frame --output plain-file"));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("is not a folder"), std::string::npos) << r.err;
  EXPECT_EQ(ReadFile("plain-file"), "keep\n");
  // An empty folder is taken.
  fs::create_directories("empty");
  // An empty folder is accepted although it was never published.
  EXPECT_EQ(RunCommand(Publish("models/frame --output empty")).status, 0);
  EXPECT_TRUE(fs::is_regular_file("empty/index.html"));
}

// A glTF scene alone goes with the three.js viewer and the files of
// three.js it imports; beside a VRML scene only with --gltf, which needs one.
TEST_F(PublishCommandTest, GltfSceneWithTheThreeJsViewer) {
  // The glTF viewer's own files, expected under viewer/ with their relative paths kept.
  const std::vector<std::string> viewer = {"quarvis-gltf-viewer.js", "quarvis-gltf-viewer.css", "gltf/batch.js",
                                           "gltf/build-scene.js", "gltf/coarse.js", "gltf/from-gltf.js", "gltf/from-record.js",
                                           "gltf/glb.js", "gltf/ids.js", "gltf/increments.js", "gltf/load-record.js", "gltf/load-scene.js",
                                           "gltf/pick.js", "gltf/read-bytes.js", "gltf/scene-worker.js",
                                           "gltf/upload.js", "gltf/viewer.js"};
  for (const std::string& f : viewer) Touch("web/" + f);
  // Among these, package.json, three.cjs and OBJLoader.js must not be published; neither must
  // uPlot's package.json and uPlot.iife.js.
  for (const char* f : {"LICENSE", "package.json", "build/three.module.js", "build/three.core.js", "build/three.cjs",
                        "examples/jsm/loaders/GLTFLoader.js", "examples/jsm/loaders/OBJLoader.js",
                        "examples/jsm/utils/BufferGeometryUtils.js", "examples/jsm/utils/SkeletonUtils.js",
                        "examples/jsm/controls/OrbitControls.js", "examples/jsm/libs/meshopt_decoder.module.js",
                        "examples/jsm/libs/meshopt_simplifier.module.js"})
    Touch(std::string("three/") + f);
  for (const char* f : {"LICENSE", "package.json", "dist/uPlot.esm.js", "dist/uPlot.min.css", "dist/uPlot.iife.js"})
    Touch(std::string("uplot/") + f);
  // Publish("") ends with "publish ", so the base and options are appended to this prefix in each
  // run.
  const std::string publish = "QUARVIS_THREE_DIR='" + (Folder() / "three").string() + "' QUARVIS_UPLOT_DIR='" +
                              (Folder() / "uplot").string() + "' " + Publish("");
  // Only frame.glb exists, so the glTF viewer is chosen without --gltf.
  ASSERT_EQ(RunCommand(Quarvis() + " convert models/frame.dyn --format gltf").status, 0);
  CommandResult r = RunCommand(publish + "models/frame");
  ASSERT_EQ(r.status, 0) << r.err;
  const fs::path out = Folder() / "models/frame_web";
  // No X_ITE file goes with the glTF viewer, but the shared panel does.
  std::set<std::string> expected = WithPanel({"index.html", "frame.glb", "viewer/three/LICENSE",
                                                     "viewer/three/build/three.module.js",
                                                     "viewer/three/build/three.core.js",
                                                     "viewer/three/examples/jsm/loaders/GLTFLoader.js",
                                                     "viewer/three/examples/jsm/utils/BufferGeometryUtils.js",
                                                     "viewer/three/examples/jsm/utils/SkeletonUtils.js",
                                                     "viewer/three/examples/jsm/controls/OrbitControls.js",
                                                     "viewer/three/examples/jsm/libs/meshopt_decoder.module.js",
                                                     "viewer/three/examples/jsm/libs/meshopt_simplifier.module.js",
                                                     "viewer/uplot/LICENSE", "viewer/uplot/dist/uPlot.esm.js",
                                                     "viewer/uplot/dist/uPlot.min.css"});
  for (const std::string& f : viewer) expected.insert("viewer/" + f);
  EXPECT_EQ(FilesUnder(out), expected);
  // Either viewer refuses to publish without the shared panel.
  fs::remove("web/panel/labels.js");
  r = RunCommand(publish + "models/frame");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("panel/labels.js is missing"), std::string::npos) << r.err;
  Touch("web/panel/labels.js");
  // The page comes from the first run, since the failed run left the folder as it was.
  const std::string page = ReadFile(out / "index.html");
  EXPECT_NE(page.find("data-src=\"frame.glb\""), std::string::npos) << page;
  // The page maps the module names three and uplot to the copied files by paths relative to the
  // page.
  EXPECT_NE(page.find("\"three\": \"./viewer/three/build/three.module.js\""), std::string::npos) << page;
  EXPECT_NE(page.find("\"uplot\": \"./viewer/uplot/dist/uPlot.esm.js\""), std::string::npos) << page;
  EXPECT_EQ(ReadFile(out / "frame.glb"), ReadFile("models/frame.glb"));

  // Beside a VRML scene the X_ITE viewer stays the default.
  ASSERT_EQ(RunCommand(Quarvis() + " step1 models/frame").status, 0);
  ASSERT_EQ(RunCommand(publish + "models/frame").status, 0);
  EXPECT_TRUE(fs::exists(out / "frame.wrl"));
  EXPECT_FALSE(fs::exists(out / "frame.glb"));
  ASSERT_EQ(RunCommand(publish + "models/frame --gltf").status, 0);
  EXPECT_TRUE(fs::exists(out / "frame.glb"));
  EXPECT_FALSE(fs::exists(out / "frame.wrl"));

  // --gltf with no .glb fails with status 1 even though frame.wrl is there.
  fs::remove("models/frame.glb");
  r = RunCommand(publish + "models/frame --gltf");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("frame.glb does not exist"), std::string::npos) << r.err;
  // A missing three.js file is named.
  ASSERT_EQ(RunCommand(Quarvis() + " step1 models/frame --format gltf").status, 0);
  fs::remove("three/examples/jsm/libs/meshopt_decoder.module.js");
  r = RunCommand(publish + "models/frame --gltf");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("meshopt_decoder.module.js is missing"), std::string::npos) << r.err;
  // And a missing uPlot file.
  Touch("three/examples/jsm/libs/meshopt_decoder.module.js");
  fs::remove("uplot/dist/uPlot.min.css");
  r = RunCommand(publish + "models/frame --gltf");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("uPlot's file"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("uPlot.min.css is missing"), std::string::npos) << r.err;
}

TEST_F(PublishCommandTest, FailuresAndUsage) {
  // Before any convert there is no scene: the run exits with 1, names the .wrl path it looked for,
  // and creates no folder.
  CommandResult r = RunCommand(Publish("models/frame"));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("no scene to publish"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("models/frame.wrl"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists("models/frame_web"));

  ASSERT_EQ(RunCommand(Quarvis() + " convert models/frame.dyn").status, 0);
  // A wrong web folder is reported under the variable's name, and no folder is created.
  r = RunCommand("QUARVIS_WEB_DIR=/nonexistent " + Quarvis() + " publish models/frame");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("QUARVIS_WEB_DIR"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists("models/frame_web"));

  r = RunCommand(Quarvis() + " publish --help");
  EXPECT_EQ(r.status, 0);
  // rfind with position 0 checks that the usage line starts the output.
  EXPECT_EQ(r.out.rfind("usage: quarvis publish BASE [--output DIR]", 0), 0u) << r.out;
  EXPECT_NE(RunCommand(Quarvis() + " --help").out.find("publish BASE"), std::string::npos);

  // Usage errors exit with 2, unlike the run failures above, which exit with 1.
  struct Case {
    const char* args;
    const char* text;
  } usage[] = {
      {"publish", "expected one base name"},
      {"publish models/frame other", "expected one base name"},
      {"publish models/frame --format x3d", "unknown option --format"},
      {"publish models/frame --output", "option --output needs a value"},
  };
  for (const Case& c : usage) {
    r = RunCommand(Quarvis() + " " + c.args);
    EXPECT_EQ(r.status, 2) << c.args;
    EXPECT_NE(r.err.find(c.text), std::string::npos) << c.args << "\n" << r.err;
  }
}

}  // namespace
}  // namespace quarvis
