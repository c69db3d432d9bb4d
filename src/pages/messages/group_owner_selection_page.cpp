/*
 * Lets the user pick a group member and closes the page with that member as its result; the
 * handover itself is not done here. The search text goes to the view model, and its state changes,
 * like changes of display names, only schedule a rebuild of the list. The rebuild makes every row
 * anew from the current state. A tap on a row then checks that picking is allowed and that this
 * page is the current one before it leaves.
 */
#include "pages/messages/group_owner_selection_page.h"

#include "async/fire_and_forget.h"
#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_input_decoration.h"
#include "components/common/nuvo_label.h"
#include "components/common/nuvo_screen_frame.h"
#include "components/common/nuvo_rebuilt_scroll_area.h"
#include "components/common/nuvo_secondary_app_bar.h"
#include "components/common/nuvo_spinner.h"
#include "components/messages/chat_group_screen_style.h"
#include "components/messages/chat_group_screen_views.h"
#include "constants/theme/nuvo_theme.h"
#include "providers/provider_container.h"
#include "routes/app_router.h"
#include "stores/messages/user_display_name_context.h"
#include "utils/clock.h"
#include "viewmodels/messages/group_owner_selection_view_model.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>

namespace {

// A candidate row: a click anywhere chooses it.
class OwnerCandidateTile final : public QWidget {
public:
    // Filled in by memberTile(); while it is empty a click does nothing more than the default
    // handling.
    std::function<void()> onTap;

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && onTap)
            onTap();
        QWidget::mouseReleaseEvent(event);
    }
};

} // namespace

// Becomes the parent of the view model, which must not be shared with another page. The router is
// only watched.
GroupOwnerSelectionPage::GroupOwnerSelectionPage(
    GroupOwnerSelectionViewModel *viewModel, QPointer<AppRouter> router, QWidget *parent)
    : QWidget(parent)
    , m_viewModel(viewModel)
    , m_router(std::move(router))
{
    setObjectName(QStringLiteral("group_owner_selection_page"));
    m_viewModel->setParent(this);
    const ChatGroupScreenStyle &s = ChatGroupScreenStyle::standard();
    NuvoScreenFrameOptions frameOptions;
    frameOptions.title = QStringLiteral("选择新群主");
    frameOptions.background = s.pageBackground;
    // Centred, and no wider than the detail page's content, on a wide window.
    frameOptions.columnMaxWidth = s.contentMaxWidth;
    NuvoScreenFrame *screen = NuvoScreenFrame::on(this, std::move(frameOptions));
    NuvoSecondaryAppBar *bar = screen->appBar();
    bar->setLeadingTooltip(QStringLiteral("返回"));
    connect(bar, &NuvoSecondaryAppBar::leadingPressed, this, [this] {
        // Leaves without a value, unlike choose(), so the opener can tell going back from a pick.
        if (m_router)
            m_router->pop();
    });
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(s.pagePadding, s.pagePadding, s.pagePadding, 0);
    column->setSpacing(s.rowGap);
    m_search = new QLineEdit;
    m_search->setObjectName(QStringLiteral("group_owner_selection_search"));
    nuvoInputDecoration(QStringLiteral("搜索群成员"), {}, true).applyTo(m_search);
    m_search->setFixedHeight(s.searchHeight);
    // textChanged covers typing, pasting and clearing alike, and hands over the whole text each
    // time.
    connect(m_search, &QLineEdit::textChanged, m_viewModel, &GroupOwnerSelectionViewModel::search);
    column->addWidget(m_search);
    // The scroll area calls buildList() whenever it rebuilds, so no code here updates single rows.
    m_list = new NuvoRebuiltScrollArea([this] { return buildList(); });
    m_list->setObjectName(QStringLiteral("group_owner_selection_list"));
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    column->addWidget(m_list, 1);
    screen->setBody(body);

    // Names are looked up while a row is built, so a changed name shows only after a rebuild, even
    // though the view model's state is the same.
    UserDisplayNameContext::onNamesChanged(this, [this] { m_list->scheduleRebuild(); });
    m_viewModel->subscribe(this, [this](const GroupOwnerSelectionState &) { m_list->scheduleRebuild(); });
    // Comes after the subscription, so that the first states already reach the list.
    m_viewModel->start();
}

void GroupOwnerSelectionPage::registerPages(AppRouter &router, ProviderContainer &container)
{
    const QPointer<AppRouter> owner(&router);
    ProviderContainer *providers = &container;
    router.registerPage(QStringLiteral("/chat-groups/:chat_group_id/owner-selection"),
        [owner, providers](const RouteState &state) -> QWidget * {
            // A path whose id is not an integer gives no id, and the builder then returns no page.
            const std::optional<qint64> id = state.integerId(QStringLiteral("chat_group_id"));
            if (!id)
                return nullptr;
            return new GroupOwnerSelectionPage(
                new GroupOwnerSelectionViewModel(*providers, *id, Clock::system()), owner);
        });
}

