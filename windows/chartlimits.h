#pragma once

#include "protocol/limits.h"
#include "render/charts.h"

#include <QDialog>
#include <QObject>

#include <optional>

class QCheckBox;
class QDialogButtonBox;
class QDoubleSpinBox;
class QLabel;
namespace chart {
class Tsp_XYLine;
}

namespace windows {

// The limits of a mode as the settings keep them between runs; none until some are set.
std::optional<protocol::Limits> keptLimits(protocol::Mode mode);
void keepLimits(protocol::Mode mode, const std::optional<protocol::Limits> &limits);

// "Pass" in white on green or "Fail" in white on red, whatever the palette; the
// label is hidden without a verdict.
void showVerdict(QLabel *label, const std::optional<protocol::Judgement> &judgement);

// The limits a chart window judges its records against, drawn across its
// trace, and kept in the settings whenever they change.
class ChartLimits : public QObject
{
    Q_OBJECT
public:
    // Starts from the limits kept for `mode`.
    ChartLimits(protocol::Mode mode, const render::LimitLines &lines, const chart::Tsp_XYLine *trace, QObject *parent);

    protocol::Mode mode() const { return m_mode; }
    const std::optional<protocol::Limits> &limits() const { return m_limits; }
    void setLimits(const std::optional<protocol::Limits> &limits);
    // The lines follow the trace's frequencies after it changed.
    void redraw();

signals:
    void limitsChanged();

private:
    protocol::Mode m_mode;
    render::LimitLines m_lines;
    const chart::Tsp_XYLine *m_trace;
    std::optional<protocol::Limits> m_limits;
};

// "Limits": whether records are judged at all, the minimum level and,
// where one is wanted, the maximum, each to a tenth of a dB. OK stays
// disabled while the maximum lies below the minimum. Its components, by object
// name: `judge`, `minimum`, `hasMaximum`, `maximum` and `buttons`.
class LimitsDialog : public QDialog
{
    Q_OBJECT
public:
    LimitsDialog(protocol::Mode mode, const std::optional<protocol::Limits> &limits, QWidget *parent);

    // What the dialog is set to: none when records are not to be judged.
    std::optional<protocol::Limits> limits() const;

private:
    void update();

    QCheckBox *m_judge;
    QDoubleSpinBox *m_minimum;
    QCheckBox *m_hasMaximum;
    QDoubleSpinBox *m_maximum;
    QDialogButtonBox *m_buttons;
    // Says why OK cannot be taken.
    QLabel *m_problem;
};

}
