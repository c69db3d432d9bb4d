#include "components/mine/mine_identity_line.h"

#include "components/common/nuvo_elided_label.h"
#include "components/mine/mine_glyph.h"
#include "components/mine/mine_home_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>

MineIdentityLine::MineIdentityLine(const QString &coboId, const QString &key, QWidget *parent)
    : QWidget(parent)
{
    const MineHomeStyle &s = MineHomeStyle::standard();
    setObjectName(key);
    setCursor(Qt::PointingHandCursor);
    setToolTip(QStringLiteral("复制 CoBo_ID"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(s.identityLineGap);
    m_label = new NuvoElidedLabel(this);
    m_label->setFont(s.identity.font);
    m_label->setStyleSheet(QStringLiteral("color: %1;").arg(s.identity.color.name()));
    m_label->setFullText(QStringLiteral("CoBo_ID: ") + coboId);
    auto *copy = new QLabel(this);
    copy->setPixmap(MineGlyphs::icon(MineGlyph::Copy, s.muted, s.copyIconSize).pixmap(s.copyIconSize, s.copyIconSize));
    row->addWidget(m_label, 1);
    row->addWidget(copy);
}

void MineIdentityLine::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT copyRequested();
    QWidget::mouseReleaseEvent(event);
}
