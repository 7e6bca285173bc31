#pragma once
// CMainFrame: the main window. Three menus, the accelerator keys, a status
// bar with the message pane and the Caps, Num and Scroll Lock indicators, and
// the HTML view as its one view. No toolbar.

#include <QMainWindow>

#include <map>

class QAction;
class QLabel;
class QTimer;

namespace quarvis::shell {

class CQuarvisView;

// The size the window opens at: room for the viewer's scene and panel side
// by side, and small enough for a 1366x768 screen with a taskbar and the
// window's caption.
inline constexpr int kOpeningWidth = 1200;
inline constexpr int kOpeningHeight = 660;

class CMainFrame : public QMainWindow {
  Q_OBJECT

 public:
  explicit CMainFrame(CQuarvisView* view);

  CQuarvisView* GetActiveView() const { return view_; }

  // The action of a menu item or accelerator, by command id (nullptr for
  // none). Menu items and accelerators of the same command share it.
  QAction* CommandAction(int command) const;

  // The window title from the document's: "Untitled - Quarvis", or the
  // model's name while the view shows one ("crash_tube - Quarvis").
  void OnUpdateFrameTitle(const QString& document_title);

  // The status bar's message. It stays until the next one (a menu item
  // blanks it only while pointed at). model: the folder and base name of the
  // model the text describes ("/run/crash_tube"), empty for none; while the
  // view shows another model, the message says so.
  void SetMessageText(const QString& text, const QString& model = {});
  QString MessageText() const;
  // The view now shows this file (empty: nothing).
  void OnShownPathChanged(const QString& path);
  // Reads the lock keys again (also done on a timer).
  void UpdateIndicators();

 protected:
  bool event(QEvent* e) override;

 private:
  QAction* AddCommand(int command, const QString& text);
  void ShowMessage();
  void CreateMenus();
  void CreateAccelerators();
  void CreateStatusBar();

  CQuarvisView* view_;
  std::map<int, QAction*> commands_;
  QLabel* message_pane_ = nullptr;
  QString message_;        // as set, without a temporary status tip
  QString message_model_;  // the model the message describes
  QString shown_path_;     // the file the view shows
  QLabel* indicators_[3] = {};
  QTimer* indicator_timer_ = nullptr;
};

}  // namespace quarvis::shell
