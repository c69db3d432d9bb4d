// "邀请成员": the member picker over the user's friends, with the managed groups above the search field for an
// owner or administrator.
#include "pages/messages/member_picker_page.h"

#include "components/messages/chat_group_sources_card.h"
#include "constants/routes/route_state.h"
#include "models/chat/chat_group_summary.h"
#include "providers/provider_container.h"
#include "routes/app_router.h"
#include "utils/page_navigation.h"
#include "viewmodels/messages/invite_chat_group_friends_holder.h"

#include <QBoxLayout>

namespace {

// The managed groups as the card shows them; the card shows only where the user may pick from them.
QWidget *inviteFriendsHeader(InviteChatGroupFriendsHolder *holder, QObject *context)
{
    // The page names its header: the card, which its name styles, sits inside.
    auto *header = new QWidget;
    auto *column = new QVBoxLayout(header);
    column->setContentsMargins(0, 0, 0, 0);
    auto *sources = new ChatGroupSourcesCard(
        QStringLiteral("chat_group_invite_sources"), QStringLiteral("invite_source_group_%1"), header);
    column->addWidget(sources);
    header->hide();
    QObject::connect(sources, &ChatGroupSourcesCard::groupClicked, holder, [holder](qint64 groupId) {
        for (const ChatGroupSummary &group : holder->sourceGroups().value_or(QList<ChatGroupSummary> {}))
            if (group.id == groupId)
                holder->pickFromGroup(group);
    });
    holder->onChanged(context, [holder, header, sources] {
        const std::optional<QList<ChatGroupSummary>> groups = holder->sourceGroups();
        header->setVisible(groups.has_value());
        if (!groups)
            return;
        ChatGroupSourcesContent content;
        if (groups->isEmpty())
            content.state = QStringLiteral("暂无其他可作为成员来源的管理群");
        for (const ChatGroupSummary &group : *groups)
            content.groups.append({ group.id, group.name, QStringLiteral("%1 位 active 成员").arg(group.memberCount) });
        sources->setContent(content);
    });
    return header;
}

} // namespace

void MemberPickerPage::registerInviteFriends(AppRouter &router, ProviderContainer &container)
{
    const QPointer<PageNavigation> navigation(router.pageNavigation());
    ProviderContainer *providers = &container;
    router.registerPage(QStringLiteral("/chat-groups/:chat_group_id/invite-friends"),
        [navigation, providers](const RouteState &state) -> QWidget * {
            const std::optional<qint64> groupId = state.integerId(QStringLiteral("chat_group_id"));
            if (!groupId || *groupId < 1)
                return nullptr;
            auto *holder = new InviteChatGroupFriendsHolder(
                *providers, *groupId, [navigation] { return navigation && navigation->pop(QVariant(true)); });
            holder->setGroupPicker(managedGroupPickerOn(navigation));
            auto *page = new MemberPickerPage(holder, navigation);
            page->setHeader(inviteFriendsHeader(holder, page));
            holder->start();
            return page;
        });
}