// Does nothing unless the view model allows a pick and this page is the current one. Without the
// page test, a tap that comes when another page is on top would close that page and give it this
// member as its result.
void GroupOwnerSelectionPage::choose(const ChatGroupMember &member)
{
    if (!m_viewModel->maySelect() || !m_router || m_router->currentPage() != this)
        return;
    // The member travels inside a QVariant, so the opener has to read it back as a
    // ChatGroupMember.
    m_router->pop(QVariant::fromValue(member));
}

// Makes a complete new widget tree from the current state: the rows first, then one footer that
// tells how loading stands.
QWidget *GroupOwnerSelectionPage::buildList()
{
    const ChatGroupScreenStyle &s = ChatGroupScreenStyle::standard();
    const GroupOwnerSelectionState &state = m_viewModel->state();
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, s.pagePadding);
    column->setSpacing(0);
    for (const ChatGroupMember &member : state.members)
        column->addWidget(memberTile(member));
    // The order of the tests matters. Loading wins, so a retry shows the spinner and not the old
    // error; a failure comes before hasMore, so it offers a retry even when no more members are
    // expected. Members loaded earlier stay above the footer in each case.
    if (state.loading) {
        column->addWidget(new NuvoSpinner(s.spinnerSize, s.spinnerStroke, s.accent, content), 0, Qt::AlignHCenter);
    } else if (state.failed || state.hasMore) {
        auto *more = new QPushButton(
            state.failed ? QStringLiteral("加载失败，点击重试") : QStringLiteral("加载更多"), content);
        more->setObjectName(QStringLiteral("group_owner_selection_more"));
        NuvoTheme::setButtonKind(more, NuvoButtonKind::Text);
        // Retry and load more are the same call; only the button's text differs.
        connect(more, &QPushButton::clicked, this, [this] { fireAndForget(m_viewModel->load()); });
        column->addWidget(more, 0, Qt::AlignHCenter);
    } else {
        // Reached only when nothing is loading, failed or left to load, so an empty list here
        // means that no member matched and not that the answer is still to come.
        QLabel *end = chatGroupLabel(
            state.members.isEmpty() ? QStringLiteral("没有符合条件的成员") : QStringLiteral("已展示全部成员"),
            s.mutedText, content);
        end->setObjectName(QStringLiteral("group_owner_selection_end"));
        end->setAlignment(Qt::AlignCenter);
        column->addWidget(end);
    }
    // Keeps a short list at the top instead of spreading its rows over the height.
    column->addStretch(1);
    return content;
}

QWidget *GroupOwnerSelectionPage::memberTile(const ChatGroupMember &member)
{
    const ChatGroupScreenStyle &s = ChatGroupScreenStyle::standard();
    auto *tile = new OwnerCandidateTile;
    // The user id makes the name differ from row to row, for example "group_owner_candidate_42".
    tile->setObjectName(QStringLiteral("group_owner_candidate_%1").arg(member.userId));
    tile->setMinimumHeight(s.memberRowHeight);
    tile->setCursor(Qt::PointingHandCursor);
    auto *row = new QHBoxLayout(tile);
    row->setContentsMargins(0, 0, 0, 0);
    // One and a half gaps in whole pixels: 8 gives 12, and 7 gives 10.
    row->setSpacing(s.rowGap + s.rowGap / 2);
    // The name shown is looked up by user id, with the member's nickname passed along; the avatar
    // uses the same name, so the two agree.
    const QString name
        = UserDisplayNameContext::userName(this, member.nickname, UserDisplayNameArgs { .userId = member.userId });
    auto *avatar = new ChatGroupInitialAvatar(name, tile);
    // Lets a click on the avatar go through to the tile, which handles the tap.
    avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(avatar);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    QLabel *title = chatGroupLabel(name, s.memberName, tile);
    title->setWordWrap(true);
    // Caps a wrapped name at two lines: a line spacing of 18 gives 36.
    title->setMaximumHeight(title->fontMetrics().lineSpacing() * 2);
    texts->addWidget(title);
    // Only "admin" has a text of its own; any other role is shown as a plain member.
    texts->addWidget(chatGroupLabel(
        member.role == u"admin" ? QStringLiteral("管理员") : QStringLiteral("群成员"), s.memberMeta, tile));
    row->addLayout(texts, 1);
    auto *circle = new NuvoLabel(tile);
    // The circle is the same for each row, as a tap picks and leaves at once and no selected state
    // is kept.
    circle->setPixmap(NuvoIcons::icon(NuvoIconShape::RadioCircle, s.muted, s.iconSize).pixmap(s.iconSize, s.iconSize));
    row->addWidget(circle);
    const QPointer<GroupOwnerSelectionPage> self(this);
    // The member is copied into the handler, because the list in the state may be replaced while
    // this row still exists.
    tile->onTap = [self, member] {
        if (self)
            self->choose(member);
    };
    return tile;
}
