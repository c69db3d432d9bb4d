#include "viewmodels/messages/chat_group_settings_view_model.h"

#include "api/chat/chat_group_repository.h"
#include "api/chat/chat_group_repository_providers.h"
#include "api/chat/group_governance_repository.h"
#include "api/client/api_exception.h"
#include "async/fire_and_forget.h"
#include "models/chat/chat_group_conversation_preference.h"
#include "models/chat/chat_group_invite_code.h"
#include "platform/crypto/crypto.h"
#include "platform/session/session_providers.h"
#include "platform/session/session_state.h"
#include "platform/session/session_store.h"
#include "platform/session/session_termination_barrier.h"
#include "providers/provider_container.h"
#include "services/chat/chat_group_membership_refresh_providers.h"
#include "services/im/im_notification_preference_providers.h"
#include "stores/groups/group_access_providers.h"
#include "stores/groups/group_member_nickname_preference.h"
#include "stores/groups/group_override_providers.h"
#include "stores/groups/group_access_store.h"
#include "stores/groups/chat_group_conversation_remarks.h"
#include "stores/groups/chat_group_title_overrides.h"
#include "stores/messages/conversation_pins.h"
#include "stores/navigation/primary_tab_refresh.h"
#include "stores/navigation/primary_tab_refresh_providers.h"
#include "viewmodels/common/screen_action_runner.h"
#include "viewmodels/messages/im_conversation_view_model.h"
#include "viewmodels/messages/im_conversation_view_model_providers.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QTimer>

#include <typeinfo>

namespace {

Q_LOGGING_CATEGORY(lcChatGroupSettings, "nuvo.chat_group_settings")

const QString kActive = QStringLiteral("active");

// "Chat group settings load failed: step=..., error=..." for one failed load step.
void logChatGroupSettingsStep(const char *step, std::exception_ptr error)
{
    QString summary;
    try {
        std::rethrow_exception(error);
    } catch (const ApiException &api) {
        summary = QStringLiteral("error=ApiException, type=%1, code=%2, status=%3")
                      .arg(apiExceptionTypeName(api.type()),
                          api.code() ? QString::number(*api.code()) : QStringLiteral("null"),
                          api.statusCode() ? QString::number(*api.statusCode()) : QStringLiteral("null"));
    } catch (const std::exception &other) {
        summary = QStringLiteral("error=") + QString::fromLatin1(typeid(other).name());
    } catch (...) {
        summary = QStringLiteral("error=unknown");
    }
    qCWarning(lcChatGroupSettings).noquote()
        << QStringLiteral("Chat group settings load failed: step=") + QString::fromLatin1(step) + QStringLiteral(", ")
            + summary;
}

// Awaits one load step, logging its failure; the failure is kept, not thrown, so every step is awaited.
template<typename T>
QCoro::Task<std::optional<T>> awaitChatGroupSettingsStep(const char *step, QCoro::Task<T> task, std::exception_ptr &first)
{
    try {
        T value = co_await std::move(task);
        co_return value;
    } catch (...) {
        logChatGroupSettingsStep(step, std::current_exception());
        if (!first)
            first = std::current_exception();
    }
    co_return std::nullopt;
}

QCoro::Task<bool> chatGroupSettingsNicknameSwitch(ProviderContainer *container, qint64 chatGroupId)
{
    auto reading = container->future(groupShowMemberNicknameProvider(chatGroupId));
    co_return co_await std::move(reading);
}

bool isUnconfirmedStatus(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const ApiException &api) {
        return api.statusCode() == 403 || api.statusCode() == 404;
    } catch (...) {
    }
    return false;
}

} // namespace

