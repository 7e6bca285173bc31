/*
 * Starts the application and handles its commands. InitInstance loads the recent-file list and
 * builds the document, view and main frame. It ties the document's title to the window title and
 * the view's shown path to the document title, then connects each handled command's action by id.
 * File commands go through CQuarvisDoc and add every path opened or saved to the recent list,
 * which is written back to the settings on each addition. The processing dialog is created for
 * each use, with callbacks that navigate the frame's view and set its status message.
 */
#include "shell/quarvis.h"

#include <QAction>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QSettings>

#include "shell/about_box.h"
#include "shell/commands.h"
#include "shell/file_dialogs.h"
#include "shell/mainfrm.h"
#include "shell/process_dialog.h"
#include "shell/quarvisdoc.h"
#include "shell/quarvisview.h"

namespace quarvis::shell {

CQuarvisApp::CQuarvisApp(dialog::StepEntries steps) : steps_(std::move(steps)) {}

// The frame has no parent, so it is deleted here. The view, as its central widget, goes with it.
CQuarvisApp::~CQuarvisApp() { delete frame_; }

bool CQuarvisApp::InitInstance(const QStringList& arguments) {
  // Set before the first QSettings is made, since QSettings finds its storage by these names.
  QCoreApplication::setOrganizationName(QString::fromLatin1(kSettingsOrganisation));
  QCoreApplication::setApplicationName(QString::fromLatin1(kAppTitle));
  {
    QSettings settings;
    recent_.Load(settings);
  }

  document_ = std::make_unique<CQuarvisDoc>();
  auto* view = new CQuarvisView(document_.get());
  frame_ = new CMainFrame(view);
  connect(document_.get(), &CQuarvisDoc::titleChanged, frame_, &CMainFrame::OnUpdateFrameTitle);
  // The window is titled after the model the view shows.
  connect(view, &CQuarvisView::shownPathChanged, document_.get(), [this](const QString& path) {
    // completeBaseName drops the last suffix, so /run/crash_tube.htm titles the document
    // "crash_tube". An empty path leaves the title as it was.
    const QString model = QFileInfo(path).completeBaseName();
    if (!model.isEmpty()) document_->SetTitle(model);
  });

  const std::pair<int, void (CQuarvisApp::*)()> handlers[] = {{kCmdDataProcessingStart, &CQuarvisApp::OnDataProcessingStart},
                                                              {kCmdAppAbout, &CQuarvisApp::OnAppAbout},
                                                              {kCmdFileNew, &CQuarvisApp::OnFileNew},
                                                              {kCmdFileOpen, &CQuarvisApp::OnFileOpen},
                                                              {kCmdFileSave, &CQuarvisApp::OnFileSave}};
  // Each handler is connected to the action that CMainFrame created for its command id.
  for (const auto& [command, handler] : handlers)
    connect(frame_->CommandAction(command), &QAction::triggered, this, handler);

  // With no document named, a new empty one; more than one is an error.
  if (arguments.size() > 1) return false;
  // With one argument, a file that cannot be opened also returns false, and the frame is never
  // shown.
  if (arguments.isEmpty()) {
    document_->OnNewDocument();
  } else if (!OpenDocument(arguments.constFirst())) {
    return false;
  }
  frame_->show();
  return true;
}

void CQuarvisApp::OnDataProcessingStart() {
  // Lives on the stack for one modal run. steps_ is copied into it, so every dialog starts from
  // the same entries.
  CProcessDialog dialog(
      frame_, [this](const QString& path) { frame_->GetActiveView()->Navigate(path); }, steps_,
      [this](const QString& text, const QString& model) { frame_->SetMessageText(text, model); });
  dialog.Process().DoModal();
}

void CQuarvisApp::OnAppAbout() {
  CAboutDlg about(frame_);
  about.exec();
}

void CQuarvisApp::OnFileNew() {
  document_->OnNewDocument();
  // The view is cleared after the document is reset. Its empty shown path is ignored by the title
  // handler, so the title stays kUntitled.
  frame_->GetActiveView()->Clear();
}

void CQuarvisApp::OnFileOpen() {
  // The document type names no file filter of its own.
  if (auto chosen = RunOpenFileDialog(frame_, {{"All Files", {"*.*"}}})) {
    // Failure is reported, and the document keeps its earlier path and title.
    if (!OpenDocument(QString::fromStdString(chosen->path)))
      QMessageBox::warning(frame_, QString::fromLatin1(kAppTitle),
                           QStringLiteral("Cannot open %1.").arg(QString::fromStdString(chosen->path)));
  }
}

void CQuarvisApp::OnFileSave() {
  QString path = document_->GetPathName();
  if (path.isEmpty()) {
    QFileDialog dialog(frame_, QStringLiteral("Save As"));
    // The non-native dialog is used here, so the dialog looks and behaves the same on every
    // platform.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // Offers the current title as the file name, which is "Untitled" or the shown model's name.
    dialog.selectFile(document_->GetTitle());
    // Cancelling, or accepting with nothing chosen, leaves the document as it was and reports
    // nothing.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    path = dialog.selectedFiles().constFirst();
  }
  if (document_->OnSaveDocument(path))
    AddToRecentFiles(document_->GetPathName());
  else
    QMessageBox::warning(frame_, QString::fromLatin1(kAppTitle), QStringLiteral("Cannot save %1.").arg(path));
}

bool CQuarvisApp::OpenDocument(const QString& path) {
  if (!document_->OnOpenDocument(path)) return false;
  AddToRecentFiles(document_->GetPathName());
  return true;
}

void CQuarvisApp::AddToRecentFiles(const QString& path) {
  recent_.Add(path);
  QSettings settings;
  // Written at every addition, so the stored list matches recent_ after each open or save.
  recent_.Save(settings);
}

}  // namespace quarvis::shell
