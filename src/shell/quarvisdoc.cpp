/*
 * Keeps the document's path and title and reports every title change through titleChanged. Opening
 * and saving only check that the file can be opened. On success they take the absolute path and
 * the file name from it.
 */
#include "shell/quarvisdoc.h"

#include <QFile>
#include <QFileInfo>

#include "shell/commands.h"

namespace quarvis::shell {

bool CQuarvisDoc::OnNewDocument() {
  path_.clear();
  title_ = QString::fromLatin1(kUntitled);
  emit titleChanged(title_);
  return true;
}

void CQuarvisDoc::SetTitle(const QString& title) {
  title_ = title;
  emit titleChanged(title_);
}

bool CQuarvisDoc::OnOpenDocument(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  SetPathName(path);
  return true;
}

bool CQuarvisDoc::OnSaveDocument(const QString& path) {
  QFile file(path);
  // Truncate empties a file that already exists.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  SetPathName(path);
  return true;
}

void CQuarvisDoc::SetPathName(const QString& path) {
  const QFileInfo info(path);
  path_ = info.absoluteFilePath();
  title_ = info.fileName();
  emit titleChanged(title_);
}

}  // namespace quarvis::shell