ChatGroupSettingsViewModel::ChatGroupSettingsViewModel(ProviderContainer &container, qint64 chatGroupId, QObject *parent)
    : StateHolder<ChatGroupSettingsState>(ChatGroupSettingsState {}, parent)
    , m_container(container)
    , m_chatGroupId(chatGroupId)
    , m_identity(container.read(sessionIdentityProvider))
{
    const QPointer<ChatGroupSettingsViewModel> self(this);
    const auto changed = [self](const auto &) {
        if (self)
            self->recompute();
    };
    m_container.listen(this, groupAccessProvider, changed);
    m_container.listen(this, imNotificationPreferencePendingProvider, changed);
    m_container.listen(this, chatGroupMembershipRefreshProvider, [self](const QHash<qint64, qint64> &generations) {
        if (!self)
            return;
        const qint64 next = ChatGroupMembershipRefreshCoordinator::generation(generations, self->m_chatGroupId);
        const bool moved = self->m_membershipGeneration && *self->m_membershipGeneration != next;
        self->m_membershipGeneration = next;
        if (moved)
            self->scheduleExternalRefresh();
    });
    m_membershipGeneration = ChatGroupMembershipRefreshCoordinator::generation(
        m_container.read(chatGroupMembershipRefreshProvider), m_chatGroupId);
    if (const std::shared_ptr<PrimaryTabRefresh> tabs = m_container.read(primaryTabRefreshProvider)) {
        m_tabGeneration = tabs->generation(PrimaryTabRefresh::groups);
        connect(tabs.get(), &PrimaryTabRefresh::generationChanged, this, [self](int tab, qint64 generation, bool) {
            if (!self || tab != PrimaryTabRefresh::groups)
                return;
            const bool moved = self->m_tabGeneration && *self->m_tabGeneration != generation;
            self->m_tabGeneration = generation;
            if (moved)
                self->scheduleExternalRefresh();
        });
    }
    recompute();
}

ChatGroupSettingsViewModel::~ChatGroupSettingsViewModel() = default;

bool ChatGroupSettingsViewModel::isCurrent() const
{
    return m_container.read(sessionIdentityProvider) == m_identity && !m_container.read(sessionTerminationBarrierProvider);
}

QString ChatGroupSettingsViewModel::errorMessage() const
{
    return state().loadError && state().loadError->unconfirmed ? kUnconfirmed : kLoadFailed;
}

QString ChatGroupSettingsViewModel::failureText(std::exception_ptr error, const QString &fallback)
{
    return ScreenActionRunner::messageOf(error, fallback);
}

void ChatGroupSettingsViewModel::update(const std::function<void(ChatGroupSettingsState &)> &change)
{
    ChatGroupSettingsState next = state();
    change(next);
    setState(std::move(next));
    recompute();
}

void ChatGroupSettingsViewModel::setFlag(bool ChatGroupSettingsState::*flag, bool value)
{
    update([flag, value](ChatGroupSettingsState &s) { s.*flag = value; });
}

void ChatGroupSettingsViewModel::recompute()
{
    ChatGroupSettingsState next = state();
    const QString imGroupId = next.imGroupId();
    const GroupAccessEndRef ended = imGroupId.isEmpty() ? nullptr : m_container.read(groupAccessProvider).entry(imGroupId);
    next.accessEndedDissolved = ended ? std::optional<bool>(ended->dissolved) : std::nullopt;
    const QSet<QString> &pending = m_container.read(imNotificationPreferencePendingProvider);
    next.pinPending = !imGroupId.isEmpty() && pending.contains(QStringLiteral("pin:group:") + imGroupId);
    next.notificationPending = next.detail
        && pending.contains(QStringLiteral("group:") + next.detail->providerGroupId.value_or(QString()));
    setState(std::move(next));
}

bool ChatGroupSettingsViewModel::accessEnded() const
{
    return state().accessEndedDissolved.has_value();
}

bool ChatGroupSettingsViewModel::isNotOlder(const ChatGroupDetail &answer) const
{
    return !state().detail || answer.version >= state().detail->version;
}

void ChatGroupSettingsViewModel::start()
{
    fireAndForget(load());
    fireAndForget(loadGovernance());
}

void ChatGroupSettingsViewModel::scheduleExternalRefresh()
{
    if (!isCurrent() || m_externalRefreshScheduled)
        return;
    m_externalRefreshScheduled = true;
    const QPointer<ChatGroupSettingsViewModel> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self)
            return;
        self->m_externalRefreshScheduled = false;
        if (self->isCurrent())
            self->start();
    });
}

bool ChatGroupSettingsViewModel::applyUnavailableGroup(const ChatGroupDetail &detail)
{
    if (detail.id != m_chatGroupId)
        return false;
    if (detail.status == kActive && detail.membershipStatus == kActive)
        return false;
    const QString imGroupId = detail.providerGroupId.value_or(QString()).trimmed();
    if (!imGroupId.isEmpty())
        m_container.read(groupAccessProvider.notifier())->end(imGroupId, detail.status == u"dissolved");
    update([&](ChatGroupSettingsState &s) {
        s.detail = detail;
        s.preference.reset();
        s.members.clear();
        if (detail.status == kActive)
            s.unavailableMessage = QStringLiteral("你已不在该群聊，无法使用群设置");
        else if (detail.status == u"dissolved")
            s.unavailableMessage = QStringLiteral("群聊已解散，无法使用群设置");
        else
            s.unavailableMessage = QStringLiteral("群聊已停用，无法使用群设置");
    });
    return true;
}

