#pragma once
// Local folders and files of the viewers, as the desktop application finds
// and addresses them.

#include <QFileInfo>
#include <QString>
#include <QUrl>
#include <QtGlobal>

namespace quarvis::shell {

// The folder an environment variable names when set and not empty, else the
// one built in.
inline QString FolderFrom(const char* variable, const char* built_in) {
  const QString configured = qEnvironmentVariable(variable);
  return configured.isEmpty() ? QString::fromUtf8(built_in) : configured;
}

// A local path as a file:// address, percent-encoded.
inline QString FileUrl(const QString& path) {
  return QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded);
}

}  // namespace quarvis::shell
