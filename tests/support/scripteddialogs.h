#pragma once

#include "windows/filedialogs.h"

#include <QStringList>

// File dialogs that answer as the test scripts them and keep every question.
class ScriptedDialogs : public windows::FileDialogs
{
public:
    QString saveFileName(QWidget *, const QString &caption, const QString &suggestedPath,
                         const QString &filters) override
    {
        asked << caption + " | " + suggestedPath + " | " + filters;
        suggested << suggestedPath;
        return answer(savePath);
    }
    QString openFileName(QWidget *, const QString &caption, const QString &folder, const QString &filters) override
    {
        asked << caption + " | " + folder + " | " + filters;
        return answer(openPath);
    }
    QString existingFolder(QWidget *, const QString &caption, const QString &start) override
    {
        asked << caption + " | " + start;
        return answer(folder);
    }

    // Each dialog takes the next of these; once they are used up, it gives
    // the answer its kind stands on below. An empty answer cancels.
    QStringList answers;
    QString savePath;
    QString openPath;
    QString folder;
    // Every question, "<caption> | <start>" and for a file "| <filters>" after it.
    QStringList asked;
    // Where each save dialog started: the file name it suggested.
    QStringList suggested;

private:
    QString answer(const QString &standing) { return answers.isEmpty() ? standing : answers.takeFirst(); }
};
