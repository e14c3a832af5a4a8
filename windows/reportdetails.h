#pragma once

#include "render/archivereport.h"

#include <QDialog>

#include <optional>

class QLineEdit;
class QPlainTextEdit;

namespace windows {

// "Report Details": what heads a report, asked before the report is written.
// It opens with the details given last, kept in the application's settings,
// and keeps what it is closed with by OK for the next report.
class ReportDetailsDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ReportDetailsDialog(QWidget *parent = nullptr);

    render::ReportDetails details() const;

    // Asks; the details given, kept for the next report, or none when cancelled.
    static std::optional<render::ReportDetails> ask(QWidget *parent);

private:
    QLineEdit *m_customer;
    QLineEdit *m_site;
    QLineEdit *m_technician;
    QPlainTextEdit *m_notes;
};

}
