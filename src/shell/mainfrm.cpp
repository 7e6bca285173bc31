/*
 * Builds the main window around its one view. Menu commands and key-only commands become QActions,
 * kept in a map by command id, so other code gets them with CommandAction and connects its own
 * handlers. The status bar holds a stretching message pane and three lock-key indicators that a
 * 250 ms timer keeps current. The shown message is built from the text last set, the model it
 * describes and the path the view reports through shownPathChanged. ShowMessage rebuilds it
 * whenever one of these changes or a menu closes, and a status tip replaces only the pane's text
 * for the moment.
 */
#include "shell/mainfrm.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTimer>
#include <QWebEnginePage>

#include "shell/app_icon.h"
#include "shell/commands.h"
#include "shell/lock_keys.h"
#include "shell/quarvisview.h"

namespace quarvis::shell {

namespace {

// One key binding. A command may have several entries, and CreateAccelerators gives every matching
// key to that command's action.
struct Accelerator {
  QKeyCombination keys;
  int command;
};

// Undo, Cut, Copy and Paste have two keys each: kCmdEditCopy, for example, gets Ctrl+C and
// Ctrl+Insert.
const Accelerator kAccelerators[] = {
    {Qt::CTRL | Qt::Key_N, kCmdFileNew},         {Qt::CTRL | Qt::Key_O, kCmdFileOpen},
    {Qt::CTRL | Qt::Key_S, kCmdFileSave},        {Qt::CTRL | Qt::Key_P, kCmdFilePrint},
    {Qt::CTRL | Qt::Key_Z, kCmdEditUndo},        {Qt::CTRL | Qt::Key_X, kCmdEditCut},
    {Qt::CTRL | Qt::Key_C, kCmdEditCopy},        {Qt::CTRL | Qt::Key_V, kCmdEditPaste},
    {Qt::ALT | Qt::Key_Backspace, kCmdEditUndo}, {Qt::SHIFT | Qt::Key_Delete, kCmdEditCut},
    {Qt::CTRL | Qt::Key_Insert, kCmdEditCopy},   {Qt::SHIFT | Qt::Key_Insert, kCmdEditPaste},
    {Qt::Key_F6, kCmdNextPane},                  {Qt::SHIFT | Qt::Key_F6, kCmdPrevPane},
};

// Same order as the caps, num and scroll fields read in UpdateIndicators and as the indicators_
// slots.
const char* const kIndicatorTexts[3] = {"CAP", "NUM", "SCRL"};

// A model by its folder (resolved) and base name, from the folder and base
// name or from one of its files ("/run/crash_tube.htm").
QString ModelKey(const QString& folder, const QString& base) {
  // canonicalFilePath is empty for a folder that does not exist, and then the cleaned folder text
  // is used instead. The base name is lower-cased, so "Crash_Tube" and "crash_tube" give the same
  // key.
  const QString resolved = QFileInfo(folder).canonicalFilePath();
  return (resolved.isEmpty() ? QDir::cleanPath(folder) : resolved) + u'/' + base.toLower();
}

bool SameModel(const QString& model, const QString& shown_file) {
  const QFileInfo m(model), shown(shown_file);
  // The model path already ends in its base name, so its fileName is used. The shown file loses
  // its last suffix through completeBaseName. Example: model /run/crash_tube and shown
  // /run/crash_tube.htm both give the key <folder>/crash_tube.
  return ModelKey(m.absolutePath(), m.fileName()) == ModelKey(shown.absolutePath(), shown.completeBaseName());
}

}  // namespace

CMainFrame::CMainFrame(CQuarvisView* view) : view_(view) {
  setObjectName(QStringLiteral("CMainFrame"));
  setWindowIcon(AppIcon());
  setCentralWidget(view_);
  // Connected in the constructor, so every later path change of the view reaches ShowMessage.
  connect(view_, &CQuarvisView::shownPathChanged, this, &CMainFrame::OnShownPathChanged);
  CreateMenus();
  CreateAccelerators();
  CreateStatusBar();
  resize(kOpeningWidth, kOpeningHeight);
}

QAction* CMainFrame::AddCommand(int command, const QString& text) {
  auto* action = new QAction(text, this);
  action->setProperty("commandId", command);
  // A repeated id replaces the map entry. The earlier action stays owned by the window, but
  // CommandAction no longer returns it.
  commands_[command] = action;
  return action;
}

QAction* CMainFrame::CommandAction(int command) const {
  auto it = commands_.find(command);
  return it == commands_.end() ? nullptr : it->second;
}

void CMainFrame::CreateMenus() {
  struct Item {
    const char* menu;
    const char* item;
    int command;
  };
  const Item items[] = {{"Data Processing", "Start", kCmdDataProcessingStart},
                        {"Shell Display", "Open", kCmdShellDisplayOpen},
                        {"&Help", "&About Quarvis...", kCmdAppAbout}};
  for (const Item& i : items) {
    // Each item adds its own menu, so the three entries make three top-level menus.
    QMenu* menu = menuBar()->addMenu(QString::fromLatin1(i.menu));
    menu->addAction(AddCommand(i.command, QString::fromLatin1(i.item)));
    // Back to the message of before once the menus are closed; the closing
    // menu blanks the pane itself after this signal, so wait for that.
    connect(menu, &QMenu::aboutToHide, this, [this] {
      QTimer::singleShot(0, this, [this] {
        // When another menu is already open (moving along the menu bar), the restore waits until
        // that menu hides in turn.
        if (!QApplication::activePopupWidget()) ShowMessage();
      });
    });
  }
  // Only the Open item of Shell Display is wired here. Start and About are connected by
  // CQuarvisApp through CommandAction.
  connect(CommandAction(kCmdShellDisplayOpen), &QAction::triggered, view_, &CQuarvisView::OnShellDisplayOpen);
}

void CMainFrame::CreateAccelerators() {
  // Commands reached only by keys: actions of the window, in no menu.
  const std::pair<int, const char*> keyed[] = {
      {kCmdFileNew, "New"},   {kCmdFileOpen, "Open..."}, {kCmdFileSave, "Save"},     {kCmdFilePrint, "Print..."},
      {kCmdEditUndo, "Undo"}, {kCmdEditCut, "Cut"},      {kCmdEditCopy, "Copy"},     {kCmdEditPaste, "Paste"},
      {kCmdNextPane, "Next Pane"}, {kCmdPrevPane, "Previous Pane"}};
  for (const auto& [command, text] : keyed) {
    QAction* action = AddCommand(command, QString::fromLatin1(text));
    QList<QKeySequence> keys;
    for (const Accelerator& a : kAccelerators)
      if (a.command == command) keys << QKeySequence(a.keys);
    // Undo, for example, ends up with Ctrl+Z and Alt+Backspace.
    action->setShortcuts(keys);
    action->setShortcutContext(Qt::WindowShortcut);
    // Added to the window itself so that the window-context keys fire wherever the focus is inside
    // it, even though the actions are in no menu.
    addAction(action);
  }
  // Print goes straight to the view. New, Open and Save are connected by CQuarvisApp.
  connect(CommandAction(kCmdFilePrint), &QAction::triggered, view_, &CQuarvisView::OnFilePrint);
  const std::pair<int, QWebEnginePage::WebAction> edits[] = {{kCmdEditUndo, QWebEnginePage::Undo},
                                                             {kCmdEditCut, QWebEnginePage::Cut},
                                                             {kCmdEditCopy, QWebEnginePage::Copy},
                                                             {kCmdEditPaste, QWebEnginePage::Paste}};
  // Each edit command triggers the matching web action on the view's page: Cut triggers
  // QWebEnginePage::Cut.
  for (const auto& [command, web_action] : edits)
    connect(CommandAction(command), &QAction::triggered, view_, [this, web = web_action] { view_->triggerPageAction(web); });
  // The view is the frame's only pane: both pane keys bring the focus to it.
  for (int command : {kCmdNextPane, kCmdPrevPane})
    connect(CommandAction(command), &QAction::triggered, view_, [this] { view_->setFocus(Qt::ShortcutFocusReason); });
}

void CMainFrame::CreateStatusBar() {
  QStatusBar* bar = statusBar();
  bar->setObjectName(QStringLiteral("statusBar"));
  message_pane_ = new QLabel(bar);
  message_pane_->setObjectName(QStringLiteral("messagePane"));
  bar->addWidget(message_pane_, 1);
  for (int i = 0; i < 3; ++i) {
    auto* pane = new QLabel(QString::fromLatin1(kIndicatorTexts[i]), bar);
    pane->setObjectName(QStringLiteral("indicator_%1").arg(QString::fromLatin1(kIndicatorTexts[i])));
    pane->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    pane->setAlignment(Qt::AlignCenter);
    // The text's width plus 12 px, so the sunken frame does not crowd the label.
    pane->setMinimumWidth(pane->fontMetrics().horizontalAdvance(pane->text()) + 12);
    bar->addPermanentWidget(pane);
    indicators_[i] = pane;
  }
  // The idle text is set with no model, so it never gets the "the view shows" suffix.
  SetMessageText(QString::fromLatin1(kIdleMessage));
  UpdateIndicators();
  // Lock keys change outside the application too: poll while it runs.
  indicator_timer_ = new QTimer(this);
  connect(indicator_timer_, &QTimer::timeout, this, &CMainFrame::UpdateIndicators);
  indicator_timer_->start(250);
}

void CMainFrame::UpdateIndicators() {
  // A key state the platform does not tell is drawn as off (greyed).
  const std::optional<LockKeyStates> states = QueryLockKeys();
  const bool on[3] = {states && states->caps, states && states->num, states && states->scroll};
  for (int i = 0; i < 3; ++i) indicators_[i]->setEnabled(on[i]);
}

void CMainFrame::SetMessageText(const QString& text, const QString& model) {
  // Text and model are stored apart from the pane, so ShowMessage can rebuild the message after a
  // status tip or a path change.
  message_ = text;
  message_model_ = model;
  ShowMessage();
}

void CMainFrame::OnShownPathChanged(const QString& path) {
  shown_path_ = path;
  ShowMessage();
}

void CMainFrame::ShowMessage() {
  QString text = message_;
  // The suffix is added only when there is a model and a shown path and they differ. With model
  // /run/a and the view on /run/b.htm, the pane reads "<text> — the view shows b.htm".
  if (!message_model_.isEmpty() && !shown_path_.isEmpty() && !SameModel(message_model_, shown_path_))
    text += QStringLiteral(" \u2014 the view shows ") + QFileInfo(shown_path_).fileName();
  message_pane_->setText(text);
}

// This is the pane's current text, which may be a status tip rather than the stored message.
QString CMainFrame::MessageText() const { return message_pane_->text(); }

void CMainFrame::OnUpdateFrameTitle(const QString& document_title) {
  // The title "crash_tube" becomes "crash_tube - " followed by kAppTitle.
  setWindowTitle(document_title + QStringLiteral(" - ") + QString::fromLatin1(kAppTitle));
}

bool CMainFrame::event(QEvent* e) {
  // Menu items without a prompt blank the message pane while pointed at.
  if (e->type() == QEvent::StatusTip) {
    // Only the pane changes and message_ stays as set, so ShowMessage can put it back. Returning
    // true keeps the base class from handling the tip too.
    message_pane_->setText(static_cast<QStatusTipEvent*>(e)->tip());
    return true;
  }
  return QMainWindow::event(e);
}

}  // namespace quarvis::shell
