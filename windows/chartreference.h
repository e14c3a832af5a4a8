#pragma once

#include "files/names.h"
#include "files/reference.h"

#include <QObject>

#include <optional>

namespace chart {
class Tsp_XYLine;
}

namespace windows {

// The reference trace a chart window shows under its own trace, with the legend
// naming both, and the trace now shown, which "Set As Reference" takes.
class ChartReference : public QObject
{
    Q_OBJECT
public:
    // References of `mode` go into `referenceLine`, under `trace`.
    ChartReference(protocol::Mode mode, chart::Tsp_XYLine *trace, chart::Tsp_XYLine *referenceLine, QObject *parent);

    protocol::Mode mode() const { return m_mode; }
    // The reference shown, or null.
    const protocol::ReferenceTrace *reference() const { return m_reference ? &*m_reference : nullptr; }
    // Shows a reference, or none.
    void setReference(std::optional<protocol::ReferenceTrace> reference);

    // The trace the window shows; none after it was emptied.
    bool hasShownTrace() const { return m_shown.has_value(); }
    const protocol::ReferenceTrace *shownTrace() const { return m_shown ? &*m_shown : nullptr; }
    void setShownTrace(std::optional<protocol::ReferenceTrace> shown);
    // The trace shown becomes the reference; without one nothing changes.
    void takeShownTrace();

signals:
    // A reference was set, loaded or cleared.
    void referenceChanged();
    // A trace was shown or emptied.
    void shownTraceChanged();

private:
    void redraw();

    protocol::Mode m_mode;
    chart::Tsp_XYLine *m_trace;
    chart::Tsp_XYLine *m_referenceLine;
    std::optional<protocol::ReferenceTrace> m_shown;
    std::optional<protocol::ReferenceTrace> m_reference;
};

}
