#include "windows/form1.h"

void TForm1::openSavedRecord()
{
}

void TForm1::openRecordFiles(const QStringList &)
{
}
