/*
 * Builds a card whose icon is fixed at construction, while title, message and buttons are filled
 * in later by the owner. The constructor leaves an empty button row between two stretches, and
 * addButton() relies on that arrangement to keep the buttons centred. The card's surface and
 * outline come from paintEvent, and a graphics effect adds the shadow.
 */
#include "pages/home/home_state_card.h"

#include "components/common/nuvo_label.h"
#include "constants/theme/nuvo_theme.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kHomeStateBadge = 64;
constexpr int kHomeStateRadius = 16;
constexpr int kHomeStateButtonGap = 10;

} // namespace

HomeStateCard::HomeStateCard(NuvoIconShape icon, QWidget *parent)
    : QWidget(parent)
{
    const NuvoTheme theme = NuvoTheme::light();
    const NuvoColorTokens &c = theme.colors();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 24, 20, 20);
    layout->setSpacing(8);
    auto *badge = new NuvoLabel(this);
    badge->setFixedSize(kHomeStateBadge, kHomeStateBadge);
    badge->setAlignment(Qt::AlignCenter);
    badge->setPixmap(NuvoIcons::icon(icon, c.accent, 30).pixmap(30, 30));
    // A radius of half the side, 32 for the 64 px badge, turns the square label into a circle.
    badge->setStyleSheet(QStringLiteral("background: %1; border-radius: %2px;").arg(c.accentPale.name()).arg(kHomeStateBadge / 2));
    layout->addWidget(badge, 0, Qt::AlignHCenter);
    m_title = new NuvoLabel(this);
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setWordWrap(true);
    QFont titleFont = theme.text(NuvoTextRole::TitleMedium).font;
    titleFont.setBold(true);
    m_title->setFont(titleFont);
    layout->addWidget(m_title);
    m_message = new NuvoLabel(this);
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    m_message->setFont(theme.text(NuvoTextRole::BodySmall).font);
    m_message->setStyleSheet(QStringLiteral("color: %1;").arg(c.muted.name()));
    layout->addWidget(m_message);
    m_buttons = new QHBoxLayout;
    m_buttons->setSpacing(kHomeStateButtonGap);
    // One stretch for each side of the row. Buttons go between them, so both must stay the
    // outermost items.
    m_buttons->addStretch();
    m_buttons->addStretch();
    layout->addSpacing(4);
    layout->addLayout(m_buttons);
    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(18);
    shadow->setOffset(0, 4);
    shadow->setColor(c.menuShadow);
    setGraphicsEffect(shadow);
}

void HomeStateCard::setTitle(const QString &title)
{
    m_title->setText(title);
}

void HomeStateCard::setMessage(const QString &message)
{
    m_message->setText(message);
}

void HomeStateCard::addButton(QPushButton *button)
{
    button->setParent(this);
    // Inserts before the closing stretch: with the two stretches alone the first button gets index
    // 1, the second then gets index 2, so buttons appear in the order they were added.
    m_buttons->insertWidget(m_buttons->count() - 1, button);
}

void HomeStateCard::paintEvent(QPaintEvent *)
{
    const NuvoTheme theme = NuvoTheme::light();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // A 1 px pen is centred on its path. Moving the path in by half a pixel keeps the outline
    // inside the widget: at a width of 100 it runs from 0.5 to 99.5 and the stroke covers 0 to
    // 100.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kHomeStateRadius, kHomeStateRadius);
    // Filled before the outline is drawn, so that the surface does not cover the inner half of the
    // stroke.
    painter.fillPath(path, theme.colors().surface);
    painter.setPen(QPen(theme.colors().outline, 1));
    painter.drawPath(path);
}
