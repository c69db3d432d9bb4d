/*
 * Runs the overflow button of a profile: a click opens the anchored menu, the chosen row goes to
 * perform(), and a removal or block passes through its confirmation to the shared view model. The
 * view model's state changes come back through setBusy(), which keeps the flag, the enabled state,
 * the spinner and the icon in step. Both coroutines can outlast the button, so after each wait
 * they check a QPointer before touching it.
 */
#include "components/friends/user_relationship_menu.h"

#include "async/fire_and_forget.h"
#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_spinner.h"
#include "components/friends/relationship_confirmations.h"
#include "components/friends/relationship_style.h"
#include "viewmodels/friends/user_relationship_view_model.h"

#include <QPainter>
#include <QPointer>

UserRelationshipMenu::UserRelationshipMenu(
    std::shared_ptr<UserRelationshipViewModel> model, QString displayName, bool isFriend, QWidget *parent)
    : QToolButton(parent)
    , m_model(std::move(model))
    , m_displayName(std::move(displayName))
    , m_isFriend(isFriend)
{
    const RelationshipStyle &s = RelationshipStyle::standard();
    setObjectName(QStringLiteral("user_relationship_menu"));
    setToolTip(QStringLiteral("用户操作"));
    setAccessibleName(QStringLiteral("用户操作"));
    setAutoRaise(true);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(s.menuButtonSize, s.menuButtonSize);
    setIconSize(QSize(s.menuIconSize, s.menuIconSize));
    m_spinner = new NuvoSpinner(s.menuSpinnerSize, s.menuSpinnerStroke, s.menuIcon, this);
    m_spinner->hide();
    refreshIcon();
    connect(this, &QToolButton::clicked, this, [this] { fireAndForget(openMenu()); });
    // The view model is the only source of the busy state, so work started elsewhere on the same
    // model disables this button too.
    connect(m_model.get(), &StateHolderBase::stateChanged, this, [this] { setBusy(m_model->isBusy()); });
}

UserRelationshipMenu::~UserRelationshipMenu() = default;

void UserRelationshipMenu::setIconColor(const QColor &color)
{
    m_iconColor = color;
    refreshIcon();
}

void UserRelationshipMenu::setBackgroundColor(const QColor &color)
{
    m_background = color;
    update();
}

void UserRelationshipMenu::refreshIcon()
{
    const RelationshipStyle &s = RelationshipStyle::standard();
    // An empty icon makes room for the spinner, which sits in the same place; without a colour set
    // by setIconColor() the style's colour applies.
    setIcon(m_busy ? QIcon() : NuvoIcons::icon(NuvoIconShape::More, m_iconColor.value_or(s.menuIcon), s.menuIconSize));
}

void UserRelationshipMenu::setBusy(bool busy)
{
    // The flag must change before refreshIcon(), which reads it to choose between the icon and
    // nothing.
    m_busy = busy;
    setEnabled(!busy);
    m_spinner->setVisible(busy);
    refreshIcon();
}

QList<AnchoredActionMenuEntry<RelationshipAction>> UserRelationshipMenu::entries() const
{
    const RelationshipStyle &s = RelationshipStyle::standard();
    QList<AnchoredActionMenuEntry<RelationshipAction>> rows;
    if (m_shareHomepage) {
        rows.append({ RelationshipAction::shareHomepage,
            NuvoIcons::icon(NuvoIconShape::Share, s.menuRowIcon, s.menuIconRowSize), QStringLiteral("分享主页"),
            QStringLiteral("user_relationship_share_homepage") });
    }
    if (m_isFriend) {
        rows.append({ RelationshipAction::removeFriend, NuvoIcons::icon(NuvoIconShape::Person, s.menuRowIcon, s.menuIconRowSize),
            QStringLiteral("删除好友"), QStringLiteral("user_relationship_remove_friend") });
    }
    rows.append({ RelationshipAction::block, NuvoIcons::icon(NuvoIconShape::CancelCircle, s.menuDangerIcon, s.menuIconRowSize),
        QStringLiteral("加入黑名单"), QStringLiteral("user_relationship_block") });
    return rows;
}

QCoro::Task<void> UserRelationshipMenu::openMenu()
{
    if (m_busy)
        co_return;
    // The button may be destroyed while the menu is open; perform() uses members, so it may only
    // be called once this pointer is known to be alive.
    const QPointer<UserRelationshipMenu> self(this);
    auto choosing = showAnchoredActionMenu<RelationshipAction>(
        this, entries(), QStringLiteral("user_relationship_menu_surface"));
    const std::optional<RelationshipAction> chosen = co_await std::move(choosing);
    if (!self || !chosen)
        co_return;
    auto performing = perform(*chosen);
    co_await std::move(performing);
}

QCoro::Task<void> UserRelationshipMenu::perform(RelationshipAction action)
{
    // Checked again although openMenu() did so, because the model can become busy while the menu
    // is open, and because perform() can be called directly.
    if (m_busy)
        co_return;
    if (action == RelationshipAction::shareHomepage) {
        // Sharing needs no confirmation and does not emit completed().
        if (m_shareHomepage)
            m_shareHomepage();
        co_return;
    }
    const QPointer<UserRelationshipMenu> self(this);
    QCoro::Task<bool> running = action == RelationshipAction::removeFriend
        ? confirmAndRemoveFriend(this, m_model, m_displayName)
        : confirmAndBlockUser(this, m_model, m_displayName);
    const bool done = co_await std::move(running);
    // A result of false ends quietly; the success signal also needs the button to exist still.
    if (done && self)
        Q_EMIT self->completed();
}

void UserRelationshipMenu::paintEvent(QPaintEvent *event)
{
    if (m_background) {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(*m_background);
        // The circle is drawn before the base class paints, so the icon lands on top. The inset of
        // 1 px keeps the smoothed edge inside the widget: a 40 px button gets a 38 px circle.
        painter.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
    QToolButton::paintEvent(event);
}

void UserRelationshipMenu::resizeEvent(QResizeEvent *event)
{
    QToolButton::resizeEvent(event);
    const QSize hint = m_spinner->sizeHint();
    // Centres the spinner by hand, as no layout does it: a hint of 18 px in a 40 px button starts
    // at (40 - 18) / 2 = 11.
    m_spinner->setGeometry((width() - hint.width()) / 2, (height() - hint.height()) / 2, hint.width(), hint.height());
}
