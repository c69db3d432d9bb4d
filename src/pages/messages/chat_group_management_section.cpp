#include "pages/messages/chat_group_management_section.h"

#include "async/fire_and_forget.h"
#include "components/common/anchored_action_menu.h"
#include "components/common/nuvo_icons.h"
#include "components/messages/chat_group_screen_style.h"
#include "components/messages/chat_group_screen_views.h"
#include "constants/theme/nuvo_theme.h"
#include "platform/session/session_providers.h"
#include "routes/app_router.h"
#include "stores/messages/user_display_name_context.h"
#include "utils/text.h"
#include "viewmodels/messages/chat_group_detail_rules.h"
#include "viewmodels/messages/chat_group_management_lists_view_model.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QPushButton *sectionButton(const QString &text, NuvoButtonKind kind, const QString &key, QWidget *parent)
{
    const ChatGroupScreenStyle &s = ChatGroupScreenStyle::standard();
    auto *button = new QPushButton(text, parent);
    button->setObjectName(key);
    NuvoTheme::setButtonKind(button, kind);
    // The kit's buttons are full-height; these sit beside a row's text.
    button->setStyleSheet(QStringLiteral("QPushButton { min-height: %1px; max-height: %1px; border-radius: %2px;"
                                         " padding: 0px %3px; font-size: %4px; }")
                              .arg(s.smallButtonHeight)
                              .arg(s.smallButtonHeight / 2)
                              .arg(s.smallButtonPadding)
                              .arg(s.smallButton.pixelSize()));
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// "重试" beside a grey message.
QWidget *inlineRetry(const QString &message, const QString &key, std::function<void()> retry, QWidget *parent)
{
    const ChatGroupScreenStyle &s = ChatGroupScreenStyle::standard();
    auto *row = new QWidget(parent);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(chatGroupLabel(message, s.mutedText, row));
    auto *button = sectionButton(QStringLiteral("重试"), NuvoButtonKind::Text, key, row);
    QObject::connect(button, &QPushButton::clicked, row, std::move(retry));
    line->addWidget(button);
    line->addStretch(1);
    return row;
}

// The list's "加载更多", or the disabled "加载中..." while a page loads.
QWidget *loadMoreButton(bool loadingMore, const QString &key, std::function<void()> more, QWidget *parent)
{
    auto *button = sectionButton(
        loadingMore ? QStringLiteral("加载中...") : QStringLiteral("加载更多"), NuvoButtonKind::Text, key, parent);
    button->setEnabled(!loadingMore);
    QObject::connect(button, &QPushButton::clicked, parent, std::move(more));
    return button;
}

// What the rows show, in one text: equal texts draw the same rows.
QString signatureOf(const ChatGroupManagementListsState &state)
{
    QStringList fields;
    const auto flags = [&](bool loading, bool failed, bool hasMore, bool loadingMore) {
        fields.append(QStringLiteral("%1%2%3%4").arg(int(loading)).arg(int(failed)).arg(int(hasMore)).arg(int(loadingMore)));
    };
    const auto &applications = state.applications;
    flags(applications.loading, applications.failed, applications.hasMore, applications.loadingMore);
    for (const ChatGroupJoinApplication &item : applications.items)
        fields.append(QString::number(item.id) + u'|' + item.nickname + u'|' + item.applicationMessage + u'|'
            + item.requestSource);
    const auto &members = state.members;
    flags(members.loading, members.failed, members.hasMore, members.loadingMore);
    for (const ChatGroupMember &member : members.items)
        fields.append(QString::number(member.userId) + u'|' + member.nickname + u'|' + member.role + u'|' + member.status
            + u'|' + QString::number(member.isMuted()) + u'|' + QString::number(state.pendingMemberIds.contains(member.userId)));
    return fields.join(u'\n');
}

} // namespace

ChatGroupManagementSection::ChatGroupManagementSection(
    ChatGroupManagementListsViewModel *viewModel, QPointer<AppRouter> router, QWidget *parent)
    : QWidget(parent)
    , m_viewModel(viewModel)
    , m_router(std::move(router))
{
    setObjectName(QStringLiteral("chat_group_management_section"));
    m_viewModel->setParent(this);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_viewModel->subscribe(this, [this](const ChatGroupManagementListsState &) { scheduleRender(); });
    // A remark that changes renames the rows.
    UserDisplayNameContext::onNamesChanged(this, [this] {
        m_drawn.clear();
        scheduleRender();
    });
}

void ChatGroupManagementSection::scheduleRender()
{
    if (m_renderQueued)
        return;
    m_renderQueued = true;
    // Rows are replaced once control is back in the loop: a clicked button is never deleted under its handler.
    QTimer::singleShot(0, this, [this] {
        m_renderQueued = false;
        render();
    });
}

