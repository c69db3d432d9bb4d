/*
 * Shows a card with one row per action below the button that opened it, over a dimmed barrier. The
 * constructor maps the anchor into the host's coordinates and builds the rows, and layoutContent()
 * places the card with cardRect(). A clicked row finishes the overlay with its index in the given
 * items, so the result has meaning only together with that same list.
 */
#include "pages/post/post_action_popover.h"

#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_label.h"
#include "components/common/nuvo_menu_style.h"
#include "components/post/post_comment_style.h"
#include "constants/theme/nuvo_css.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kPostPopoverGap = 4;
constexpr int kPostPopoverBarTop = 56;
constexpr int kPostPopoverMinInset = 12;
constexpr int kPostPopoverDefaultInset = 16;

QColor postPopoverBarrier()
{
    QColor barrier(Qt::black);
    barrier.setAlphaF(0.32f);
    return barrier;
}

QIcon postActionIcon(PostDetailAction action, const QColor &color)
{
    switch (action) {
    case PostDetailAction::share:
        return NuvoIcons::icon(NuvoIconShape::Share, color, 18);
    case PostDetailAction::report:
        return NuvoIcons::icon(NuvoIconShape::Flag, color, 18);
    case PostDetailAction::bookmarkGroup:
        return NuvoIcons::icon(NuvoIconShape::Folder, color, 18);
    case PostDetailAction::deletePost:
        return NuvoIcons::icon(NuvoIconShape::Trash, color, 18);
    // This action takes the account icon after the switch. With no default case, a compiler can
    // warn when an enumerator is added without an icon.
    case PostDetailAction::aboutAuthor:
        break;
    }
    return NuvoIcons::icon(NuvoIconShape::AccountBox, color, 18);
}

} // namespace

QRect PostActionPopover::cardRect(const QRect &button, const QSize &window, int rows, int topInset, int bottomInset)
{
    const PostCommentStyle &s = PostCommentStyle::standard();
    // QRect::bottom() is one less than the real lower edge, hence the + 1: a button at y 10 and 40
    // high has bottom() 49, so the card starts at 49 + 1 + 4 = 54. Without a valid button it
    // starts at topInset + 56 + 4.
    const int top = button.isValid() ? button.bottom() + 1 + kPostPopoverGap : topInset + kPostPopoverBarTop + kPostPopoverGap;
    int rightInset = kPostPopoverDefaultInset;
    if (button.isValid()) {
        // Lines the card up with the button's right edge but keeps 12 pixels free on both sides.
        // In a window 400 wide with a card of 200, a button ending at 390 gives an inset of 10,
        // which is raised to 12. If the window is too narrow for both margins, the right one wins.
        const int upper = window.width() - s.popoverWidth - kPostPopoverMinInset;
        rightInset = std::max(kPostPopoverMinInset, std::min(window.width() - (button.left() + button.width()), upper));
    }
    // Counts one pixel for each divider between rows, so three rows need 3 * popoverRow + 2. The
    // max keeps an empty list from giving -1.
    const int full = rows * s.popoverRow + std::max(rows - 1, 0);
    // Limits the card to the space left below its top; rows beyond that are reached by scrolling.
    // The inner max keeps the upper bound from dropping below 0, which std::clamp does not allow.
    const int height = std::clamp(full, 0, std::max(window.height() - top - bottomInset - 12, 0));
    return {window.width() - rightInset - s.popoverWidth, top, s.popoverWidth, height};
}

PostActionPopover::PostActionPopover(QWidget *anchor, const QList<PostDetailActionItem> &items)
    : NuvoOverlay(anchor, postPopoverBarrier())
    , m_rows(int(items.size()))
{
    const NuvoMenuStyle &menu = NuvoMenuStyle::standard();
    const PostCommentStyle &s = PostCommentStyle::standard();
    setObjectName(QStringLiteral("post-action-overlay"));
    // mapTo() needs the host to be an ancestor of the anchor. If either is missing, the rectangle
    // is not set and cardRect() uses its default position.
    if (anchor && host())
        m_button = QRect(anchor->mapTo(host(), QPoint(0, 0)), anchor->size());
    m_card = new QFrame(this);
    m_card->setObjectName(QStringLiteral("post-action-popover"));
    // The selector names the card because the dividers are QFrames too and would otherwise take on
    // its background and corners.
    m_card->setStyleSheet(QStringLiteral("QFrame#post-action-popover { background-color: %1; border-radius: %2px; }")
                              .arg(nuvoCssColor(menu.surface))
                              .arg(menu.cornerRadius));
    auto *cardLayout = new QVBoxLayout(m_card);
    cardLayout->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(m_card);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto *rows = new QWidget;
    auto *rowsLayout = new QVBoxLayout(rows);
    rowsLayout->setContentsMargins(0, 0, 0, 0);
    rowsLayout->setSpacing(0);
    for (qsizetype i = 0; i < items.size(); ++i) {
        const PostDetailActionItem &item = items.at(i);
        if (i > 0) {
            auto *divider = new QFrame;
            // This height must match the one pixel per divider that cardRect() adds.
            divider->setFixedHeight(1);
            divider->setStyleSheet(QStringLiteral("background: %1;").arg(nuvoCssColor(s.divider)));
            rowsLayout->addWidget(divider);
        }
        const QColor color = item.destructive ? s.liked : menu.foreground;
        auto *button = new QPushButton;
        button->setObjectName(QStringLiteral("post-action-%1").arg(int(item.action)));
        button->setAccessibleName(item.label);
        button->setFixedHeight(s.popoverRow);
        button->setCursor(Qt::PointingHandCursor);
        button->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; text-align: left; }"
                                             " QPushButton:hover, QPushButton:pressed { background-color: %1; }")
                                  .arg(nuvoCssColor(menu.hover)));
        auto *layout = new QHBoxLayout(button);
        layout->setContentsMargins(menu.rowHorizontalPadding, 0, menu.rowHorizontalPadding, 0);
        layout->setSpacing(menu.iconGap);
        auto *icon = new NuvoLabel;
        icon->setPixmap(postActionIcon(item.action, color).pixmap(18, 18));
        // Lets the mouse through to the button underneath, so the whole row reacts to hover and
        // click.
        icon->setAttribute(Qt::WA_TransparentForMouseEvents);
        layout->addWidget(icon);
        auto *label = new NuvoLabel(item.label);
        label->setFont(menu.rowLabel.font);
        label->setStyleSheet(QStringLiteral("color: %1;").arg(nuvoCssColor(color)));
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        layout->addWidget(label, 1);
        connect(button, &QPushButton::clicked, this, [this, i] { finish(int(i)); });
        rowsLayout->addWidget(button);
    }
    // Takes up any spare height, so the rows stay together at the top.
    rowsLayout->addStretch(1);
    m_scroll->setWidget(rows);
    cardLayout->addWidget(m_scroll);
}

QRect PostActionPopover::contentRect() const
{
    return m_card->geometry();
}

// Uses the current overlay size, while the button's rectangle stays as taken in the constructor.
void PostActionPopover::layoutContent()
{
    m_card->setGeometry(cardRect(m_button, size(), m_rows));
}
