/*
 * Turns a status string, a list of tag names and a review note into a bordered card. The
 * constructor does all the deciding: it picks icon, badge text and colour together, then builds
 * the rows, and nothing updates them later, so another status needs a new card. The chosen colour
 * stays in m_color, which the icon, the badge and statusColor() share. paintEvent draws just the
 * rounded ground and border.
 */
#include "components/mine/creator_application_status_card.h"

#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_label.h"
#include "components/mine/creator_application_style.h"
#include "components/mine/mine_status_badge.h"
#include "constants/theme/nuvo_css.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

QLabel *statusCardLabel(const QString &text, const NuvoTextStyle &style, QWidget *parent)
{
    auto *label = new NuvoLabel(text, parent);
    // Tag names and the review note come in as data. Plain text shows them literally, where
    // QLabel's automatic detection could render markup-like text as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setFont(style.font);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(nuvoCssColor(style.color)));
    label->setWordWrap(true);
    return label;
}

} // namespace

CreatorApplicationStatusCard::CreatorApplicationStatusCard(CreatorApplicationStatusCardContent content, QWidget *parent)
    : QWidget(parent)
{
    const CreatorApplicationStyle &s = CreatorApplicationStyle::standard();
    setObjectName(QStringLiteral("creator-application-status"));
    NuvoIconShape icon = NuvoIconShape::Hourglass;
    QString badge = QStringLiteral("审核中");
    m_color = s.pending;
    // The match is exact. Another string, the empty one included, keeps the pending icon, text and
    // colour set above.
    if (content.status == QLatin1String("approved")) {
        icon = NuvoIconShape::CheckCircle;
        badge = QStringLiteral("已通过");
        m_color = s.brand;
    } else if (content.status == QLatin1String("rejected")) {
        icon = NuvoIconShape::Exclamation;
        badge = QStringLiteral("未通过");
        m_color = s.rejected;
    }

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(s.cardPadding, s.cardPadding, s.cardPadding, s.cardPadding);
    column->setSpacing(s.smallGap);
    auto *top = new QHBoxLayout;
    top->setSpacing(s.smallGap);
    auto *glyph = new NuvoLabel(this);
    glyph->setPixmap(NuvoIcons::icon(icon, m_color, s.statusIconSize).pixmap(s.statusIconSize, s.statusIconSize));
    top->addWidget(glyph);
    // The stretch of 1 gives the title the spare width and so pushes the badge to the right edge.
    top->addWidget(statusCardLabel(QStringLiteral("UP 主认证申请"), s.cardTitle, this), 1);
    m_badge = new MineStatusBadge(badge, m_color, this);
    top->addWidget(m_badge);
    column->addLayout(top);
    // Without tags the row is left out, so no bare caption shows. Two names A and B give
    // "主营行业标签：A、B".
    if (!content.interestNames.isEmpty()) {
        column->addWidget(statusCardLabel(
            QStringLiteral("主营行业标签：") + content.interestNames.join(QStringLiteral("、")), s.body, this));
    }
    if (!content.reviewNote.isEmpty()) {
        QLabel *note = statusCardLabel(QStringLiteral("审核说明：") + content.reviewNote, s.note, this);
        note->setObjectName(QStringLiteral("creator-application-review-note"));
        column->addWidget(note);
    }
}

void CreatorApplicationStatusCard::paintEvent(QPaintEvent *)
{
    const CreatorApplicationStyle &s = CreatorApplicationStyle::standard();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor border = s.outline;
    // The opacity goes on a copy, as the shared outline colour is const and has other uses.
    border.setAlphaF(s.cardBorderOpacity);
    painter.setPen(QPen(border, 1));
    painter.setBrush(s.surface);
    // A one-pixel pen is centred on its path, so the half-pixel inset puts the stroke wholly
    // inside the widget: at width 300 the path runs from 0.5 to 299.5. Without it the outer half
    // of the line would be clipped.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), s.cardRadius, s.cardRadius);
}
