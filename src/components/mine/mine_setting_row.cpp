/*
 * Implements a settings row with a title, optional subtitle, leading and trailing parts, and a
 * chevron that gives way to a spinner while busy. The widgets are built once from the options, in
 * a compact or an airy variant; afterwards setBusy() changes visibility and focus. Mouse and
 * keyboard both end in runTap(), and isTappable() is the common condition for focus, highlight and
 * action.
 */
#include "components/mine/mine_setting_row.h"

#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_label.h"
#include "components/common/nuvo_spinner.h"
#include "components/mine/mine_style.h"
#include "components/mine/mine_value_label.h"
#include "constants/theme/nuvo_css.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// The UI kit draws a left chevron; a settings row points the other way.
QPixmap rightChevron(const QColor &color, int size, qreal dpr)
{
    // The pixmap is allocated in device pixels but painted in logical ones: size 20 at a ratio of
    // 1.5 gives 30 x 30 pixels, still addressed as 0 to 20.
    QPixmap pixmap(QSize(size, size) * dpr);
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // Together the two transforms map x to size - x, so with size 20 a point at 5 lands at 15.
    // Mirroring without the shift would put the drawing left of the pixmap.
    painter.translate(size, 0);
    painter.scale(-1, 1);
    NuvoIcons::paint(painter, NuvoIconShape::ChevronLeft, QRectF(0, 0, size, size), color);
    return pixmap;
}

QString colorCss(const QColor &color)
{
    return QStringLiteral("color: %1;").arg(nuvoCssColor(color));
}

} // namespace

MineSettingRow::MineSettingRow(MineSettingRowOptions options, QWidget *parent)
    : QWidget(parent)
    , m_options(std::move(options))
{
    if (!m_options.key.isEmpty())
        setObjectName(m_options.key);
    build();
}

bool MineSettingRow::isTappable() const
{
    // A busy row refuses taps, so an action in progress cannot be started a second time from here.
    return m_options.enabled && m_options.interactive && m_options.onTap && !m_options.busy;
}

bool MineSettingRow::showsChevron() const
{
    // The box is tested first because chevron and spinner exist only along with it. isHidden()
    // reads the explicit hide flag, so the answer also holds before the window is shown.
    return m_chevronBox && !m_chevronBox->isHidden() && !m_chevron->isHidden();
}

bool MineSettingRow::showsSpinner() const
{
    return m_chevronBox && !m_chevronBox->isHidden() && !m_spinner->isHidden();
}

