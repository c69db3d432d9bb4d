/*
 * Builds the small widgets of the reservation form: picker rows, people steppers, cost rows and
 * the plain text they share. The stepper and the cost row take their texts from
 * companionReserveText and then adjust wrapping, alignment or colour on the label they get back.
 * The stepper keeps no count of its own: it is built for one value, asks for a neighbouring one
 * through valueRequested, and shows another count only when a new stepper is built from new
 * options. The free functions return widgets without a parent, so the caller has to place them in
 * a layout or give them an owner.
 */
#include "components/companion/companion_reserve_views.h"

#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_label.h"
#include "components/companion/companion_benefit_views.h"
#include "components/mine/mine_setting_row.h"
#include "constants/theme/nuvo_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kReserveIcon = 20;
constexpr int kStepperValueWidth = 46;

// Works on a copy of the widget's palette, so its other colour roles stay as they are; WindowText
// is the role a label draws its text with.
void reserveColour(QWidget *widget, const QColor &color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    widget->setPalette(palette);
}

// The owner serves only to read the screen's pixel ratio and does not become the parent; with a
// null owner the picture is made for a ratio of 1.
NuvoLabel *reserveIcon(NuvoIconShape shape, QWidget *owner)
{
    auto *icon = new NuvoLabel;
    icon->setPixmap(NuvoIcons::pixmap(shape, NuvoColorTokens::light().accent, kReserveIcon, owner ? owner->devicePixelRatioF() : 1.0));
    icon->setFixedSize(kReserveIcon, kReserveIcon);
    return icon;
}

QToolButton *stepButton(const QString &text, const QString &tooltip, const QString &key)
{
    auto *button = new QToolButton;
    button->setObjectName(key);
    button->setText(text);
    button->setToolTip(nuvoPlainToolTip(tooltip));
    // The button's own text is just a sign, so assistive tools get the tooltip's wording, which
    // names what is counted.
    button->setAccessibleName(tooltip);
    button->setFixedSize(32, 32);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

MineSettingRow *companionReservePickerRow(NuvoIconShape icon, const QString &label, const QString &value,
    std::function<void()> onTap, bool enabled, const QString &key)
{
    MineSettingRowOptions options;
    options.title = label;
    options.subtitle = value;
    options.leading = reserveIcon(icon, nullptr);
    // Must be read before the next line moves onTap away, as a moved-from std::function has no
    // specified content. The chevron depends on the callback alone, so a disabled row with a
    // callback still asks for one.
    options.showChevron = static_cast<bool>(onTap);
    options.onTap = std::move(onTap);
    options.interactive = enabled;
    options.compact = true;
    options.minHeight = 44;
    options.horizontalInset = 0;
    options.key = key;
    return new MineSettingRow(std::move(options));
}

CompanionPeopleStepper::CompanionPeopleStepper(const Options &options, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(options.key);
    const NuvoColorTokens colors = NuvoColorTokens::light();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(reserveIcon(options.icon, this));
    row->addWidget(companionReserveText(options.label, CompanionStyle::standard().reserveStepperTextSize), 1);
    m_minus = stepButton(QStringLiteral("−"), QStringLiteral("减少") + options.label, options.key + QStringLiteral("-minus"));
    m_plus = stepButton(QStringLiteral("+"), QStringLiteral("增加") + options.label, options.key + QStringLiteral("-plus"));
    // Each button checks only the limit it moves towards. With a minimum of 1 and a maximum of 4,
    // a value of 4 leaves just minus enabled; a value of 6 does too, so the user can step back
    // down into the range.
    m_minus->setEnabled(!options.disabled && options.value > options.minimum);
    m_plus->setEnabled(!options.disabled && options.value < options.maximum);
    // Copied out because the click handlers outlive the constructor, while options is only a
    // reference to the caller's object. Built for 3, the buttons ask for 2 and 4 however often
    // they are clicked.
    const int value = options.value;
    connect(m_minus, &QToolButton::clicked, this, [this, value] { Q_EMIT valueRequested(value - 1); });
    connect(m_plus, &QToolButton::clicked, this, [this, value] { Q_EMIT valueRequested(value + 1); });
    auto *count = companionReserveText(QString::number(options.value) + QStringLiteral("位"),
        CompanionStyle::standard().reserveStepperTextSize, false, options.key + QStringLiteral("-value"));
    count->setAlignment(Qt::AlignCenter);
    count->setFixedWidth(kStepperValueWidth);
    count->setWordWrap(false);
    row->addWidget(m_minus);
    row->addWidget(count);
    row->addWidget(m_plus);
    column->addLayout(row);
    // The value is shown as given, never clamped: 5 with a maximum of 4 keeps "5位" between the
    // buttons and adds this line below.
    if (options.value < options.minimum || options.value > options.maximum) {
        auto *over = companionReserveText(QString::number(options.value) + QStringLiteral("位（超出当前上限）"),
            CompanionStyle::standard().reserveSmallTextSize, false, options.key + QStringLiteral("-over"));
        reserveColour(over, colors.error);
        column->addWidget(over);
    }
    // Tests whether a message is set, not whether it has text; an empty string would still add a
    // line.
    if (options.error) {
        auto *error = companionReserveText(*options.error, CompanionStyle::standard().reserveSmallTextSize, false,
            options.key + QStringLiteral("-error"));
        reserveColour(error, colors.error);
        column->addWidget(error);
    }
}

QWidget *companionReserveCostRow(const QString &label, const QString &value, bool emphasised, const QString &key)
{
    const NuvoColorTokens colors = NuvoColorTokens::light();
    auto *row = new QWidget;
    row->setObjectName(key);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(companionReserveText(label, CompanionStyle::standard().reserveRowTextSize), 1);
    // Without a key the amount stays unnamed instead of being called "-value"; the key "total"
    // gives "total-value".
    auto *amount = companionReserveText(value,
        emphasised ? CompanionStyle::standard().reserveTotalTextSize : CompanionStyle::standard().reserveRowTextSize,
        false, key.isEmpty() ? QString() : key + QStringLiteral("-value"));
    amount->setWordWrap(false);
    amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    if (emphasised) {
        QFont font = amount->font();
        font.setBold(true);
        amount->setFont(font);
        reserveColour(amount, colors.accent);
    }
    layout->addWidget(amount);
    return row;
}

NuvoLabel *companionReserveText(const QString &text, int pixelSize, bool muted, const QString &key)
{
    const NuvoColorTokens colors = NuvoColorTokens::light();
    // The cast is unchecked, so it holds only as long as companionBenefitText creates a NuvoLabel.
    return static_cast<NuvoLabel *>(companionBenefitText(text, pixelSize, 400, muted ? colors.muted : colors.text, key));
}
