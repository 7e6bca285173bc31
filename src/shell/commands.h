#pragma once
// Command ids of the menus and accelerators.

namespace quarvis::shell {

enum Command : int {
  kCmdDataProcessingStart = 32772,
  kCmdShellDisplayOpen = 32773,
  kCmdFileNew = 57600,
  kCmdFileOpen = 57601,
  kCmdFileSave = 57603,
  kCmdFilePrint = 57607,
  kCmdEditCopy = 57634,
  kCmdEditCut = 57635,
  kCmdEditPaste = 57637,
  kCmdEditUndo = 57643,
  kCmdAppAbout = 57664,
  kCmdNextPane = 57680,
  kCmdPrevPane = 57681,
};

inline constexpr const char* kAppTitle = "Quarvis";
inline constexpr const char* kIdleMessage = "Ready";
inline constexpr const char* kUntitled = "Untitled";

}  // namespace quarvis::shell