void MineSettingRow::build()
{
    const MineStyle &style = MineStyle::standard();
    const bool compact = m_options.compact;
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    setMinimumHeight(m_options.minHeight.value_or(compact ? style.settings.compactMinHeight : style.settings.airyMinHeight));
    // A row that cannot be tapped is left out of the tab order; setBusy() applies the same rule
    // again.
    setFocusPolicy(isTappable() ? Qt::StrongFocus : Qt::NoFocus);
    setAccessibleName(m_options.title);

    auto *row = new QHBoxLayout(this);
    const int vertical = compact ? style.settings.compactVerticalInset : style.settings.airyVerticalInset;
    row->setContentsMargins(m_options.horizontalInset, vertical, m_options.horizontalInset, vertical);
    row->setSpacing(0);

    if (m_options.leading) {
        auto *box = new QWidget(this);
        // The fixed width makes titles line up across rows whose leading widgets differ in size.
        box->setFixedWidth(style.settings.leadingBoxWidth);
        auto *boxLayout = new QHBoxLayout(box);
        boxLayout->setContentsMargins(0, 0, 0, 0);
        boxLayout->addWidget(m_options.leading, 0, Qt::AlignCenter);
        row->addWidget(box);
        row->addSpacing(style.settings.leadingGap);
    }

    auto *column = new QWidget(this);
    column->setObjectName(QStringLiteral("mine-setting-row-text"));
    auto *columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(0);
    // This stretch and the one at the end centre title and subtitle vertically when the row is
    // taller than its text.
    columnLayout->addStretch(1);
    const NuvoTextStyle &titleStyle = compact ? style.settings.compactTitle : style.settings.airyTitle;
    // Destructive is tested first, so such a row keeps the danger colour even when disabled.
    const QColor titleColor = m_options.destructive ? style.danger : (m_options.enabled ? style.ink : style.muted);
    m_title = new NuvoLabel(m_options.title, column);
    m_title->setObjectName(QStringLiteral("mine-setting-row-title"));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(titleStyle.font);
    m_title->setStyleSheet(colorCss(titleColor));
    columnLayout->addWidget(m_title);
    if (!m_options.subtitle.isEmpty()) {
        const NuvoTextStyle &subtitleStyle = compact ? style.settings.compactSubtitle : style.settings.airySubtitle;
        columnLayout->addSpacing(style.settings.subtitleGap);
        m_subtitle = new NuvoLabel(column);
        m_subtitle->setObjectName(QStringLiteral("mine-setting-row-subtitle"));
        nuvoUseOwnMarkup(m_subtitle);
        m_subtitle->setWordWrap(true);
        m_subtitle->setFont(subtitleStyle.font);
        m_subtitle->setText(subtitleStyle.richText(m_options.subtitle));
        m_subtitle->setStyleSheet(colorCss(subtitleStyle.color));
        columnLayout->addWidget(m_subtitle);
    }
    columnLayout->addStretch(1);
    // Airy rows split the free width in halves and the text keeps its half even when the value needs less.
    column->setSizePolicy(compact ? QSizePolicy::Expanding : QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(column, 1);

    // A trailing widget takes precedence over a value: with both set the value is not shown and
    // m_value stays null.
    const bool hasRight = m_options.trailing || !m_options.value.isEmpty();
    if (hasRight) {
        row->addSpacing(style.settings.trailingGap);
        m_right = new QWidget(this);
        m_right->setObjectName(QStringLiteral("mine-setting-row-right"));
        auto *rightLayout = new QHBoxLayout(m_right);
        rightLayout->setContentsMargins(0, 0, 0, 0);
        rightLayout->setSpacing(0);
        rightLayout->addStretch(1);
        if (m_options.trailing) {
            rightLayout->addWidget(m_options.trailing, 0, Qt::AlignRight | Qt::AlignVCenter);
        } else {
            const NuvoTextStyle &valueStyle = compact ? style.settings.compactValue : style.settings.airyValue;
            QColor valueColor = style.muted;
            if (!m_options.enabled)
                valueColor.setAlphaF(float(style.settings.disabledValueOpacity));
            m_value = new MineValueLabel(m_options.value, m_right);
            m_value->setObjectName(QStringLiteral("mine-setting-row-value"));
            m_value->setFont(valueStyle.font);
            // The colour is wrapped in a QLabel rule because further rules are appended, and a
            // style sheet cannot mix bare declarations with rules.
            m_value->setStyleSheet(QStringLiteral("QLabel { %1 } ").arg(colorCss(valueColor)) + style.settings.tooltipStyleSheet());
            if (compact)
                m_value->setToolTip(nuvoPlainToolTip(m_options.value));
            // The value takes the width it needs (the stretch before it keeps it at the right end), less only when
            // the row has less: a stretch factor of its own would split the room with the stretch and cut it.
            rightLayout->addWidget(m_value, 0);
        }
        // In airy rows this side ignores its size hint and has stretch 1, just like the text
        // column, which yields the equal halves. Compact rows size it by its content, up to the
        // limit from fitRightSide().
        m_right->setSizePolicy(compact ? QSizePolicy::Preferred : QSizePolicy::Ignored, QSizePolicy::Preferred);
        row->addWidget(m_right, compact ? 0 : 1);
    }

    // Built whenever it may show, so that setBusy() only toggles visibility.
    if (m_options.showChevron && m_options.enabled) {
        m_chevronBox = new QWidget(this);
        auto *chevronLayout = new QHBoxLayout(m_chevronBox);
        // The gap is a margin inside the box, so hiding the box removes the gap as well.
        chevronLayout->setContentsMargins(compact ? style.settings.compactChevronGap : style.settings.airyChevronGap, 0, 0, 0);
        chevronLayout->setSpacing(0);
        m_chevron = new NuvoLabel(m_chevronBox);
        m_chevron->setObjectName(QStringLiteral("mine-setting-row-chevron"));
        m_chevron->setFixedSize(style.settings.chevronSize, style.settings.chevronSize);
        m_chevron->setPixmap(rightChevron(compact ? style.muted : style.faint, style.settings.chevronSize, devicePixelRatioF()));
        m_spinner = new NuvoSpinner(style.settings.spinnerSize, style.settings.spinnerStroke, style.muted, m_chevronBox);
        m_spinner->setObjectName(QStringLiteral("mine-setting-row-spinner"));
        chevronLayout->addWidget(m_chevron);
        chevronLayout->addWidget(m_spinner);
        row->addWidget(m_chevronBox, 0, Qt::AlignVCenter);
    }
    // Sets the starting state, including a row that is created busy.
    updateChevronSide();
}

void MineSettingRow::setBusy(bool busy)
{
    if (m_options.busy == busy)
        return;
    m_options.busy = busy;
    setFocusPolicy(isTappable() ? Qt::StrongFocus : Qt::NoFocus);
    updateChevronSide();
}

// Picks one of three states: spinner while busy, chevron when idle with an action, and no box at
// all when idle without one.
void MineSettingRow::updateChevronSide()
{
    if (!m_chevronBox)
        return;
    m_chevron->setVisible(!m_options.busy);
    m_spinner->setVisible(m_options.busy);
    if (!m_options.busy && !m_options.onTap)
        m_chevronBox->hide();
    else
        m_chevronBox->show();
    // If the row turns busy while the button is held, the press is dropped, so the release that
    // follows does not run the action.
    if (m_pressed && !isTappable()) {
        m_pressed = false;
        update();
    }
}

QSize MineSettingRow::sizeHint() const
{
    QSize hint = QWidget::sizeHint();
    // Layouts that read the hint then get at least the configured minimum height, even when the
    // content needs less.
    hint.setHeight(std::max(hint.height(), minimumHeight()));
    return hint;
}

void MineSettingRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitRightSide();
}

