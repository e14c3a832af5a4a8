#pragma once

#include "protocol/readingtext.h"
#include "protocol/views.h"

#include <QDateTime>
#include <QString>

namespace files {

// File names from the record, with characters unsafe in a file name replaced:
// "SAT-05-HOTBIRD", "SAT-05-HOTBIRD_13E", "TV-03" (no extension).
QString baseName(const protocol::SatView &view);
QString baseName(const protocol::TvView &view);

// The folder a whole-memory archive goes into: the mode and the local time to
// the second, "SAT-2026-12-22-165500".
QString archiveFolderName(protocol::Mode mode, const QDateTime &localTime);

enum class PictureFormat { Svg, Png, Pdf, Emf };

// The format an extension names (".svg", ".png", ".pdf", ".emf"; any case); SVG otherwise.
PictureFormat formatOf(const QString &path);

}
