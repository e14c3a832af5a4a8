// Renders the program's SVG icon at build time, so the scalable picture stays
// the only one kept in the tree: into one PNG of the hicolor icon theme, or
// into the Windows icon file of the program and its documents, one PNG image
// for each of the sides given.
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QSvgRenderer>
#include <QtEndian>

#include <cstdio>

namespace {

QByteArray png(QSvgRenderer &svg, int side)
{
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    svg.render(&painter);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

template<class T>
void put(QByteArray &out, T value)
{
    char bytes[sizeof(T)];
    qToLittleEndian(value, bytes);
    out.append(bytes, sizeof(T));
}

// An ICO file: its directory, then each image as a PNG (which Windows reads
// in icons since Vista), largest last.
QByteArray icoFile(QSvgRenderer &svg, const QList<int> &sides)
{
    QByteArray directory;
    QByteArray images;
    put<quint16>(directory, 0);
    put<quint16>(directory, 1);
    put<quint16>(directory, quint16(sides.size()));
    const quint32 first = 6 + 16 * quint32(sides.size());
    for (int side : sides) {
        const QByteArray image = png(svg, side);
        // A side of 256 is written as 0.
        directory.append(char(side & 0xff)).append(char(side & 0xff)).append(char(0)).append(char(0));
        put<quint16>(directory, 1);
        put<quint16>(directory, 32);
        put<quint32>(directory, quint32(image.size()));
        put<quint32>(directory, first + quint32(images.size()));
        images += image;
    }
    return directory + images;
}

}

int main(int argc, char *argv[])
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s <icon.svg> <output.png> <side> | <icon.svg> <output.ico> <side,side,...>\n",
                     argv[0]);
        return 2;
    }
    QSvgRenderer svg(QString::fromLocal8Bit(argv[1]));
    QList<int> sides;
    bool sidesOk = true;
    for (const QByteArray &side : QByteArray(argv[3]).split(',')) {
        sides.append(side.toInt(&sidesOk));
        sidesOk = sidesOk && sides.back() > 0 && sides.back() <= 256;
        if (!sidesOk)
            break;
    }
    const QString out = QString::fromLocal8Bit(argv[2]);
    const bool ico = out.endsWith(QLatin1String(".ico"));
    if (!svg.isValid() || !sidesOk || (!ico && sides.size() != 1)) {
        std::fprintf(stderr, "%s: cannot render %s at %s pixels\n", argv[0], argv[1], argv[3]);
        return 1;
    }
    const QByteArray bytes = ico ? icoFile(svg, sides) : png(svg, sides.front());
    QDir().mkpath(QFileInfo(out).absolutePath());
    QFile file(out);
    if (bytes.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush()) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[2]);
        return 1;
    }
    return 0;
}
