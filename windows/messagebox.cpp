#include "windows/messagebox.h"

#include "windows/busycursor.h"

#include <QMessageBox>

namespace windows {

void MessageBoxes::message(const QString &text, const QString &caption)
{
    // The program's texts end their lines with "\r\n"; Qt breaks lines at "\n".
    QString shown = text;
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QMessageBox box(QMessageBox::NoIcon, caption, shown, QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    // A caption of a single space keeps window managers from putting the
    // program's name in the title bar of an uncaptioned box.
    if (caption.isEmpty())
        box.setWindowTitle(QStringLiteral(" "));
    whileAsking([&box] { box.exec(); });
}

}
