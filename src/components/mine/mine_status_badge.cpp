/*
 * Shows a short text over a rounded ground, both derived from one colour: the label uses it as
 * given, the ground uses it at low opacity. The layout sizes the badge around its label, and
 * paintEvent() fills whatever rectangle results.
 */
#include "components/mine/mine_status_badge.h"

#include "components/common/nuvo_label.h"
#include "components/mine/mine_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

MineStatusBadge::MineStatusBadge(const QString &label, const QColor &color, QWidget *parent)
    : QWidget(parent)
    , m_color(color)
{
    const MineStyle &style = MineStyle::standard();
    // Fixed in both directions, so a parent layout keeps the badge at its size hint, the label
    // plus its padding, instead of stretching it.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(style.settings.badgePadding);
    const NuvoTextStyle text
        = NuvoTextStyle::make(style.settings.compactValue.font, style.settings.badgeFontSize, style.settings.badgeFontWeight, color);
    m_label = new NuvoLabel(label, this);
    // Markup in the label is shown literally instead of being interpreted.
    m_label->setTextFormat(Qt::PlainText);
    m_label->setFont(text.font);
    m_label->setStyleSheet(text.styleSheet());
    layout->addWidget(m_label);
}

QString MineStatusBadge::label() const
{
    return m_label->text();
}

QColor MineStatusBadge::tint() const
{
    // Works on a copy, so m_color keeps its own alpha; the copy's alpha is replaced by 0.10, not
    // multiplied.
    QColor tint = m_color;
    tint.setAlphaF(float(MineStyle::standard().settings.badgeTint));
    return tint;
}

void MineStatusBadge::paintEvent(QPaintEvent *)
{
    const int radius = MineStyle::standard().settings.badgeRadius;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(tint());
    painter.drawRoundedRect(QRectF(rect()), radius, radius);
}
