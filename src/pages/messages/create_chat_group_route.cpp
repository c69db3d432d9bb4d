// "发起群聊": the member picker over the user's friends, with the group's picture and the managed groups above
// the search field.
#include "pages/messages/member_picker_page.h"

#include "components/messages/chat_group_avatar_card.h"
#include "components/messages/chat_group_sources_card.h"
#include "components/messages/group_invitee_picker_style.h"
#include "constants/routes/route_state.h"
#include "platform/media/image_picker.h"
#include "platform/media/image_picker_provider.h"
#include "providers/provider_container.h"
#include "routes/app_router.h"
#include "utils/page_navigation.h"
#include "viewmodels/messages/create_chat_group_holder.h"

#include <QBoxLayout>

namespace {

// The managed groups as the card shows them: loading, failed, none, or a tile each.
ChatGroupSourcesContent createGroupSources(const AsyncValue<CreateChatGroupBootstrapData> &bootstrap)
{
    ChatGroupSourcesContent content;
    // Retry is offered after a failure but withdrawn while a new attempt is loading. If older
    // groups are still held, they are listed together with the retry action.
    content.retry = bootstrap.hasError() && !bootstrap.isLoading();
    // Only a first load shows the loading text. A reload that still has a value falls through and
    // keeps its groups on screen.
    if (bootstrap.isLoading() && !bootstrap.hasValue()) {
        content.state = QStringLiteral("正在加载…");
        return content;
    }
    if (bootstrap.hasError() && !bootstrap.hasValue()) {
        content.state = QStringLiteral("管理群暂时加载失败，不影响选择好友");
        return content;
    }
    // Without a value the list is empty here, which gives the same text as a bootstrap that
    // succeeded with no managed groups.
    const QList<ChatGroupSummary> groups = bootstrap.hasValue() ? bootstrap.value().managedGroups : QList<ChatGroupSummary> {};
    if (groups.isEmpty())
        content.state = QStringLiteral("暂无可作为成员来源的管理群");
    for (const ChatGroupSummary &group : groups)
        content.groups.append({ group.id, group.name, QStringLiteral("%1人").arg(group.memberCount) });
    return content;
}

// The group's picture (once it has its first two people) and the managed groups, drawn from the holder.
QWidget *createGroupHeader(CreateChatGroupHolder *holder, QObject *context)
{
    const GroupInviteePickerStyle &style = GroupInviteePickerStyle::standard();
    // Made without a parent. The caller passes it to the page's setHeader, while both cards are
    // children of this widget.
    auto *header = new QWidget;
    auto *column = new QVBoxLayout(header);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(style.gap);
    auto *avatar = new ChatGroupAvatarCard(QStringLiteral("create_chat_group_avatar_row"), header);
    QObject::connect(avatar, &ChatGroupAvatarCard::pickRequested, holder, &CreateChatGroupHolder::pickAvatar);
    QObject::connect(avatar, &ChatGroupAvatarCard::removeRequested, holder, &CreateChatGroupHolder::removeAvatar);
    column->addWidget(avatar);
    auto *sources = new ChatGroupSourcesCard(
        QStringLiteral("create_chat_group_managed_groups"), QStringLiteral("create_chat_group_source_%1"), header);
    QObject::connect(sources, &ChatGroupSourcesCard::retryRequested, holder, &CreateChatGroupHolder::retryBootstrap);
    // The card reports just an id, so the full group is looked up in the holder's state at the
    // moment of the click. An id that is no longer listed, or a bootstrap without a value, does
    // nothing.
    QObject::connect(sources, &ChatGroupSourcesCard::groupClicked, holder, [holder](qint64 groupId) {
        const AsyncValue<CreateChatGroupBootstrapData> &bootstrap = holder->state().bootstrap;
        if (!bootstrap.hasValue())
            return;
        for (const ChatGroupSummary &group : bootstrap.value().managedGroups)
            if (group.id == groupId)
                holder->pickFromGroup(group);
    });
    column->addWidget(sources);
    // The callback holds bare pointers to both cards, so it must not run once the header is gone.
    // The context handed in is the page that receives this header.
    holder->onChanged(context, [holder, avatar, sources] {
        const CreateChatGroupAvatarState picture = holder->avatar();
        avatar->setVisible(picture.shown);
        avatar->setContent({ picture.url, picture.uploading, picture.creating });
        sources->setContent(createGroupSources(holder->state().bootstrap));
    });
    return header;
}

} // namespace

void MemberPickerPage::registerCreateChatGroup(AppRouter &router, ProviderContainer &container)
{
    // The callbacks below can outlive the navigation object, so they keep a QPointer and test it
    // before use. The container is kept as a plain pointer and has to outlive them.
    const QPointer<PageNavigation> navigation(router.pageNavigation());
    ProviderContainer *providers = &container;
    router.registerPage(QStringLiteral("/chat-groups/create"), [navigation, providers](const RouteState &) -> QWidget * {
        CreateChatGroupViewModel::Dependencies deps = CreateChatGroupViewModel::dependenciesFrom(*providers);
        // False tells the caller that nothing was opened because the navigation is gone. A receipt
        // travels as the route's extra value, and a missing one becomes an empty QVariant.
        deps.enter = [navigation](const QString &location, const std::optional<CreatedGroupConversationReceipt> &receipt) {
            if (!navigation)
                return false;
            navigation->go(location, receipt ? QVariant::fromValue(*receipt) : QVariant());
            return true;
        };
        // Goes back if it can. When pop() returns false, the message list is opened instead, so
        // leaving still leads somewhere.
        deps.backToMessages = [navigation] {
            if (navigation && !navigation->pop())
                navigation->go(QStringLiteral("/messages"));
        };
        // The picker needs the page as its parent widget, but the page needs the holder, and the
        // holder needs these dependencies first. The shared box breaks that circle: it is captured
        // empty and filled once the page exists. The QPointer inside reads as null after the page
        // is destroyed.
        auto pageHolder = std::make_shared<QPointer<QWidget>>();
        // A lambda coroutine reads its captures from the closure object, not from its own frame.
        // Both captures are used before the co_await and just local variables after it, so the
        // closure may go away while the picker is open. Keep that order when adding steps.
        deps.pickAvatar = [providers, pageHolder]() -> QCoro::Task<std::optional<PickedImageFile>> {
            ImagePickRequest request;
            request.limit = 1;
            request.imageQuality = 88;
            request.maxSize = QSize(1280, 16384);
            request.title = QStringLiteral("选择群头像");
            request.nameFilter = QStringLiteral("图片 (*.png *.jpg *.jpeg *.webp)");
            const std::shared_ptr<ImagePicker> picker = providers->read(imagePickerProvider);
            if (!picker)
                co_return std::nullopt;
            // The local shared pointer keeps the picker alive during the wait. An empty result
            // ends as nullopt, just like having no picker at all.
            const QList<PickedImageFile> files = co_await picker->pickImages(pageHolder->data(), std::move(request));
            if (files.isEmpty())
                co_return std::nullopt;
            co_return files.front();
        };
        // Holder and page are created inside the builder, so each run of it gets its own pair. The
        // dependencies are moved in and must not be touched below this line.
        auto *holder = new CreateChatGroupHolder(*providers, std::move(deps));
        holder->setGroupPicker(managedGroupPickerOn(navigation));
        auto *page = new MemberPickerPage(holder, navigation);
        *pageHolder = page;
        // Comes last because the header needs the holder for its data and the page as the context
        // of its updates.
        page->setHeader(createGroupHeader(holder, page));
        return page;
    });
}
