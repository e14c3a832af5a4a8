/*
 * Keeps the level limits per mode in the settings, has them drawn across a chart's trace, and lets
 * the user edit them. ChartLimits loads the kept limits once, when it is made; from then on its
 * own copy counts, and setLimits() writes changes back through keepLimits(). LimitsDialog touches
 * neither settings nor chart: it works on its input fields, and limits() turns them into a value
 * for the caller to hand on.
 */
#include "windows/chartlimits.h"

#include "protocol/readingtext.h"
#include "windows/named.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>

namespace windows {

namespace {

// Reading and writing both build their keys here, one group per mode, so the modes' limits stay
// apart.
QString key(protocol::Mode mode, const char *name)
{
    return QStringLiteral("limits/") + protocol::modeWord(mode) + u'/' + QLatin1String(name);
}

// The levels a limit may have.
constexpr double LowestLevel = -99.9;
constexpr double HighestLevel = 199.9;

// The box rounds to one decimal and clamps to the range whatever it is given: a kept 45.26 shows
// as 45.3.
QDoubleSpinBox *levelBox(const char *name, QWidget *parent)
{
    auto *box = named(new QDoubleSpinBox(parent), name);
    box->setDecimals(1);
    box->setRange(LowestLevel, HighestLevel);
    box->setSingleStep(0.5);
    box->setSuffix(QStringLiteral(" dB\u00b5V"));
    return box;
}

}

std::optional<protocol::Limits> keptLimits(protocol::Mode mode)
{
    // Only what the dialog can give, whatever an edited file holds: a level in
    // its range ("nan" reads as a number too), a maximum not below the minimum.
    const QSettings settings;
    const auto level = [&](const char *name) -> std::optional<double> {
        bool valid = false;
        const double value = settings.value(key(mode, name)).toDouble(&valid);
        // Comparisons with NaN are false, so the range check drops it too.
        return valid && value >= LowestLevel && value <= HighestLevel ? std::optional(value) : std::nullopt;
    };
    const std::optional<double> minimum = level("minimum");
    if (!minimum)
        return std::nullopt;
    const std::optional<double> maximum = level("maximum");
    // Two optionals are compared here, and an empty one is less than one with a value, so a
    // missing maximum fails the test as well. Kept values 45 and 40 give a minimum of 45 with no
    // maximum.
    return protocol::Limits{*minimum, maximum >= minimum ? maximum : std::nullopt};
}

void keepLimits(protocol::Mode mode, const std::optional<protocol::Limits> &limits)
{
    QSettings settings;
    // Both keys go first: otherwise a maximum kept earlier would come back after limits without
    // one were set.
    settings.remove(key(mode, "minimum"));
    settings.remove(key(mode, "maximum"));
    if (!limits)
        return;
    settings.setValue(key(mode, "minimum"), limits->minimum);
    if (limits->maximum)
        settings.setValue(key(mode, "maximum"), *limits->maximum);
}

void showVerdict(QLabel *label, const std::optional<protocol::Judgement> &judgement)
{
    if (!judgement || !judgement->verdict) {
        label->hide();
        return;
    }
    const bool pass = judgement->verdict == protocol::Verdict::Pass;
    QPalette colours = label->palette();
    colours.setColor(QPalette::Window, pass ? QColor(0x00, 0x80, 0x00) : QColor(0xc0, 0x00, 0x00));
    colours.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(colours);
    // A label leaves its background unpainted by default; without this the white text would lack
    // its coloured ground.
    label->setAutoFillBackground(true);
    label->setText(protocol::verdictText(*judgement->verdict));
    label->show();
}

// `trace` is borrowed, not owned, and must outlive this object, as each redraw() reads it.
ChartLimits::ChartLimits(protocol::Mode mode, const render::LimitLines &lines, const chart::Tsp_XYLine *trace,
                         QObject *parent)
    : QObject(parent)
    , m_mode(mode)
    , m_lines(lines)
    , m_trace(trace)
    , m_limits(keptLimits(mode))
{
    redraw();
}

void ChartLimits::setLimits(const std::optional<protocol::Limits> &limits)
{
    m_limits = limits;
    keepLimits(m_mode, limits);
    redraw();
    // Comes last, so that slots find the new limits stored, kept and drawn. It is emitted even
    // when the limits are the same as before.
    emit limitsChanged();
}

void ChartLimits::redraw()
{
    render::showLimits(m_lines, *m_trace, m_mode, m_limits ? &*m_limits : nullptr);
}

LimitsDialog::LimitsDialog(protocol::Mode mode, const std::optional<protocol::Limits> &limits, QWidget *parent)
    : QDialog(parent)
    , m_judge(named(new QCheckBox(QStringLiteral("Judge each record against these limits"), this), "judge"))
    , m_minimum(levelBox("minimum", this))
    , m_hasMaximum(named(new QCheckBox(QStringLiteral("Maximum level:"), this), "hasMaximum"))
    , m_maximum(levelBox("maximum", this))
    , m_buttons(named(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this), "buttons"))
    , m_problem(named(new QLabel(QStringLiteral("The maximum is below the minimum."), this), "problem"))
{
    setWindowTitle(QStringLiteral("Limits - ") + protocol::modeWord(mode));
    const bool sat = mode == protocol::Mode::Sat;
    auto *where = new QLabel(sat ? QStringLiteral("A SAT record is judged at its marker.")
                                 : QStringLiteral("A TV record is judged at its peak."),
                             this);
    m_judge->setChecked(limits.has_value());
    m_minimum->setValue(limits ? limits->minimum : 0);
    m_hasMaximum->setChecked(limits && limits->maximum);
    // Without a maximum the box starts at the minimum, so that ticking "Maximum level:" gives a
    // pair OK accepts, such as 45.0 and 45.0.
    m_maximum->setValue(limits && limits->maximum ? *limits->maximum : m_minimum->value());

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("&Minimum level:"), m_minimum);
    form->addRow(m_hasMaximum, m_maximum);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_judge);
    layout->addLayout(form);
    layout->addWidget(where);
    layout->addWidget(m_problem);
    layout->addWidget(m_buttons);

    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Connected only after the fields are filled, so the single call below sets the first state.
    connect(m_judge, &QCheckBox::toggled, this, &LimitsDialog::update);
    connect(m_hasMaximum, &QCheckBox::toggled, this, &LimitsDialog::update);
    connect(m_minimum, &QDoubleSpinBox::valueChanged, this, &LimitsDialog::update);
    connect(m_maximum, &QDoubleSpinBox::valueChanged, this, &LimitsDialog::update);
    update();
}

std::optional<protocol::Limits> LimitsDialog::limits() const
{
    if (!m_judge->isChecked())
        return std::nullopt;
    protocol::Limits limits{m_minimum->value(), std::nullopt};
    if (m_hasMaximum->isChecked())
        limits.maximum = m_maximum->value();
    return limits;
}

// Hides QWidget::update() and its overloads, which keeps &LimitsDialog::update unambiguous in the
// connections.
void LimitsDialog::update()
{
    const bool judge = m_judge->isChecked();
    m_minimum->setEnabled(judge);
    m_hasMaximum->setEnabled(judge);
    m_maximum->setEnabled(judge && m_hasMaximum->isChecked());
    // limits() leaves out whatever is not ticked, so a maximum of 40.0 against a minimum of 50.0
    // blocks OK only while both check boxes are ticked. Equal levels are accepted.
    const std::optional<protocol::Limits> set = limits();
    const bool takeable = !set || !set->maximum || *set->maximum >= set->minimum;
    m_buttons->button(QDialogButtonBox::Ok)->setEnabled(takeable);
    m_problem->setVisible(!takeable);
}

}
