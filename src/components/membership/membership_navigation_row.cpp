/*
 * Builds a tappable row in one of two styles, chosen once at construction. In the settings style a
 * MineSettingRow fills the row and reports taps itself; in the plain style this widget lays out
 * the labels and handles mouse, keys and hover. Both lead to activate(), which runs the callback
 * and then emits the signal. A non-null m_settingRow tells the handlers which style is in use.
 */
#include "components/membership/membership_navigation_row.h"

#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_label.h"
#include "components/common/nuvo_rounded_mask.h"
#include "components/membership/membership_view_style.h"
#include "components/mine/mine_setting_row.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

MembershipNavigationRow::MembershipNavigationRow(MembershipNavigationRowOptions options, QWidget *parent)
    : QWidget(parent)
    , m_options(std::move(options))
{
    if (m_options.settingsStyle)
        buildSettingsStyle();
    else
        buildPlainStyle();
}

void MembershipNavigationRow::buildSettingsStyle()
{
    const MembershipViewStyle &style = MembershipViewStyle::standard();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    MineSettingRowOptions row;
    row.title = m_options.title;
    row.subtitle = m_options.subtitle.value_or(QString());
    row.leading = m_options.icon;
    // The icon now belongs to the setting row, so the options keep no pointer to it.
    m_options.icon = nullptr;
    // Goes through activate() rather than the raw callback, so activated() is emitted in this
    // style too.
    row.onTap = [this] { activate(); };
    row.compact = true;
    row.showChevron = true;
    row.minHeight = style.settingsRowMinHeight;
    m_settingRow = new MineSettingRow(std::move(row), this);
    layout->addWidget(m_settingRow);
}

void MembershipNavigationRow::buildPlainStyle()
{
    const MembershipViewStyle &style = MembershipViewStyle::standard();
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(style.padding, style.padding, style.padding, style.padding);
    layout->setSpacing(0);
    if (m_options.icon) {
        layout->addWidget(m_options.icon, 0, Qt::AlignVCenter);
        m_options.icon = nullptr;
        layout->addSpacing(style.iconGap);
    }
    auto *column = new QVBoxLayout;
    column->setSpacing(style.subtitleGap);
    auto *title = new NuvoLabel(m_options.title, this);
    title->setFont(style.rowTitle.font);
    // HexArgb keeps the alpha: half-transparent black gives "#80000000", where the default format
    // would drop it to "#000000".
    title->setStyleSheet(QStringLiteral("color: %1;").arg(style.rowTitle.color.name(QColor::HexArgb)));
    title->setWordWrap(true);
    column->addWidget(title);
    if (m_options.subtitle) {
        // A style given in the options wins over the standard subtitle style.
        const NuvoTextStyle &shown = m_options.subtitleStyle ? *m_options.subtitleStyle : style.rowSubtitle;
        auto *subtitle = new NuvoLabel(*m_options.subtitle, this);
        subtitle->setFont(shown.font);
        subtitle->setStyleSheet(QStringLiteral("color: %1;").arg(shown.color.name(QColor::HexArgb)));
        subtitle->setWordWrap(true);
        column->addWidget(subtitle);
    }
    // The stretch of 1 gives the text all spare width, which pushes the chevron to the right edge.
    layout->addLayout(column, 1);
    if (m_options.onTap) {
        m_chevron = new NuvoLabel(this);
        m_chevron->setPixmap(NuvoIcons::icon(NuvoIconShape::ChevronRight, style.accent, style.chevronSize)
                                 .pixmap(style.chevronSize, style.chevronSize));
        layout->addWidget(m_chevron, 0, Qt::AlignVCenter);
        setCursor(Qt::PointingHandCursor);
        // Lets Tab and clicks focus the row; without focus, keyPressEvent would not get Enter or
        // Space.
        setFocusPolicy(Qt::StrongFocus);
    }
}

bool MembershipNavigationRow::showsChevron() const
{
    return m_settingRow ? m_settingRow->showsChevron() : m_chevron != nullptr;
}

// Without a callback nothing happens at all, not even the signal.
void MembershipNavigationRow::activate()
{
    if (!m_options.onTap)
        return;
    m_options.onTap();
    Q_EMIT activated();
}

void MembershipNavigationRow::paintEvent(QPaintEvent *)
{
    const MembershipViewStyle &style = MembershipViewStyle::standard();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), style.radius, style.radius);
    painter.fillPath(path, style.surface);
    // Hover is painted only where this widget handles the tap itself and there is something to
    // run.
    if (m_hovered && !m_settingRow && m_options.onTap)
        painter.fillPath(path, style.pressHighlight);
}

void MembershipNavigationRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The setting row paints square corners of its own; clip it to the rounded surface.
    if (m_settingRow) {
        // Redone on each resize because the mask is made for the current size.
        applyNuvoRoundedMask(this, MembershipViewStyle::standard().radius);
    }
}

void MembershipNavigationRow::mouseReleaseEvent(QMouseEvent *event)
{
    // Releasing outside the row cancels the tap. In the settings style the inner row has its own
    // tap callback, so a release passed up from it must not activate a second time.
    if (!m_settingRow && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        activate();
    QWidget::mouseReleaseEvent(event);
}

void MembershipNavigationRow::keyPressEvent(QKeyEvent *event)
{
    if (!m_settingRow && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)) {
        activate();
        // Skips the base handler, which would ignore the event and pass the handled key on to the
        // parent.
        return;
    }
    QWidget::keyPressEvent(event);
}

void MembershipNavigationRow::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QWidget::enterEvent(event);
}

void MembershipNavigationRow::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QWidget::leaveEvent(event);
}
