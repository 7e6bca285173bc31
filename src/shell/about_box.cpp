#include "shell/about_box.h"

#include <QLabel>
#include <QPushButton>

#include "shell/app_icon.h"
#include "shell/dialog_font.h"

namespace quarvis::shell {

CAboutDlg::CAboutDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("CAboutDlg"));
  setWindowTitle(QStringLiteral("About Quarvis"));
  setFont(DialogFont("MS Shell Dlg", 8));
  const dialog::DialogBaseUnits units = BaseUnits(font());
  setFixedSize(PixelRect({0, 0, 235, 55}, units).size());

  auto* icon = new QLabel(this);
  const QRect icon_place = PixelRect({11, 17, 20, 20}, units);
  icon->setGeometry(icon_place);
  icon->setPixmap(AppIcon().pixmap(icon_place.size()));

  auto* version = new QLabel(QString::fromLatin1(kAboutVersionLine), this);
  version->setTextFormat(Qt::PlainText);  // shown as it is, no mnemonics
  version->setGeometry(PixelRect({40, 10, 119, 8}, units));
  auto* second = new QLabel(QString::fromLatin1(kAboutSecondLine), this);
  second->setGeometry(PixelRect({40, 25, 119, 8}, units));

  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setObjectName(QStringLiteral("control_1"));
  ok->setGeometry(PixelRect({178, 7, 50, 16}, units));
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

}  // namespace quarvis::shell