QCoro::Task<void> ChatGroupSettingsViewModel::load()
{
    const qint64 generation = ++m_loadGeneration;
    const QPointer<ChatGroupSettingsViewModel> self(this);
    const GroupAccessState accessBefore = m_container.read(groupAccessProvider);
    update([](ChatGroupSettingsState &s) {
        s.loading = true;
        s.loadError.reset();
        s.unavailableMessage.reset();
    });
    const std::shared_ptr<ChatGroupRepository> repository = m_container.read(chatGroupRepositoryProvider);
    std::exception_ptr failure;
    try {
        co_await loadSteps(generation, accessBefore);
    } catch (...) {
        failure = std::current_exception();
    }
    const auto stillMine = [self, generation] { return self && self->isCurrent() && self->m_loadGeneration == generation; };
    if (failure && stillMine()) {
        std::optional<ChatGroupDetail> again;
        try {
            auto fetching = repository->fetchDetail(m_chatGroupId);
            again = co_await std::move(fetching);
        } catch (...) {
        }
        if (!(again && stillMine() && applyUnavailableGroup(*again)) && stillMine()) {
            const bool unconfirmed = isUnconfirmedStatus(failure);
            update([unconfirmed](ChatGroupSettingsState &s) { s.loadError = ChatGroupSettingsLoadError { unconfirmed }; });
        }
    }
    if (self && self->m_loadGeneration == generation)
        self->update([](ChatGroupSettingsState &s) { s.loading = false; });
}

QCoro::Task<void> ChatGroupSettingsViewModel::loadSteps(qint64 generation, GroupAccessState accessBefore)
{
    const QPointer<ChatGroupSettingsViewModel> self(this);
    ProviderContainer *container = &m_container;
    const auto stillMine = [self, generation] { return self && self->isCurrent() && self->m_loadGeneration == generation; };
    const std::shared_ptr<ChatGroupRepository> repository = m_container.read(chatGroupRepositoryProvider);
    const qint64 groupId = m_chatGroupId;

    std::exception_ptr detailFailure;
    auto fetching = awaitChatGroupSettingsStep("detail", repository->fetchDetail(groupId), detailFailure);
    const std::optional<ChatGroupDetail> detail = co_await std::move(fetching);
    if (!detail)
        std::rethrow_exception(detailFailure);
    if (!stillMine())
        co_return;
    const QString imGroupId = detail->providerGroupId.value_or(QString()).trimmed();
    if (!imGroupId.isEmpty() && detail->status == kActive && detail->membershipStatus == kActive)
        container->read(groupAccessProvider.notifier())->confirm(*detail, accessBefore.entry(imGroupId));
    if (applyUnavailableGroup(*detail))
        co_return;

    std::exception_ptr first;
    // Every step starts before the first is awaited, so the five reads run together.
    auto preferenceStep = awaitChatGroupSettingsStep(
        "conversation_preference", repository->fetchConversationPreference(groupId), first);
    auto nicknameStep
        = awaitChatGroupSettingsStep("member_nickname_preference", chatGroupSettingsNicknameSwitch(container, groupId), first);
    auto membersStep
        = awaitChatGroupSettingsStep("members", repository->fetchMembers(groupId, kActive, ChatGroupMemberQuery {}), first);
    auto ownersStep = awaitChatGroupSettingsStep("owner_members",
        repository->fetchMembers(groupId, kActive, ChatGroupMemberQuery { {}, {}, QStringLiteral("owner") }), first);
    auto adminsStep = awaitChatGroupSettingsStep("admin_members",
        repository->fetchMembers(groupId, kActive, ChatGroupMemberQuery { {}, {}, QStringLiteral("admin") }), first);
    const std::optional<ChatGroupConversationPreference> preference = co_await std::move(preferenceStep);
    const std::optional<bool> nickname = co_await std::move(nicknameStep);
    const std::optional<CursorPage<ChatGroupMember>> members = co_await std::move(membersStep);
    const std::optional<CursorPage<ChatGroupMember>> owners = co_await std::move(ownersStep);
    const std::optional<CursorPage<ChatGroupMember>> admins = co_await std::move(adminsStep);
    if (first)
        std::rethrow_exception(first);
    if (!stillMine() || (state().detail && state().detail->version > detail->version))
        co_return;
    container->read(chatGroupTitleOverridesProvider.notifier())->cache(*detail);
    container->read(chatGroupConversationRemarksProvider.notifier())->offer(imGroupId, preference->conversationRemark);
    if (!imGroupId.isEmpty())
        container->read(conversationPinsProvider.notifier())
            ->offer(ImConversationKey::group(imGroupId), preference->pinned, preference->version);
    update([&](ChatGroupSettingsState &s) {
        s.detail = *detail;
        s.members = mergeChatGroupMemberPages(admins->items, owners->items, members->items);
        s.preference = *preference;
        s.showMemberNickname = *nickname;
    });
}

