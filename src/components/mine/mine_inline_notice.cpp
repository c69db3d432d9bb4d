/*
 * Builds a rounded message box whose icon, text and background all take their colour from one
 * value, settled in the constructor. The two labels are filled once there and lie in a row. The
 * widget's own painting adds just the tinted background, which ends up behind them because a
 * parent paints before its children.
 */
#include "components/mine/mine_inline_notice.h"

#include "components/common/nuvo_label.h"
#include "components/mine/mine_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

MineInlineNotice::MineInlineNotice(MineInlineNoticeOptions options, QWidget *parent)
    : QWidget(parent)
{
    const MineStyle &style = MineStyle::standard();
    m_color = options.color.isValid() ? options.color : style.brand;
    if (!options.key.isEmpty())
        setObjectName(options.key);
    // With the Minimum policy the size hint is the least height, so a layout may stretch the box
    // but does not squeeze it below the hint.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(style.settings.noticePadding, style.settings.noticePadding, style.settings.noticePadding, style.settings.noticePadding);
    row->setSpacing(style.settings.noticeGap);
    auto *icon = new NuvoLabel(this);
    icon->setObjectName(QStringLiteral("mine-inline-notice-icon"));
    icon->setFixedSize(style.settings.noticeIconSize, style.settings.noticeIconSize);
    icon->setPixmap(NuvoIcons::icon(options.icon, m_color, style.settings.noticeIconSize).pixmap(style.settings.noticeIconSize));
    // Top alignment keeps the icon beside the first line when the message wraps.
    row->addWidget(icon, 0, Qt::AlignTop);

    const NuvoTextStyle text = NuvoTextStyle::make(
        MineStyle::standard().settings.compactValue.font, style.settings.noticeFontSize, 400, m_color, style.settings.noticeLineHeight);
    m_message = new NuvoLabel(this);
    m_message->setObjectName(QStringLiteral("mine-inline-notice-message"));
    nuvoUseOwnMarkup(m_message);
    m_message->setWordWrap(true);
    m_message->setFont(text.font);
    m_message->setText(text.richText(options.message));
    // The label holds markup from richText(), so the raw message is given separately as the
    // accessible name.
    m_message->setAccessibleName(options.message);
    m_message->setStyleSheet(text.styleSheet());
    row->addWidget(m_message, 1, Qt::AlignTop);
}

QColor MineInlineNotice::tint() const
{
    // Works on a copy, so m_color keeps its own opacity for color().
    QColor tint = m_color;
    tint.setAlphaF(float(MineStyle::standard().noticeTint));
    return tint;
}

void MineInlineNotice::paintEvent(QPaintEvent *)
{
    const int radius = MineStyle::standard().settings.noticeRadius;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(tint());
    painter.drawRoundedRect(QRectF(rect()), radius, radius);
}
