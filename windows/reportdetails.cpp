/*
 * Asks for the details that head a report and carries them from one report to the next through the
 * application's settings. The constructor fills the fields from the stored values, and the static
 * call runs the dialog, reads the fields and writes them back only after OK. Both sides use the
 * same keys, so a value reappears only while they agree.
 */
#include "windows/reportdetails.h"

#include "windows/busycursor.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSettings>

namespace windows {

namespace {

// Changing a key makes the text stored under the old one no longer appear in the dialog.
constexpr char customerKey[] = "report/customer";
constexpr char siteKey[] = "report/site";
constexpr char technicianKey[] = "report/technician";
constexpr char notesKey[] = "report/notes";

QLineEdit *lineEdit(const QString &name, const QString &text)
{
    auto *edit = new QLineEdit(text);
    edit->setObjectName(name);
    return edit;
}

}

ReportDetailsDialog::ReportDetailsDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("ReportDetails"));
    setWindowTitle(QStringLiteral("Report Details"));
    // A key not stored yet gives an empty string, so the first dialog opens with blank fields.
    const QSettings settings;
    m_customer = lineEdit(QStringLiteral("customer"), settings.value(customerKey).toString());
    m_site = lineEdit(QStringLiteral("site"), settings.value(siteKey).toString());
    m_technician = lineEdit(QStringLiteral("technician"), settings.value(technicianKey).toString());
    m_notes = new QPlainTextEdit(settings.value(notesKey).toString());
    m_notes->setObjectName(QStringLiteral("notes"));
    // Tab goes on to the buttons, as in the fields above.
    m_notes->setTabChangesFocus(true);
    // Room for about 50 characters of average width in the field's own font.
    m_notes->setMinimumWidth(QFontMetrics(m_notes->font()).averageCharWidth() * 50);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // The fields were made without a parent; this layout, installed on the dialog, hands them to
    // it, and they are deleted with it.
    auto *form = new QFormLayout(this);
    form->addRow(QStringLiteral("&Customer:"), m_customer);
    form->addRow(QStringLiteral("&Site:"), m_site);
    form->addRow(QStringLiteral("&Technician:"), m_technician);
    form->addRow(QStringLiteral("&Notes:"), m_notes);
    form->addRow(buttons);
}

render::ReportDetails ReportDetailsDialog::details() const
{
    // Filled by position, so the order here must match the members of the struct.
    return {m_customer->text(), m_site->text(), m_technician->text(), m_notes->toPlainText()};
}

std::optional<render::ReportDetails> ReportDetailsDialog::ask(QWidget *parent)
{
    ReportDetailsDialog dialog(parent);
    if (whileAsking([&dialog] { return dialog.exec(); }) != QDialog::Accepted)
        return std::nullopt;
    const render::ReportDetails given = dialog.details();
    QSettings settings;
    settings.setValue(customerKey, given.customer);
    settings.setValue(siteKey, given.site);
    settings.setValue(technicianKey, given.technician);
    settings.setValue(notesKey, given.notes);
    return given;
}

}
