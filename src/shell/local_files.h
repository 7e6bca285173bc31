#pragma once
// Local folders and files of the viewers, as the desktop application finds
// and addresses them.

#include <QFileInfo>
#include <QString>
#include <QUrl>
#include <QtGlobal>

#include "common/viewer_files.h"

namespace quarvis::shell {

// The folder an environment variable names when set and not empty, else the
// one installed beside the program, else the source tree's built in (see
// common/viewer_files.h).
inline QString FolderFrom(const char* variable, const char* installed, const char* built_in) {
  return QString::fromStdString(ViewerFilesFolder(variable, installed, built_in));
}

// A local path as a file:// address, percent-encoded.
inline QString FileUrl(const QString& path) {
  return QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded);
}

}  // namespace quarvis::shell
