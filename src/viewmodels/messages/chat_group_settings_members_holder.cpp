/*
 * Loads a group's members role by role, guards the opening of the member sheet and of profiles,
 * and creates invite codes for display. Loaded members go into the screen's state, while this
 * holder's own state has just the two opening flags. Work that outlives a suspension watches the
 * screen or the holder through a QPointer and checks it before writing back. The invite code runs
 * inside the screen's guard; the sheet and profile openings do not.
 */
#include "viewmodels/messages/chat_group_settings_members_holder.h"

#include "api/chat/chat_group_repository.h"
#include "api/chat/chat_group_repository_providers.h"
#include "platform/crypto/crypto.h"
#include "platform/session/session_providers.h"
#include "platform/session/session_store.h"
#include "providers/provider_container.h"
#include "viewmodels/messages/chat_group_settings_view_model.h"

#include <QPointer>
#include <QSet>
#include <QTimer>

namespace {

constexpr QStringView kChatGroupSettingsRoles[] = { u"owner", u"admin", u"member" };

} // namespace

ChatGroupSettingsMembersHolder::ChatGroupSettingsMembersHolder(ChatGroupSettingsContext &context, ChatGroupSettingsViewModel &screen)
    : ChatGroupSettingsSectionHolder(ChatGroupSettingsMembersState {}, context, screen)
{
}

ChatGroupSettingsMembersHolder::~ChatGroupSettingsMembersHolder() = default;

QCoro::Task<void> ChatGroupSettingsMembersHolder::loadAllMembers()
{
    const ChatGroupSettingsState &group = screen().state();
    // isActive() is tested first, before detail is dereferenced for the count.
    if (!group.isActive() || group.members.size() >= group.detail->memberCount)
        co_return;
    // The result is written to the screen, so the screen's lifetime is watched here and not the
    // holder's. The repository and the group id are locals too, so the loop does not go through
    // this after a suspension.
    const QPointer<ChatGroupSettingsViewModel> screen(&this->screen());
    const std::shared_ptr<ChatGroupRepository> repository = m_context.container().read(chatGroupRepositoryProvider);
    const qint64 groupId = m_context.chatGroupId();
    QList<ChatGroupMember> loaded;
    for (const QStringView roleName : kChatGroupSettingsRoles) {
        const QString role = roleName.toString();
        std::optional<QString> cursor;
        QSet<QString> used;
        while (true) {
            auto fetching = repository->fetchMembers(groupId, QStringLiteral("active"), ChatGroupMemberQuery { cursor, {}, role });
            const CursorPage<ChatGroupMember> page = co_await std::move(fetching);
            loaded += page.items;
            const QString next = page.nextCursor.value_or(QString()).trimmed();
            // Ends the role on the last page, on a blank cursor, or on a cursor already followed,
            // which would otherwise repeat the same pages without end.
            if (!page.hasMore || next.isEmpty() || used.contains(next))
                break;
            used.insert(next);
            cursor = next;
        }
    }
    // Duplicates are merged by id after the last page; until then the screen keeps its previous
    // members.
    if (screen)
        screen->update([&](ChatGroupSettingsState &s) { s.members = chatGroupMembersForDisplay(mergeChatGroupMembersById(loaded)); });
}

QCoro::Task<std::optional<qint64>> ChatGroupSettingsMembersHolder::showAllMembers(OpenSheet open)
{
    if (!screen().state().isActive() || state().allMembersOpening || !m_context.isCurrent())
        co_return std::nullopt;
    const QPointer<ChatGroupSettingsMembersHolder> self(this);
    setFlag(&ChatGroupSettingsMembersState::allMembersOpening, true);
    std::optional<qint64> chosen;
    try {
        // An exception from the sheet leaves chosen empty, so the caller sees the same result as a
        // sheet closed without a tap.
        chosen = co_await open();
    } catch (...) {
    }
    if (self)
        self->setFlag(&ChatGroupSettingsMembersState::allMembersOpening, false);
    co_return chosen;
}

bool ChatGroupSettingsMembersHolder::beginProfileOpening(qint64 userId)
{
    // Refuses ids of zero or below, a second opening in the same turn, a page no longer current,
    // and a page or session without a signed-in user.
    if (userId <= 0 || state().profileOpening || !m_context.isCurrent()
        || m_context.pageIdentity().userId.value_or(QString()).isEmpty()
        || !m_context.container().read(sessionStoreProvider).isAuthenticated())
        return false;
    setFlag(&ChatGroupSettingsMembersState::profileOpening, true);
    const QPointer<ChatGroupSettingsMembersHolder> self(this);
    // A zero timeout fires when control returns to the event loop, so a double tap handled in one
    // turn opens one profile, and a later tap is accepted again.
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->setFlag(&ChatGroupSettingsMembersState::profileOpening, false);
    });
    return true;
}

QCoro::Task<void> ChatGroupSettingsMembersHolder::showInviteCode(ShowInviteCode show)
{
    if (!screen().state().isManager())
        co_return;
    const QPointer<ChatGroupSettingsViewModel> screen(&this->screen());
    ChatGroupSettingsContext *context = &m_context;
    auto body = [screen, context, show]() -> QCoro::Task<void> {
        const std::shared_ptr<ChatGroupRepository> repository = context->container().read(chatGroupRepositoryProvider);
        // A fresh UUID goes with each request, so two calls are never sent under the same one.
        auto creating = repository->createInviteCode(context->chatGroupId(), Crypto::uuidV4());
        const ChatGroupInviteCode code = co_await std::move(creating);
        if (!screen)
            co_return;
        // A code that cannot be displayed ends in a toast, and show is not called.
        if (!code.canDisplay()) {
            context->toast(kInviteCodeGone);
            co_return;
        }
        co_await show(*screen->state().detail, code);
    };
    co_await screen->guard(std::move(body), std::nullopt);
}
