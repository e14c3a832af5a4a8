/*
 * Holds the trace shown and the reference separately, and passes both to render::showReference()
 * whenever the picture may change. Signals follow the redraw, so slots see the new state.
 */
#include "windows/chartreference.h"

#include "protocol/readingtext.h"
#include "render/charts.h"

namespace windows {

ChartReference::ChartReference(protocol::Mode mode, chart::Tsp_XYLine *trace, chart::Tsp_XYLine *referenceLine,
                               QObject *parent)
    : QObject(parent)
    , m_mode(mode)
    , m_trace(trace)
    , m_referenceLine(referenceLine)
{}

void ChartReference::setReference(std::optional<protocol::ReferenceTrace> reference)
{
    m_reference = std::move(reference);
    redraw();
    emit referenceChanged();
}

void ChartReference::setShownTrace(std::optional<protocol::ReferenceTrace> shown)
{
    m_shown = std::move(shown);
    // The legend names the new trace.
    if (m_reference)
        redraw();
    emit shownTraceChanged();
}

void ChartReference::takeShownTrace()
{
    // Passed as a copy: m_shown keeps its trace, and the reference stays when another trace is
    // shown later.
    if (m_shown)
        setReference(m_shown);
}

void ChartReference::redraw()
{
    render::showReference(m_trace, m_referenceLine, reference(),
                          m_shown ? protocol::traceName(*m_shown, protocol::TextStyle::Window) : QString());
}

}
