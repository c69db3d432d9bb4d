/*
 * Shows a failed profile load as a bordered card with an icon, a heading, a hint and one button.
 * The unauthorized flag, read once in the constructor, picks the icon, hint, button text and
 * emitted signal together, so a different cause needs a new card. The card reloads nothing itself:
 * whoever holds it acts on the signal.
 */
#include "components/mine/mine_error_card.h"

#include "components/common/nuvo_label.h"
#include "components/mine/mine_glyph.h"
#include "components/mine/mine_style.h"
#include "constants/theme/nuvo_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

MineErrorCard::MineErrorCard(const QString &title, bool unauthorized, QWidget *parent)
    : QWidget(parent)
{
    const MineStyle &s = MineStyle::standard();
    setObjectName(QStringLiteral("mine-profile-error"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(s.home.cardPadding, s.home.cardPadding, s.home.cardPadding / 2, s.home.cardPadding);
    row->setSpacing(s.home.headerGap);
    auto *icon = new NuvoLabel(this);
    icon->setPixmap(MineGlyphs::icon(unauthorized ? MineGlyph::Lock : MineGlyph::CloudOff, s.muted, s.home.errorIconSize)
                        .pixmap(s.home.errorIconSize, s.home.errorIconSize));
    // Top alignment keeps the icon level with the heading when the texts wrap over several lines.
    row->addWidget(icon, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    auto *heading = new NuvoLabel(title, this);
    heading->setObjectName(QStringLiteral("mine-profile-error-title"));
    heading->setFont(s.home.errorTitle.font);
    heading->setWordWrap(true);
    auto *hint = new NuvoLabel(unauthorized ? QStringLiteral("请重新登录后查看个人资料")
                                         : QStringLiteral("稍后重试，页面其他功能仍可使用"),
        this);
    hint->setFont(s.home.body.font);
    hint->setWordWrap(true);
    hint->setStyleSheet(QStringLiteral("color: %1;").arg(s.muted.name()));
    texts->addWidget(heading);
    texts->addWidget(hint);
    // The stretch gives the texts the spare width, so the icon and the button stay at their own.
    row->addLayout(texts, 1);
    m_action = new QPushButton(unauthorized ? QStringLiteral("重新登录") : QStringLiteral("重新加载"), this);
    NuvoTheme::setButtonKind(m_action, NuvoButtonKind::Text);
    // Both signals have the same type, so one connect serves either case; the checked flag of
    // clicked is dropped.
    connect(m_action, &QPushButton::clicked, this,
        unauthorized ? &MineErrorCard::signInRequested : &MineErrorCard::retryRequested);
    row->addWidget(m_action, 0, Qt::AlignVCenter);
}

void MineErrorCard::paintEvent(QPaintEvent *)
{
    const MineStyle &s = MineStyle::standard();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(s.hairline, 1));
    painter.setBrush(s.surface);
    // The half pixel inset puts the 1 wide pen on pixel centres: a card 100 wide is outlined from
    // 0.5 to 99.5, so the border stays sharp and is not clipped at the edge.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), s.cardRadius, s.cardRadius);
}