QCoro::Task<void> ChatGroupSettingsViewModel::loadGovernance()
{
    const QPointer<ChatGroupSettingsViewModel> self(this);
    const std::shared_ptr<GroupGovernanceRepository> repository = m_container.read(groupGovernanceRepositoryProvider);
    try {
        auto reading = repository->pending(m_chatGroupId);
        const Json change = co_await std::move(reading);
        if (self && self->isCurrent())
            self->update([&](ChatGroupSettingsState &s) { s.governanceChange = change; });
    } catch (...) {
        // A failed read keeps the change shown before.
    }
}

QCoro::Task<bool> ChatGroupSettingsViewModel::guard(std::function<QCoro::Task<void>()> action, std::optional<QString> success)
{
    if (state().busy || !isCurrent() || accessEnded())
        co_return false;
    const QPointer<ChatGroupSettingsViewModel> self(this);
    update([](ChatGroupSettingsState &s) { s.busy = true; });
    bool done = false;
    try {
        co_await action();
        done = true;
        if (self && self->isCurrent() && success)
            Q_EMIT self->toastRequested(*success);
    } catch (...) {
        if (self)
            Q_EMIT self->toastRequested(failureText(std::current_exception()));
    }
    if (self)
        self->update([](ChatGroupSettingsState &s) { s.busy = false; });
    co_return done;
}

QCoro::Task<void> ChatGroupSettingsViewModel::showInviteCode(ShowInviteCode show)
{
    const QPointer<ChatGroupSettingsViewModel> self(this);
    if (!state().isManager())
        co_return;
    co_await guard(
        [self, show]() -> QCoro::Task<void> {
            const std::shared_ptr<ChatGroupRepository> repository = self->m_container.read(chatGroupRepositoryProvider);
            auto creating = repository->createInviteCode(self->m_chatGroupId, Crypto::uuidV4());
            const ChatGroupInviteCode code = co_await std::move(creating);
            if (!self)
                co_return;
            if (!code.canDisplay()) {
                Q_EMIT self->toastRequested(kInviteCodeGone);
                co_return;
            }
            co_await show(*self->state().detail, code);
        },
        std::nullopt);
}

QCoro::Task<std::optional<qint64>> ChatGroupSettingsViewModel::showAllMembers(
    std::function<QCoro::Task<std::optional<qint64>>()> open)
{
    if (!state().isActive() || state().allMembersOpening || !isCurrent())
        co_return std::nullopt;
    const QPointer<ChatGroupSettingsViewModel> self(this);
    setFlag(&ChatGroupSettingsState::allMembersOpening, true);
    std::optional<qint64> chosen;
    try {
        chosen = co_await open();
    } catch (...) {
    }
    if (self)
        self->setFlag(&ChatGroupSettingsState::allMembersOpening, false);
    co_return chosen;
}

bool ChatGroupSettingsViewModel::beginProfileOpening(qint64 userId)
{
    if (userId <= 0 || state().profileOpening || !isCurrent() || m_identity.userId.value_or(QString()).isEmpty()
        || !m_container.read(sessionStoreProvider).isAuthenticated())
        return false;
    setFlag(&ChatGroupSettingsState::profileOpening, true);
    const QPointer<ChatGroupSettingsViewModel> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->setFlag(&ChatGroupSettingsState::profileOpening, false);
    });
    return true;
}

