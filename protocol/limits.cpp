/*
 * Judges a level against a mode's limits and words the outcome. Both judge() overloads pick the
 * level to read, the marker's or the peak's, and leave the comparison to verdict(), which works in
 * whole tenths.
 */
#include "protocol/limits.h"

#include "protocol/readingtext.h"
#include "protocol/views.h"

#include <QtMath>

#include <algorithm>

namespace protocol {

namespace {
qint64 tenths(double level)
{
    // Whole tenths compare without binary residue: 44.96 becomes 450 and passes a minimum of 45.0,
    // while 44.94 becomes 449 and fails.
    return qRound64(level * 10);
}
}

Verdict verdict(double level, const Limits &limits)
{
    const qint64 shown = tenths(level);
    const bool aboveMinimum = shown >= tenths(limits.minimum);
    const bool belowMaximum = !limits.maximum || shown <= tenths(*limits.maximum);
    return aboveMinimum && belowMaximum ? Verdict::Pass : Verdict::Fail;
}

QString verdictText(Verdict verdict)
{
    return verdict == Verdict::Pass ? QStringLiteral("Pass") : QStringLiteral("Fail");
}

QString verdictText(const Judgement &judgement)
{
    return judgement.verdict ? verdictText(*judgement.verdict) : QStringLiteral("none");
}

QString limitsText(const Limits &limits)
{
    QString text = QStringLiteral("minimum ") + levelText(limits.minimum, TextStyle::Document);
    if (limits.maximum)
        text += QStringLiteral(", maximum ") + levelText(*limits.maximum, TextStyle::Document);
    return text;
}

Judgement judge(const MarkerReading &marker, const Limits &limits)
{
    Judgement judgement{limits, QStringLiteral("marker"), std::nullopt};
    if (marker.level)
        judgement.verdict = verdict(*marker.level, limits);
    return judgement;
}

Judgement judge(const TvView &view, const Limits &limits)
{
    const double level = view.record.LevelValues[size_t(peakPoint(view))];
    return {limits, QStringLiteral("peak"), verdict(level, limits)};
}

int peakPoint(const TvView &view)
{
    const auto levels = view.record.LevelValues.begin();
    // The search stops at PointCount, since the array is longer and its unused zeros would win
    // over levels that are all negative. max_element keeps the first of equals.
    return int(std::max_element(levels, levels + PointCount) - levels);
}

}
