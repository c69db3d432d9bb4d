/*
 * Lays two centred, wrapping text lines in a padded column and fills the whole widget behind them
 * with the brand colour. The constructor sets the text once and paintEvent only draws the ground;
 * both read the shared CreatorApplicationStyle.
 */
#include "components/mine/creator_application_hero.h"

#include "components/common/nuvo_label.h"
#include "components/mine/creator_application_style.h"
#include "constants/theme/nuvo_css.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

CreatorApplicationHero::CreatorApplicationHero(QWidget *parent)
    : QWidget(parent)
{
    const CreatorApplicationStyle &s = CreatorApplicationStyle::standard();
    setObjectName(QStringLiteral("creator-application-hero"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(s.heroPadding, s.heroPadding, s.heroPadding, s.heroPadding);
    column->setSpacing(s.smallGap);
    const auto line = [&](const QString &text, const NuvoTextStyle &style) {
        auto *label = new NuvoLabel(text, this);
        label->setFont(style.font);
        label->setStyleSheet(QStringLiteral("color: %1;").arg(nuvoCssColor(style.color)));
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        column->addWidget(label);
    };
    line(QStringLiteral("成为UP主，开启你的创作之旅"), s.heroTitle);
    line(QStringLiteral("让你的灵感被更多人看见，收获专属权益与创作奖励"), s.heroSubtitle);
}

void CreatorApplicationHero::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The two labels are child widgets, painted after their parent, so the fill lies behind them
    // and need not leave out their area.
    painter.fillRect(rect(), CreatorApplicationStyle::standard().brand);
}
