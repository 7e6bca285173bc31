#pragma once
// CQuarvisDoc: the application's one document. It holds no data: opening
// reads nothing and saving writes nothing; it gives the window its title,
// which is also the name of the model the view shows.

#include <QObject>
#include <QString>

namespace quarvis::shell {

class CQuarvisDoc : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;

  const QString& GetTitle() const { return title_; }
  const QString& GetPathName() const { return path_; }

  bool OnNewDocument();
  // The title alone (the path stays): the name of the model the view shows.
  void SetTitle(const QString& title);
  // false when the file cannot be read.
  bool OnOpenDocument(const QString& path);
  // Creates or empties the file; false when it cannot be written.
  bool OnSaveDocument(const QString& path);

 signals:
  void titleChanged(const QString& title);

 private:
  void SetPathName(const QString& path);

  QString title_;
  QString path_;
};

}  // namespace quarvis::shell