QCoro::Task<void> ChatGroupSettingsViewModel::leaveGroup(Confirm confirm)
{
    if (state().membershipExitRunning || state().busy || !isCurrent() || !state().detail)
        co_return;
    const QPointer<ChatGroupSettingsViewModel> self(this);
    setFlag(&ChatGroupSettingsState::membershipExitRunning, true);
    bool confirmed = false;
    try {
        confirmed = co_await confirm();
    } catch (...) {
    }
    if (self && confirmed && self->isCurrent()) {
        const ChatGroupDetail detail = *self->state().detail;
        co_await self->guard(
            [self, detail]() -> QCoro::Task<void> {
                const std::shared_ptr<ImConversationsController> conversations
                    = self->m_container.read(imConversationsProvider.notifier());
                auto leaving = conversations->leaveGroup(detail);
                const std::optional<Json> answer = co_await std::move(leaving);
                if (self && answer && self->isCurrent())
                    Q_EMIT self->membershipEnded();
            },
            std::nullopt);
    }
    if (self)
        self->setFlag(&ChatGroupSettingsState::membershipExitRunning, false);
}

QCoro::Task<void> ChatGroupSettingsViewModel::dissolveGroup(Confirm confirm)
{
    if (state().membershipExitRunning || state().busy || !isCurrent() || !state().isOwner())
        co_return;
    const QPointer<ChatGroupSettingsViewModel> self(this);
    const QString token = state().detail->dissolutionConfirmationToken.value_or(QString());
    if (token.isEmpty()) {
        Q_EMIT toastRequested(kNoDissolutionToken);
        co_return;
    }
    setFlag(&ChatGroupSettingsState::membershipExitRunning, true);
    bool confirmed = false;
    try {
        confirmed = co_await confirm();
    } catch (...) {
    }
    if (self && confirmed && self->isCurrent()) {
        const ChatGroupDetail detail = *self->state().detail;
        co_await self->guard(
            [self, detail, token]() -> QCoro::Task<void> {
                const std::shared_ptr<ImConversationsController> conversations
                    = self->m_container.read(imConversationsProvider.notifier());
                auto dissolving = conversations->dissolveGroup(detail, token, Crypto::uuidV4());
                const bool hidden = co_await std::move(dissolving);
                if (self && hidden && self->isCurrent())
                    Q_EMIT self->membershipEnded();
            },
            std::nullopt);
    }
    if (self)
        self->setFlag(&ChatGroupSettingsState::membershipExitRunning, false);
}

QCoro::Task<void> ChatGroupSettingsViewModel::clearHistory(Confirm confirm)
{
    if (state().clearHistoryRunning || state().busy || !isCurrent() || !state().detail)
        co_return;
    if (state().detail->providerGroupId.value_or(QString()).isEmpty()) {
        Q_EMIT toastRequested(kChatNotReady);
        co_return;
    }
    const QPointer<ChatGroupSettingsViewModel> self(this);
    setFlag(&ChatGroupSettingsState::clearHistoryRunning, true);
    bool confirmed = false;
    try {
        confirmed = co_await confirm();
    } catch (...) {
    }
    if (!self)
        co_return;
    if (confirmed && isCurrent())
        Q_EMIT toastRequested(kClearUnsupported);
    setFlag(&ChatGroupSettingsState::clearHistoryRunning, false);
}

QCoro::Task<void> ChatGroupSettingsViewModel::searchMessages(OpenPage open)
{
    if (state().navigationRunning || !isCurrent() || !state().detail)
        co_return;
    if (state().detail->providerGroupId.value_or(QString()).isEmpty()) {
        Q_EMIT toastRequested(kChatNotReady);
        co_return;
    }
    const QPointer<ChatGroupSettingsViewModel> self(this);
    setFlag(&ChatGroupSettingsState::navigationRunning, true);
    try {
        co_await open();
    } catch (...) {
    }
    if (self)
        self->setFlag(&ChatGroupSettingsState::navigationRunning, false);
}

QCoro::Task<void> ChatGroupSettingsViewModel::reportGroup(OpenPage open)
{
    if (state().navigationRunning || !isCurrent())
        co_return;
    const QPointer<ChatGroupSettingsViewModel> self(this);
    setFlag(&ChatGroupSettingsState::navigationRunning, true);
    bool filed = false;
    try {
        filed = co_await open();
    } catch (...) {
    }
    if (!self)
        co_return;
    setFlag(&ChatGroupSettingsState::navigationRunning, false);
    if (filed)
        Q_EMIT toastRequested(kReported);
}
