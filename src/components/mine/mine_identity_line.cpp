/*
 * Shows the ID with a copy icon as one tappable row. It does not touch the clipboard: a left click
 * emits copyRequested and the owner does the copying.
 */
#include "components/mine/mine_identity_line.h"

#include "components/common/nuvo_elided_label.h"
#include "components/common/nuvo_label.h"
#include "components/mine/mine_glyph.h"
#include "components/mine/mine_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QFontMetrics>
#include <QMouseEvent>

MineIdentityLine::MineIdentityLine(const QString &coboId, const QString &key, QWidget *parent)
    : QWidget(parent)
{
    const MineStyle &s = MineStyle::standard();
    setObjectName(key);
    setCursor(Qt::PointingHandCursor);
    setToolTip(QStringLiteral("复制 CoBo_ID"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(s.home.identityLineGap);
    m_label = new NuvoElidedLabel(this);
    m_label->setFont(s.home.identity.font);
    m_label->setStyleSheet(QStringLiteral("color: %1;").arg(s.home.identity.color.name()));
    m_label->setFullText(QStringLiteral("CoBo_ID: ") + coboId);
    // As wide as the whole line asks, narrower (with an ellipsis) only when the header has less room.
    const int full = QFontMetrics(s.home.identity.font).horizontalAdvance(m_label->fullText()) + 2;
    // A line asking for 120 gets exactly 120; one asking for 230 may shrink to 160 before the
    // layout has to stop.
    m_label->setMinimumWidth(qMin(full, s.home.identityMinWidth));
    m_label->setMaximumWidth(full);
    auto *copy = new NuvoLabel(this);
    copy->setPixmap(MineGlyphs::icon(MineGlyph::Copy, s.muted, s.home.copyIconSize).pixmap(s.home.copyIconSize, s.home.copyIconSize));
    row->addWidget(m_label, 1);
    row->addWidget(copy);
    // Takes the width left once the label is at its maximum, so the icon stays right beside the
    // ID.
    row->addStretch(0);
}

void MineIdentityLine::mouseReleaseEvent(QMouseEvent *event)
{
    // A press dragged off the row and released outside does not count as a tap.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT copyRequested();
    QWidget::mouseReleaseEvent(event);
}
