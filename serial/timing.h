#pragma once

#include "protocol/mode.h"

namespace serial {

// Timing of one command exchange in a mode. Nothing here is configurable: the
// instrument needs exactly these values in each mode.
struct TimingProfile
{
    protocol::Mode mode;
    int drainTickMs;
    int echoTickMs;
    int echoStallLimit;
    int responseTickMs;
    int responseStallLimit;
    const char *failureMessage;
};

inline constexpr TimingProfile SatTiming{protocol::Mode::Sat, 50, 50, 5, 50, 20, "ERROR Reading SAT-mode."};
inline constexpr TimingProfile TvTiming{protocol::Mode::Tv, 1000, 100, 5, 50, 20, "ERROR Reading TV-mode"};

inline constexpr int ExchangeAttempts = 5;

// A line that never falls silent would keep the drain going for ever with the
// windows disabled; after this much continuous input the attempt counts as
// failed.
inline constexpr int DrainLimitMs = 10000;

// While the meter may still owe an answer, the line must have been quiet this
// long before a command goes out, so that an answer that starts up to the
// response wait's 1.1 s plus this much after its command is dropped.
inline constexpr int LateAnswerQuietMs = 3000;

// On a doubtful line a response counts as whole only once nothing more has
// come for this long after it, so that an answer right behind it is seen.
inline constexpr int ResponseTailQuietMs = 250;

// An answer owed for longer than this is given up: later still, it cannot be
// told from the answer to a later command, and the doubt it keeps up would
// slow every read.
inline constexpr int AnswerForgetMs = 30000;

// The wait for the echo and for the response: succeed once the count reaches
// the target, give up after more than stallLimit ticks in a row that brought
// nothing new. Both waits start from a count of 0.
class WaitRule
{
public:
    WaitRule(int target, int stallLimit)
        : m_target(target)
        , m_stallLimit(stallLimit)
    {}

    bool reached(int count) const { return count >= m_target; }

    // Called after each tick with the count then; false means the wait gives up.
    bool afterTick(int count)
    {
        if (count != m_lastCount) {
            m_lastCount = count;
            m_ticks = 0;
        }
        const bool gaveUp = m_ticks > m_stallLimit;
        ++m_ticks;
        return !gaveUp;
    }

private:
    int m_target;
    int m_stallLimit;
    int m_ticks = 0;
    int m_lastCount = 0;
};

// Every wait of the program. The values are the instrument's; the program
// always runs with a default-constructed Timings, tests pass shorter ones.
struct Timings
{
    TimingProfile sat = SatTiming;
    TimingProfile tv = TvTiming;
    int probeMs = 300;
    int probeRetryMs = 100;
    int satSwitchMs = 15000;
    // The TV switch waits this long twice.
    int tvSwitchMs = 5000;
    int settleMs = 300;
    int closeMs = 300;
    int drainLimitMs = DrainLimitMs;
    int lateAnswerQuietMs = LateAnswerQuietMs;
    int responseTailQuietMs = ResponseTailQuietMs;
    int answerForgetMs = AnswerForgetMs;
};

}
