/*
 * Walks an SVG document once with a stream reader and collects its frame, title, description,
 * texts and rectangles as plain values for tests to compare. readSvg() keeps a stack of groups,
 * each entry holding the transform and fill in force, so positions come out in page coordinates. A
 * parse failure does not throw: its message lands in error, beside whatever was read before it.
 */
#pragma once

#include <QByteArray>
#include <QList>
#include <QRectF>
#include <QRegularExpression>
#include <QString>
#include <QTransform>
#include <QXmlStreamReader>

// What an SVG holds, read as a viewer reads it: its frame, title and description,
// and each text and filled rectangle where it stands on the page.
struct SvgContent
{
    struct Text
    {
        QPointF baseline;
        QString text;
        int weight = 400;
    };
    struct Rect
    {
        QRectF rect;
        QString fill;
    };

    QRectF viewBox;
    QString title;
    QString description;
    QList<Text> texts;
    QList<Rect> rects;
    QString error;

    QStringList textsOnly() const
    {
        QStringList all;
        for (const Text &t : texts)
            all << t.text;
        return all;
    }
    // The first text equal to the whole string, or nullptr. The pointer leads into texts, so it
    // must not outlive this object or a change to the list.
    const Text *find(const QString &text) const
    {
        for (const Text &t : texts) {
            if (t.text == text)
                return &t;
        }
        return nullptr;
    }
};

inline SvgContent readSvg(const QByteArray &svg)
{
    SvgContent content;
    QXmlStreamReader xml(svg);
    // The transform and the fill each group passes on to what it holds.
    struct Group
    {
        QTransform transform;
        QString fill;
    };
    // The base entry, with the identity transform and no fill, serves elements outside any group,
    // so last() has something to return throughout.
    QList<Group> groups{{}};
    const auto number
        = [](const QXmlStreamAttributes &a, const char *name) { return a.value(QLatin1String(name)).toDouble(); };
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isEndElement() && xml.name() == QLatin1String("g")) {
            // Each opening g pushed one entry, so this uncovers its parent's.
            groups.removeLast();
            continue;
        }
        if (!xml.isStartElement())
            continue;
        const QXmlStreamAttributes a = xml.attributes();
        const QStringView name = xml.name();
        if (name == QLatin1String("svg")) {
            const QStringList box = a.value(QLatin1String("viewBox")).toString().split(u' ', Qt::SkipEmptyParts);
            if (box.size() == 4)
                content.viewBox = QRectF(box[0].toDouble(), box[1].toDouble(), box[2].toDouble(), box[3].toDouble());
        } else if (name == QLatin1String("title")) {
            content.title = xml.readElementText();
        } else if (name == QLatin1String("desc")) {
            content.description = xml.readElementText();
        } else if (name == QLatin1String("g")) {
            Group group = groups.last();
            const QRegularExpressionMatch m
                = QRegularExpression(QStringLiteral("matrix\\(([^,]+),([^,]+),([^,]+),([^,]+),([^,]+),([^)]+)\\)"))
                      .match(a.value(QLatin1String("transform")).toString());
            if (m.hasMatch()) {
                // The group's own matrix stands on the left, so it applies before the parent's:
                // with a scale of 2 inside a shift of 10, x = 3 becomes 6, then 16. Other
                // transform forms leave the parent's in force.
                group.transform
                    = QTransform(m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(),
                                 m.captured(4).toDouble(), m.captured(5).toDouble(), m.captured(6).toDouble())
                    * group.transform;
            }
            if (a.hasAttribute(QLatin1String("fill")))
                group.fill = a.value(QLatin1String("fill")).toString();
            groups.append(group);
        } else if (name == QLatin1String("rect")) {
            const QRectF r(number(a, "x"), number(a, "y"), number(a, "width"), number(a, "height"));
            const QString fill = a.hasAttribute(QLatin1String("fill")) ? a.value(QLatin1String("fill")).toString()
                                                                       : groups.last().fill;
            content.rects.append({groups.last().transform.mapRect(r), fill});
        } else if (name == QLatin1String("text")) {
            const QPointF at = groups.last().transform.map(QPointF(number(a, "x"), number(a, "y")));
            const int weight = a.value(QLatin1String("font-weight")).toInt();
            // readElementText() moves the reader on to the closing tag; a child element inside the
            // text counts as an error and ends the walk.
            content.texts.append({at, xml.readElementText(), weight});
        }
    }
    if (xml.hasError())
        content.error = xml.errorString();
    return content;
}