void ChatGroupManagementSection::render()
{
    const ChatGroupScreenStyle &s = ChatGroupScreenStyle::standard();
    const ChatGroupManagementListsState &state = m_viewModel->state();
    // Rows are drawn anew only when what they show changed: an open member menu keeps its anchor.
    const QString drawn = signatureOf(state);
    if (m_content && drawn == m_drawn)
        return;
    m_drawn = drawn;
    auto *content = new QWidget(this);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(s.cardGap);
    column->addWidget(chatGroupLabel(QStringLiteral("社群管理"), s.sectionLabel, content));
    column->addWidget(applicationsPanel(state));
    column->addWidget(membersPanel(state));
    if (m_content) {
        m_column->removeWidget(m_content);
        m_content->hide();
        m_content->deleteLater();
    }
    m_content = content;
    m_column->addWidget(content);
}

QWidget *ChatGroupManagementSection::applicationsPanel(const ChatGroupManagementListsState &state)
{
    const ChatGroupScreenStyle &s = ChatGroupScreenStyle::standard();
    auto *card = new ChatGroupCard(QStringLiteral("入群申请"));
    card->setObjectName(QStringLiteral("chat_group_applications_panel"));
    QVBoxLayout *column = card->column();
    const auto &list = state.applications;
    if (list.loading && list.items.isEmpty()) {
        column->addWidget(chatGroupLabel(QStringLiteral("加载中..."), s.mutedText, card));
        return card;
    }
    if (list.failed) {
        column->addWidget(inlineRetry(
            QStringLiteral("申请加载失败"), QStringLiteral("chat_group_applications_retry"),
            [this] { m_viewModel->retryApplications(); }, card));
        return card;
    }
    if (list.items.isEmpty())
        column->addWidget(chatGroupLabel(QStringLiteral("暂无待审核申请"), s.mutedText, card));
    for (const ChatGroupJoinApplication &application : list.items) {
        auto *tile = new QWidget(card);
        tile->setObjectName(QStringLiteral("chat_group_application_%1").arg(application.id));
        auto *row = new QHBoxLayout(tile);
        row->setContentsMargins(0, 0, 0, 0);
        auto *texts = new QVBoxLayout;
        const QString name = UserDisplayNameContext::userName(
            this, application.nickname, UserDisplayNameArgs { .userId = application.userId });
        texts->addWidget(chatGroupLabel(name, s.memberName, tile));
        if (application.isMemberInvite())
            texts->addWidget(chatGroupLabel(QStringLiteral("群成员邀请 · 待群主或群管审核"), s.memberMeta, tile));
        if (!Text::trim(application.applicationMessage).isEmpty()) {
            QLabel *message = chatGroupLabel(application.applicationMessage, s.mutedText, tile);
            message->setWordWrap(true);
            texts->addWidget(message);
        }
        row->addLayout(texts, 1);
        auto *reject = sectionButton(QStringLiteral("拒绝"), NuvoButtonKind::Outlined,
            QStringLiteral("chat_group_application_reject_%1").arg(application.id), tile);
        auto *approve = sectionButton(QStringLiteral("通过"), NuvoButtonKind::Filled,
            QStringLiteral("chat_group_application_approve_%1").arg(application.id), tile);
        connect(reject, &QPushButton::clicked, this, [this, application] {
            fireAndForget(m_viewModel->decideApplication(application, QStringLiteral("reject")));
        });
        connect(approve, &QPushButton::clicked, this, [this, application] {
            fireAndForget(m_viewModel->decideApplication(application, QStringLiteral("approve")));
        });
        row->addWidget(reject);
        row->addWidget(approve);
        column->addWidget(tile);
    }
    if (list.hasMore)
        column->addWidget(loadMoreButton(
                              list.loadingMore, QStringLiteral("chat_group_applications_more"),
                              [this] { fireAndForget(m_viewModel->loadMoreApplications()); }, card),
            0, Qt::AlignHCenter);
    return card;
}

QWidget *ChatGroupManagementSection::membersPanel(const ChatGroupManagementListsState &state)
{
    const ChatGroupScreenStyle &s = ChatGroupScreenStyle::standard();
    auto *card = new ChatGroupCard(QStringLiteral("成员管理"));
    card->setObjectName(QStringLiteral("chat_group_members_panel"));
    QVBoxLayout *column = card->column();
    const auto &list = state.members;
    if (list.loading && list.items.isEmpty()) {
        column->addWidget(chatGroupLabel(QStringLiteral("加载中..."), s.mutedText, card));
        return card;
    }
    if (list.failed) {
        column->addWidget(inlineRetry(
            QStringLiteral("成员加载失败"), QStringLiteral("chat_group_members_retry"),
            [this] { m_viewModel->retryMembers(); }, card));
        return card;
    }
    if (list.items.isEmpty())
        column->addWidget(chatGroupLabel(QStringLiteral("暂无成员"), s.mutedText, card));
    for (const ChatGroupMember &member : list.items) {
        QWidget *tile = memberTile(m_viewModel->shownMember(member), state.pendingMemberIds.contains(member.userId));
        tile->setParent(card);
        column->addWidget(tile);
    }
    if (list.hasMore)
        column->addWidget(loadMoreButton(
                              list.loadingMore, QStringLiteral("chat_group_members_more"),
                              [this] { fireAndForget(m_viewModel->loadMoreMembers()); }, card),
            0, Qt::AlignHCenter);
    return card;
}

