/*
 * Builds a setting row whose right end is a fixed box with a spinner and a switch, and presents
 * the whole to assistive technology as one check box. The constructor puts both into a
 * MineSettingRow, which is the sole child of the layout. A row tap passes the opposite of the
 * stored value to onChanged and leaves the stored value as it is; the owner confirms the change
 * through setValue(), which updates the option, the switch and the accessibility state in that
 * order.
 */
#include "components/mine/mine_setting_switch_row.h"

#include "components/common/nuvo_spinner.h"
#include "components/mine/mine_compact_switch.h"
#include "components/mine/mine_setting_row.h"
#include "components/mine/mine_style.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHBoxLayout>

namespace {

// Reports the row as one toggle: checked follows the switch, enabled follows whether it may change.
class SwitchRowAccessible final : public QAccessibleWidget {
public:
    explicit SwitchRowAccessible(QWidget *widget)
        : QAccessibleWidget(widget, QAccessible::CheckBox)
    {
    }

    [[nodiscard]] QAccessible::State state() const override
    {
        // Starts from the base state so that what Qt derives from the widget, such as focus, is
        // kept; the three fields below are then overwritten.
        QAccessible::State s = QAccessibleWidget::state();
        // The cast holds because switchRowFactory creates this interface for that class name
        // alone.
        const auto *row = static_cast<const MineSettingSwitchRow *>(widget());
        s.checkable = true;
        s.checked = row->value();
        s.disabled = !row->isToggleEnabled();
        return s;
    }

    // No children are reported, so the inner row, its labels and the switch are not announced a
    // second time beside this node.
    [[nodiscard]] int childCount() const override { return 0; }
    [[nodiscard]] QAccessibleInterface *child(int) const override { return nullptr; }
};

// Qt offers objects of other classes here too; null means this factory has no interface for them,
// and the lookup goes on elsewhere.
QAccessibleInterface *switchRowFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String("MineSettingSwitchRow") && object && object->isWidgetType())
        return new SwitchRowAccessible(static_cast<QWidget *>(object));
    return nullptr;
}

} // namespace

MineSettingSwitchRow::MineSettingSwitchRow(MineSettingSwitchRowOptions options, QWidget *parent)
    : QWidget(parent)
    , m_options(std::move(options))
{
    // A function-local static runs its initialiser once, so the factory is installed with the
    // first row and not again for later ones.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(switchRowFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);

    const MineStyle &style = MineStyle::standard();
    if (!m_options.key.isEmpty())
        setObjectName(m_options.key);
    setAccessibleName(m_options.title);

    // Created without a parent: MineSettingRow takes ownership when it receives the box as its
    // trailing view below.
    auto *trailing = new QWidget;
    // The box keeps its size whether or not the spinner shows, so toggling busy does not shift the
    // row's text.
    trailing->setFixedSize(style.settings.switchRowTrailingBox);
    auto *box = new QHBoxLayout(trailing);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    m_spinner = new NuvoSpinner(style.settings.spinnerSize, style.settings.spinnerStroke, style.muted, trailing);
    m_spinner->setObjectName(QStringLiteral("mine-switch-row-spinner"));
    m_spinner->setVisible(m_options.busy);
    box->addWidget(m_spinner, 0, Qt::AlignLeft | Qt::AlignVCenter);
    box->addStretch(1);
    m_switch = new MineCompactSwitch(m_options.value, m_options.onChanged, true, trailing);
    m_switch->setObjectName(QStringLiteral("mine-switch-row-switch"));
    // Keeps keyboard focus from stopping on the switch inside the row.
    m_switch->setFocusPolicy(Qt::NoFocus);
    box->addWidget(m_switch, 0, Qt::AlignRight | Qt::AlignVCenter);

    MineSettingRowOptions rowOptions;
    rowOptions.title = m_options.title;
    rowOptions.subtitle = m_options.subtitle;
    rowOptions.trailing = trailing;
    rowOptions.compact = true;
    rowOptions.showChevron = false;
    rowOptions.destructive = false;
    // Stays false even when this row is busy, because a busy MineSettingRow ignores taps; the
    // spinner in the trailing box shows the state instead.
    rowOptions.busy = false;
    rowOptions.minHeight = style.settings.compactMinHeight;
    rowOptions.horizontalInset = m_options.horizontalInset;
    rowOptions.enabled = bool(m_options.onChanged);
    if (m_options.onChanged) {
        // Reads the value at tap time, so a setValue() between taps is honoured.
        rowOptions.onTap = [this] {
            // The callback is copied and its argument computed before the call, so it stays valid
            // even if the handler deletes this row.
            const auto onChanged = m_options.onChanged;
            onChanged(!m_options.value);
        };
    }
    m_row = new MineSettingRow(std::move(rowOptions), this);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_row);
}

void MineSettingSwitchRow::setValue(bool value)
{
    if (m_options.value == value)
        return;
    // Stored before the event is sent, so a client that answers it by reading state() gets the new
    // value.
    m_options.value = value;
    m_switch->setValue(value);
    QAccessible::State changed;
    // Marks which state bit changed, not its new value, so it is true for switching off as well.
    changed.checked = true;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
}

void MineSettingSwitchRow::setBusy(bool busy)
{
    m_options.busy = busy;
    // A hidden spinner leaves the layout; the stretch after it still holds the switch at the right
    // edge.
    m_spinner->setVisible(busy);
}

bool MineSettingSwitchRow::showsSpinner() const
{
    // Uses isHidden() because isVisible() would also be false while a parent is not yet shown.
    return !m_spinner->isHidden();
}
