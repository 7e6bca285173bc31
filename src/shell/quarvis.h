#pragma once
// CQuarvisApp: start-up and the commands the application handles: the
// processing dialog, the About box and the document commands (new, open,
// save). Settings live under the organisation "Local AppWizard-Generated
// Applications", application "Quarvis", with a recent-file list of four.

#include <QObject>
#include <QStringList>

#include <memory>

#include "dialog/process.h"
#include "shell/recent_files.h"

namespace quarvis::shell {

class CMainFrame;
class CQuarvisDoc;
class CQuarvisView;

inline constexpr const char* kSettingsOrganisation = "Local AppWizard-Generated Applications";
inline constexpr int kRecentFileCount = 4;

class CQuarvisApp : public QObject {
  Q_OBJECT

 public:
  // steps: what the processing dialog runs (the real steps unless a test
  // records them).
  explicit CQuarvisApp(dialog::StepEntries steps = {});
  ~CQuarvisApp() override;

  // Sets up settings, document, frame and view and shows the frame. The
  // arguments after the program's name may name one document to open;
  // false when it cannot be opened.
  bool InitInstance(const QStringList& arguments);

  CMainFrame* MainWindow() const { return frame_; }
  CQuarvisDoc* Document() const { return document_.get(); }
  const RecentFileList& RecentFiles() const { return recent_; }

 public slots:
  void OnDataProcessingStart();
  void OnAppAbout();
  void OnFileNew();
  void OnFileOpen();
  void OnFileSave();

 private:
  bool OpenDocument(const QString& path);
  void AddToRecentFiles(const QString& path);

  dialog::StepEntries steps_;
  std::unique_ptr<CQuarvisDoc> document_;
  CMainFrame* frame_ = nullptr;  // deleted with the application object
  RecentFileList recent_{kRecentFileCount};
};

}  // namespace quarvis::shell
