/*
 * Turns the async friend state of one user into a button row, a toast and a press handler. After
 * start(), a state change first goes through toastFor(), which compares it with the previous
 * state, and then through rowFor(), which looks at the new state alone. activate() acts on the row
 * currently held, so what a press does matches the label shown. A retry or a request comes back as
 * a new state through the same listener.
 */
#include "viewmodels/friends/chat_profile_friend_bar_view_model.h"

#include "api/client/api_exception.h"
#include "async/fire_and_forget.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "viewmodels/friends/chat_profile_friend_action_providers.h"

namespace {

using FriendActionValue = AsyncValue<ChatProfileFriendActionState>;

QString friendBarErrorText(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const ApiException &api) {
        // Both the code and the exact text must match; the same code with another message shows
        // that message as it came.
        if (api.code() == 40401 && api.message() == QStringLiteral("资源不存在"))
            return QStringLiteral("网络正在加载请稍后");
        return api.message();
    } catch (...) {
        return QStringLiteral("好友关系加载失败，请重试");
    }
}

} // namespace

ChatProfileFriendBarViewModel::ChatProfileFriendBarViewModel(
    ProviderContainer &container, qint64 userId, std::optional<qint64> expectedCreatorId)
    : ScreenStateHolder(ChatProfileFriendBarRow {}, [&container] { return container.read(sessionIdentityProvider); },
        std::chrono::milliseconds(0))
    , m_container(container)
    , m_userId(userId)
    , m_expectedCreatorId(expectedCreatorId)
{
}

ChatProfileFriendBarViewModel::~ChatProfileFriendBarViewModel() = default;

void ChatProfileFriendBarViewModel::showActionError(const QString &)
{
}

void ChatProfileFriendBarViewModel::start()
{
    if (m_started)
        return;
    m_started = true;
    m_container.listen(
        this, chatProfileFriendActionProvider(m_userId),
        [this](const std::optional<FriendActionValue> &previous, const FriendActionValue &next) {
            if (const auto toast = toastFor(previous, next))
                Q_EMIT toastRequested(toast->first, toast->second);
            setState(rowFor(next, m_expectedCreatorId));
        },
        true);
}

ChatProfileFriendBarViewModel::Row ChatProfileFriendBarViewModel::rowFor(
    const FriendActionValue &state, std::optional<qint64> expectedCreatorId)
{
    using Action = Row::Action;
    // Loading is tested first, so a reload that still carries an old value or error shows the
    // loading label and offers no press.
    if (state.isLoading())
        return { QStringLiteral("加载中"), Action::none };
    if (state.hasError())
        return { QStringLiteral("重试添加好友"), Action::retry };
    if (!state.hasValue())
        return { QStringLiteral("加载中"), Action::none };
    const ChatProfileFriendActionState &value = state.value();
    // Tested before the creator, so an existing friend gets the empty row even when the creator id
    // differs.
    if (value.relationship == ChatProfileFriendRelationship::self
        || value.relationship == ChatProfileFriendRelationship::alreadyFriend)
        return {};
    // An absent creator id counts as different: with 7 expected, both an empty id and 8 give this
    // row, while 7 goes on.
    if (expectedCreatorId && value.creatorId != expectedCreatorId)
        return { QStringLiteral("不可添加"), Action::none };
    if (value.sending)
        return { QStringLiteral("发送中"), Action::none };
    switch (value.relationship) {
    case ChatProfileFriendRelationship::none:
        return { QStringLiteral("添加好友"), Action::send };
    case ChatProfileFriendRelationship::outgoingPending:
        return { QStringLiteral("已申请"), Action::none };
    case ChatProfileFriendRelationship::incomingPending:
        return { QStringLiteral("对方已申请"), Action::none };
    // The self and friend cases returned above, so unavailable is what lands here.
    default:
        return { QStringLiteral("不可添加"), Action::none };
    }
}

std::optional<std::pair<QString, bool>> ChatProfileFriendBarViewModel::toastFor(
    const std::optional<FriendActionValue> &previous, const FriendActionValue &next)
{
    if (next.hasError() && !next.isLoading()) {
        // Exception pointers compare by object, not by text, so a second failure with the same
        // message toasts again, while a repeated report of the same failure does not.
        if (!previous || previous->error() != next.error())
            return std::pair { friendBarErrorText(next.error()), true };
        return std::nullopt;
    }
    if (!next.hasValue() || next.isLoading())
        return std::nullopt;
    const std::optional<ChatProfileFriendActionState> before
        = previous && previous->hasValue() ? std::optional(previous->value()) : std::nullopt;
    const ChatProfileFriendActionState &after = next.value();
    if (after.errorMessage && (!before || before->errorMessage != after.errorMessage))
        return std::pair { *after.errorMessage, true };
    // Needs a sending state just before, so a load that merely finds an older request waiting
    // shows no toast.
    if (before && before->sending && after.relationship == ChatProfileFriendRelationship::outgoingPending)
        return std::pair { QStringLiteral("好友申请已发送"), false };
    return std::nullopt;
}

void ChatProfileFriendBarViewModel::activate()
{
    switch (state().action) {
    case Row::Action::none:
        break;
    case Row::Action::retry:
        // Invalidating makes the provider build a new controller, and that build starts the load
        // again.
        m_container.invalidate(chatProfileFriendActionProvider(m_userId));
        break;
    case Row::Action::send: {
        const auto controller = m_container.read(chatProfileFriendActionProvider(m_userId).notifier());
        auto sending = controller->sendRequest(m_expectedCreatorId);
        fireAndForget(std::move(sending));
        break;
    }
    }
}