QWidget *ChatGroupManagementSection::memberTile(const ChatGroupMember &member, bool pending)
{
    const ChatGroupScreenStyle &s = ChatGroupScreenStyle::standard();
    auto *tile = new QWidget;
    tile->setObjectName(QStringLiteral("chat_group_member_%1").arg(member.userId));
    tile->setMinimumHeight(s.memberRowHeight);
    auto *row = new QHBoxLayout(tile);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(s.rowGap + s.rowGap / 2);
    const QString name
        = UserDisplayNameContext::userName(this, member.nickname, UserDisplayNameArgs { .userId = member.userId });
    auto *avatar = new ChatGroupInitialAvatar(name, tile);
    avatar->setObjectName(QStringLiteral("chat_group_detail_member_avatar_%1").arg(member.userId));
    avatar->setAccessibleName(QStringLiteral("查看") + name + QStringLiteral("的个人主页"));
    if (member.userId >= 1) {
        avatar->setCursor(Qt::PointingHandCursor);
        const qint64 userId = member.userId;
        connect(avatar, &ChatGroupInitialAvatar::clicked, this,
            [this, userId] { fireAndForget(m_viewModel->openProfile(userId)); });
    } else {
        avatar->setEnabled(false);
    }
    row->addWidget(avatar);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    texts->addWidget(chatGroupLabel(name, s.memberName, tile));
    QString subtitle = ChatGroupDetailRules::roleLabel(member.role) + QStringLiteral(" · ")
        + ChatGroupDetailRules::statusLabel(member.status);
    if (member.isMuted())
        subtitle += QStringLiteral(" · 禁言中");
    texts->addWidget(chatGroupLabel(subtitle, s.memberMeta, tile));
    row->addLayout(texts, 1);
    if (member.role == u"owner") {
        row->addWidget(chatGroupBadge(QStringLiteral("群主"), tile));
        return tile;
    }
    auto *actions = new QToolButton(tile);
    actions->setObjectName(QStringLiteral("chat_group_member_actions_%1").arg(member.userId));
    actions->setToolTip(QStringLiteral("成员操作"));
    actions->setAutoRaise(true);
    actions->setCursor(Qt::PointingHandCursor);
    actions->setIcon(NuvoIcons::icon(NuvoIconShape::More, s.ink, s.iconSize));
    actions->setEnabled(!pending);
    connect(actions, &QToolButton::clicked, this, [this, actions, member] { openMenu(actions, member); });
    row->addWidget(actions);
    return tile;
}

void ChatGroupManagementSection::openMenu(QWidget *anchor, const ChatGroupMember &member)
{
    const ChatGroupScreenStyle &s = ChatGroupScreenStyle::standard();
    QList<AnchoredActionMenuEntry<QString>> entries;
    for (const ChatGroupMemberMenuEntry &entry :
        ChatGroupManagementListsViewModel::menuFor(member, m_viewModel->myRole())) {
        const NuvoIconShape icon = entry.value == u"mute" ? NuvoIconShape::Bell
            : entry.value == u"remove"                    ? NuvoIconShape::RemoveCircle
                                                          : NuvoIconShape::Person;
        entries.append({ entry.value, NuvoIcons::icon(icon, s.ink, s.iconSize), entry.label,
            QStringLiteral("group_member_action_") + entry.value });
    }
    const QPointer<ChatGroupManagementSection> self(this);
    const QPointer<QWidget> at(anchor);
    fireAndForget([](QPointer<ChatGroupManagementSection> owner, QPointer<QWidget> button,
                      QList<AnchoredActionMenuEntry<QString>> rows, ChatGroupMember chosenFor) -> QCoro::Task<void> {
        if (!owner || !button)
            co_return;
        const SessionIdentity openedUnder = owner->m_viewModel->sessionIdentity();
        const std::optional<QString> chosen
            = co_await showAnchoredActionMenu<QString>(button, rows, QStringLiteral("group_member_actions_surface"));
        if (!owner || !chosen)
            co_return;
        // The member as the list holds it now: a version that moved on meanwhile is the one to send.
        for (const ChatGroupMember &listed : owner->m_viewModel->state().members.items)
            if (listed.userId == chosenFor.userId)
                chosenFor = listed;
        co_await owner->m_viewModel->runMenuChoice(chosenFor, *chosen, openedUnder);
    }(self, at, entries, member));
}
