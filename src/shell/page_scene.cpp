#include "shell/page_scene.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace quarvis::shell {

namespace {

// Step 1's pages are a few hundred bytes; a larger file is no such page.
constexpr qint64 kLargestPage = 1 << 16;

std::optional<QString> ReadPage(const QString& page_path) {
  QFile page(page_path);
  if (!page.open(QIODevice::ReadOnly) || page.size() > kLargestPage) return std::nullopt;
  return QString::fromUtf8(page.readAll());
}

// The embed's scene name without ".wrl" (captured group 1).
QRegularExpressionMatch EmbeddedScene(const QString& text) {
  static const QRegularExpression embed(QStringLiteral("<embed\\s+src=\"([^\"]+)\\.wrl\""),
                                        QRegularExpression::CaseInsensitiveOption);
  return embed.match(text);
}

}  // namespace

QString SceneOfPage(const QString& page_path) {
  const std::optional<QString> text = ReadPage(page_path);
  if (!text) return {};
  const QRegularExpressionMatch m = EmbeddedScene(*text);
  if (!m.hasMatch()) return {};
  const QDir folder = QFileInfo(page_path).absoluteDir();
  QString newest;
  QDateTime newest_time;
  for (const char* ext : {".wrl", ".x3d", ".glb"}) {
    const QFileInfo scene(folder.filePath(m.captured(1) + QLatin1String(ext)));
    if (!scene.isFile()) continue;
    const QDateTime written = scene.lastModified();
    if (newest.isEmpty() || written > newest_time) {
      newest = scene.absoluteFilePath();
      newest_time = written;
    }
  }
  return newest;
}

std::optional<QString> PageNamingScene(const QString& page_path, const QString& suffix) {
  std::optional<QString> text = ReadPage(page_path);
  if (!text) return std::nullopt;
  const QRegularExpressionMatch m = EmbeddedScene(*text);
  if (!m.hasMatch()) return std::nullopt;
  // Only the extension of the embed's address changes ("wrl" before the
  // closing quote); the rest stays as written.
  text->replace(m.capturedEnd(0) - 4, 3, suffix);
  return text;
}

}  // namespace quarvis::shell