// Caps the right side of a compact row at a share of the row's width, so that a long value cannot
// crowd out the title. The limit depends on the current width and is therefore renewed on each
// resize.
void MineSettingRow::fitRightSide()
{
    if (!m_right || !m_options.compact)
        return;
    const int limit = int(width() * MineStyle::standard().settings.compactTrailingShare);
    if (m_right->maximumWidth() != limit)
        m_right->setMaximumWidth(limit);
}

void MineSettingRow::paintEvent(QPaintEvent *)
{
    const MineStyle &style = MineStyle::standard();
    QPainter painter(this);
    // Airy rows paint no background, so whatever lies behind them shows through.
    if (m_options.compact)
        painter.fillRect(rect(), style.surface);
    // Tappability is checked again because it can change while the button is held.
    if (m_pressed && isTappable())
        painter.fillRect(rect(), style.pressHighlight);
}

void MineSettingRow::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !isTappable()) {
        // An ignored event goes on to the parent widget, which may handle it.
        event->ignore();
        return;
    }
    m_pressed = true;
    update();
}

void MineSettingRow::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_pressed) {
        event->ignore();
        return;
    }
    // The press ends before the action runs, so the highlight does not depend on what the action
    // does to the row.
    m_pressed = false;
    update();
    // Releasing outside the row cancels the tap; the position is in the row's own coordinates.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        runTap();
}

void MineSettingRow::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && isTappable()) {
        runTap();
        return;
    }
    // Other keys, and the activation keys on an untappable row, get the default handling.
    QWidget::keyPressEvent(event);
}

void MineSettingRow::runTap()
{
    if (!isTappable())
        return;
    // The action may replace the page (and this row); keep a copy and a guard.
    const auto action = m_options.onTap;
    const QPointer<MineSettingRow> self(this);
    action();
    // The signal follows the action and is sent only if the row still exists, so listeners must
    // not count on it when the action deletes the row.
    if (self)
        Q_EMIT self->tapped();
}
