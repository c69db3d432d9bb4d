#include "components/friends/chat_profile_friend_button.h"

#include "api/client/api_exception.h"
#include "async/fire_and_forget.h"
#include "components/common/nuvo_toast.h"
#include "components/friends/relationship_style.h"
#include "constants/theme/nuvo_css.h"
#include "providers/provider_container.h"
#include "viewmodels/friends/chat_profile_friend_action_providers.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace {

using FriendActionValue = AsyncValue<ChatProfileFriendActionState>;

QString friendBarErrorText(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const ApiException &api) {
        if (api.code() == 40401 && api.message() == QStringLiteral("资源不存在"))
            return QStringLiteral("网络正在加载请稍后");
        return api.message();
    } catch (...) {
        return QStringLiteral("好友关系加载失败，请重试");
    }
}

} // namespace

ChatProfileFriendButton::ChatProfileFriendButton(
    ProviderContainer &container, qint64 userId, std::optional<qint64> expectedCreatorId, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_userId(userId)
    , m_expectedCreatorId(expectedCreatorId)
{
    const RelationshipStyle &s = RelationshipStyle::standard();
    setObjectName(QStringLiteral("chat_profile_friend_button"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_bar = new QPushButton(this);
    m_bar->setObjectName(QStringLiteral("chat_profile_friend_bar"));
    m_bar->setFixedHeight(s.barHeight);
    m_bar->setCursor(Qt::PointingHandCursor);
    m_bar->setStyleSheet(QStringLiteral("QPushButton { border: none; border-radius: 0; background: %1; color: %2; %3 }"
                                        "QPushButton:disabled { background: %4; color: %2; }")
                             .arg(nuvoCssColor(s.barBackground), nuvoCssColor(s.barText), s.barLabel.styleSheet(),
                                 nuvoCssColor(s.barDisabledBackground)));
    layout->addWidget(m_bar);
    connect(m_bar, &QPushButton::clicked, this, &ChatProfileFriendButton::activate);
    container.listen(
        this, chatProfileFriendActionProvider(userId),
        [this](const std::optional<FriendActionValue> &previous, const FriendActionValue &next) {
            if (const auto toast = toastFor(previous, next))
                NuvoToast::show(this, toast->first, toast->second ? std::optional(NuvoToastType::Error) : std::nullopt);
            render(next);
        },
        true);
}

ChatProfileFriendButton::~ChatProfileFriendButton() = default;

QSize ChatProfileFriendButton::sizeHint() const
{
    return { QWidget::sizeHint().width(), m_row.label.isEmpty() ? 0 : RelationshipStyle::standard().barHeight };
}

ChatProfileFriendButton::Row ChatProfileFriendButton::rowFor(
    const FriendActionValue &state, std::optional<qint64> expectedCreatorId)
{
    using Action = Row::Action;
    if (state.isLoading())
        return { QStringLiteral("加载中"), Action::none };
    if (state.hasError())
        return { QStringLiteral("重试添加好友"), Action::retry };
    if (!state.hasValue())
        return { QStringLiteral("加载中"), Action::none };
    const ChatProfileFriendActionState &value = state.value();
    if (value.relationship == ChatProfileFriendRelationship::self
        || value.relationship == ChatProfileFriendRelationship::alreadyFriend)
        return {};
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
    default:
        return { QStringLiteral("不可添加"), Action::none };
    }
}

std::optional<std::pair<QString, bool>> ChatProfileFriendButton::toastFor(
    const std::optional<FriendActionValue> &previous, const FriendActionValue &next)
{
    if (next.hasError() && !next.isLoading()) {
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
    if (before && before->sending && after.relationship == ChatProfileFriendRelationship::outgoingPending)
        return std::pair { QStringLiteral("好友申请已发送"), false };
    return std::nullopt;
}

void ChatProfileFriendButton::render(const FriendActionValue &state)
{
    m_row = rowFor(state, m_expectedCreatorId);
    m_bar->setVisible(!m_row.label.isEmpty());
    m_bar->setText(m_row.label);
    m_bar->setEnabled(m_row.action != Row::Action::none);
    updateGeometry();
}

void ChatProfileFriendButton::activate()
{
    switch (m_row.action) {
    case Row::Action::none:
        break;
    case Row::Action::retry:
        m_container.invalidate(chatProfileFriendActionProvider(m_userId));
        break;
    case Row::Action::send: {
        auto sending = m_container.read(chatProfileFriendActionProvider(m_userId).notifier())->sendRequest(m_expectedCreatorId);
        fireAndForget(std::move(sending));
        break;
    }
    }
}
