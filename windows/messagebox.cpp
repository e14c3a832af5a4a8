#include "windows/messagebox.h"

#include "windows/busycursor.h"

#include <QMessageBox>

namespace windows {

namespace {

void show(const QString &text, const QString &caption, const QString &details)
{
    // The program's texts end their lines with "\r\n"; Qt breaks lines at "\n".
    const auto qtLines = [](QString shown) { return shown.replace(QLatin1String("\r\n"), QLatin1String("\n")); };
    QMessageBox box(QMessageBox::NoIcon, caption, qtLines(text), QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    if (!details.isEmpty())
        box.setDetailedText(qtLines(details));
    // A caption of a single space keeps window managers from putting the
    // program's name in the title bar of an uncaptioned box.
    if (caption.isEmpty())
        box.setWindowTitle(QStringLiteral(" "));
    whileAsking([&box] { box.exec(); });
}

}

void MessageBoxes::message(const QString &text, const QString &caption)
{
    show(text, caption, QString());
}

void MessageBoxes::detailedMessage(const QString &text, const QString &details)
{
    show(text, QString(), details);
}

}
