#pragma once

#include "protocol/mode.h"

#include <QString>

#include <optional>

namespace protocol {

struct MarkerReading;
struct TvView;

// The levels a record of a mode is judged against, in dBµV: the lowest it may
// show, and the highest where one is given.
struct Limits
{
    double minimum = 0;
    std::optional<double> maximum;

    bool operator==(const Limits &) const = default;
};

enum class Verdict { Pass, Fail };

// A level passes from the minimum up to the maximum, both included, compared
// to the tenth of a dB that every readout shows: a level shown as "45.0 dBuV"
// passes a minimum of 45.0.
Verdict verdict(double level, const Limits &limits);
// "Pass" or "Fail".
QString verdictText(Verdict verdict);

// A record judged against the limits of its mode: where it was read ("marker"
// in SAT, "peak" in TV) and its verdict; without a level there (a SAT marker on
// no point) there is no verdict.
struct Judgement
{
    Limits limits;
    QString readAt;
    std::optional<Verdict> verdict;
};

// SAT records are judged at their marker's reading, TV records at their peak.
Judgement judge(const MarkerReading &marker, const Limits &limits);
Judgement judge(const TvView &view, const Limits &limits);
// "Pass", "Fail", or "none" without a level where it was read.
QString verdictText(const Judgement &judgement);
// The limits as a document writes them: "minimum 45.0 dBµV, maximum 70.0 dBµV",
// or "minimum 45.0 dBµV" alone.
QString limitsText(const Limits &limits);

// Either, or none without limits.
template<typename Reading>
std::optional<Judgement> judgeIf(const Reading &reading, const std::optional<Limits> &limits)
{
    return limits ? std::optional(judge(reading, *limits)) : std::nullopt;
}

// The point of a TV record's highest level, the first of equal highs.
int peakPoint(const TvView &view);

}
