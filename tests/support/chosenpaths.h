#pragma once

#include "windows/filedialogs.h"

#include <QStringList>

// File dialogs that answer with paths a test chose and remember what they were asked.
class ChosenPaths : public windows::FileDialogs
{
public:
    QString saveFileName(QWidget *, const QString &, const QString &suggestedPath, const QString &filters) override
    {
        suggested << suggestedPath;
        this->filters << filters;
        return answers.isEmpty() ? QString() : answers.takeFirst();
    }
    QString openFileName(QWidget *, const QString &, const QString &, const QString &) override
    {
        return answers.isEmpty() ? QString() : answers.takeFirst();
    }
    QString existingFolder(QWidget *, const QString &, const QString &) override
    {
        return answers.isEmpty() ? QString() : answers.takeFirst();
    }

    // Taken one per dialog; an empty list cancels.
    QStringList answers;
    QStringList suggested;
    QStringList filters;
};
