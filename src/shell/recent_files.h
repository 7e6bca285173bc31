#pragma once
// The recent-file list kept in the application's settings: the newest first,
// at most a fixed number of entries, no path twice.

#include <QSettings>
#include <QStringList>

namespace quarvis::shell {

class RecentFileList {
 public:
  explicit RecentFileList(int size) : size_(size) {}

  void Load(QSettings& settings);
  void Save(QSettings& settings) const;
  void Add(const QString& path);

  const QStringList& Files() const { return files_; }
  int Size() const { return size_; }

 private:
  int size_;
  QStringList files_;
};

inline constexpr const char* kRecentFileSection = "Recent File List";

}  // namespace quarvis::shell
