/*
 * Works out where a message's action menu fits beside the click and builds it there as a grid of
 * icon buttons. The constructor measures the labels first, because the cell width decides how many
 * columns fit; the stored geometry then drives both the grid's row and column numbers and the
 * panel's rectangle. Clicking a button finishes the overlay with that button's position in the
 * action list, so the order of the list gives the result its meaning.
 */
#include "components/messages/conversation_message_action_menu.h"

#include "components/messages/conversation_message_action_icons.h"
#include "components/messages/conversation_message_action_style.h"
#include "constants/theme/nuvo_css.h"

#include <QFontMetricsF>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QGridLayout>
#include <QToolButton>

#include <algorithm>
#include <cmath>

// With 58-px cells, six actions in a 300-px window give (300 - 24) / 58 = 4 columns and (6 + 3) /
// 4 = 2 rows, so the panel is 232 by 116. A pointer at (150, 100) puts the left edge at 34; above
// the pointer the top would be -34, so the menu goes below it, at 118.
ConversationMessageActionMenuGeometry ConversationMessageActionMenuGeometry::place(
    int actionCount, QPointF pointer, int windowWidth, int topInset, int cellWidth)
{
    const ConversationMessageActionStyle &style = ConversationMessageActionStyle::standard();
    const int cell = std::max(style.cellExtent, cellWidth);
    const int margin = style.screenMargin;
    ConversationMessageActionMenuGeometry geometry;
    // The column clamp needs an upper bound of at least 1, so an empty menu leaves here with no
    // columns and a null panel.
    if (actionCount <= 0)
        return geometry;
    geometry.columns = std::clamp((windowWidth - 2 * margin) / cell, 1, actionCount);
    geometry.rows = (actionCount + geometry.columns - 1) / geometry.columns;
    const int width = geometry.columns * cell;
    const int height = geometry.rows * style.cellExtent;
    // NaN would slip through the comparisons below and cannot be rounded to a pixel, so the menu
    // is placed as for a pointer in the top left corner.
    if (std::isnan(pointer.x()) || std::isnan(pointer.y()))
        pointer = QPointF(margin, topInset + margin);
    const double wantedLeft = pointer.x() - width / 2.0;
    const int highestLeft = windowWidth - width - margin;
    // A window narrower than a cell and both margins leaves no valid range: the menu keeps the left margin.
    const double left = highestLeft < margin ? margin : std::clamp(wantedLeft, double(margin), double(highestLeft));
    double top = pointer.y() - height - style.pointerGap;
    if (top < topInset + margin)
        top = pointer.y() + style.pointerGap;
    geometry.panel = QRect(int(std::lround(left)), int(std::lround(top)), width, height);
    return geometry;
}

// Rounds the widest label up before padding both sides: 50.3 px gives 51 + 12 = 63, while 40 px
// gives only 52 and falls back to 58.
int ConversationMessageActionMenuGeometry::cellWidthFor(const QStringList &labels)
{
    const ConversationMessageActionStyle &style = ConversationMessageActionStyle::standard();
    const QFontMetricsF metrics(style.label.font);
    qreal widest = 0;
    for (const QString &label : labels)
        widest = std::max(widest, metrics.horizontalAdvance(label));
    return std::max(style.cellExtent, int(std::ceil(widest)) + 2 * style.labelPadding);
}

ConversationMessageActionMenu::ConversationMessageActionMenu(
    QWidget *anchor, const QList<ConversationMessageAction> &actions, QPoint pointer)
    : NuvoOverlay(anchor, QColor(Qt::transparent))
    , m_count(int(actions.size()))
{
    const ConversationMessageActionStyle &style = ConversationMessageActionStyle::standard();
    setObjectName(QStringLiteral("conversation_message_actions"));
    setAccessibleName(QStringLiteral("关闭消息操作菜单"));
    m_pointer = host() ? host()->mapFromGlobal(pointer) : pointer;

    m_panel = new QFrame(this);
    m_panel->setObjectName(QStringLiteral("conversation_message_actions_panel"));
    // Each arg() fills the lowest marker left, so the calls must keep the order %1 to %5; the
    // radius fills both places marked %2.
    m_panel->setStyleSheet(QStringLiteral("#conversation_message_actions_panel { background: %1; border-radius: %2px; }"
                                          "QToolButton { background: transparent; border: none; color: %3; %4 }"
                                          "QToolButton:hover, QToolButton:pressed { background: %5; border-radius: %2px; }")
                               .arg(nuvoCssColor(style.panel))
                               .arg(style.cornerRadius)
                               .arg(nuvoCssColor(style.foreground))
                               .arg(style.label.styleSheet())
                               .arg(nuvoCssColor(style.cellHover)));
    auto *shadow = new QGraphicsDropShadowEffect(m_panel);
    shadow->setBlurRadius(style.elevation * 2);
    shadow->setOffset(0, style.elevation / 2);
    shadow->setColor(style.shadow);
    m_panel->setGraphicsEffect(shadow);

    QStringList labels;
    for (const ConversationMessageAction &action : actions)
        labels.append(action.label);
    const int cellWidth = ConversationMessageActionMenuGeometry::cellWidthFor(labels);
    // Without a host the width is 0, which place() turns into a single column at the left margin.
    m_geometry = ConversationMessageActionMenuGeometry::place(
        m_count, m_pointer, host() ? host()->width() : 0, 0, cellWidth);
    const int columns = std::max(1, m_geometry.columns);
    auto *grid = new QGridLayout(m_panel);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    for (int i = 0; i < m_count; ++i) {
        const ConversationMessageAction &action = actions.at(i);
        auto *cell = new QToolButton(m_panel);
        cell->setObjectName(QStringLiteral("conversation_message_action_%1").arg(i));
        cell->setText(action.label);
        cell->setAccessibleName(action.label);
        cell->setIcon(ConversationMessageActionIcons::icon(action.icon, style.foreground, style.iconSize));
        cell->setIconSize(QSize(style.iconSize, style.iconSize));
        cell->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        // The same width place() counted with, so cells without margins or spacing fill the panel
        // exactly.
        cell->setFixedSize(cellWidth, style.cellExtent);
        cell->setCursor(Qt::PointingHandCursor);
        cell->setFocusPolicy(Qt::NoFocus);
        connect(cell, &QToolButton::clicked, this, [this, i] { finish(i); });
        // Row by row: with four columns, action 5 lands in row 1, column 1.
        grid->addWidget(cell, i / columns, i % columns);
    }
}

QRect ConversationMessageActionMenu::contentRect() const
{
    return m_panel ? m_panel->geometry() : QRect();
}

void ConversationMessageActionMenu::layoutContent()
{
    if (!m_panel)
        return;
    // Placed once, when the menu opens: the page closes it on every scroll, and a resize leaves it where it was.
    m_panel->setGeometry(m_geometry.panel);
    m_panel->raise();
}
