/*
 * Confirms, sends and follows up the removal of a friend or the blocking of a user. Both public
 * actions fill a step with their texts and their request and hand it to one shared coroutine,
 * which asks, sends, checks that the account is still the same, updates the relationship views and
 * shows the outcome. The container is held by reference through every wait, so it must outlive the
 * running task.
 */
#include "viewmodels/friends/relationship_actions.h"

#include "api/im/friend_repository.h"
#include "api/im/friend_repository_providers.h"
#include "api/mine/mine_account_repository.h"
#include "api/mine/mine_account_repository_providers.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "viewmodels/common/screen_action_runner.h"
#include "viewmodels/friends/relationship_views.h"

#include <QUuid>

namespace {

// Closes both confirmation texts after a blank line, so a change here alters the removal and the
// block dialog alike.
constexpr QStringView kRelationshipHistoryNote =
    u"双方设备联网同步后将移除该私聊，并清理支持设备上的本机旧记录；重新加好友不会恢复旧记录。此操作不删除腾讯云端历史。";

// The parts in which removal and block differ. Both callers fill it by position, so swapping two
// of the text members would still compile and show the wrong text.
struct RelationshipStep final {
    QString title;
    QString message;
    QString confirmLabel;
    QString fallbackError;
    QString success;
    std::function<QCoro::Task<void>(ProviderContainer &, QString idempotencyKey)> perform;
};

// Prompts, callback and step come by value because they must live in this coroutine's frame across
// the waits; the user id captured by perform lives inside the step. A missing confirm counts as a
// refusal, a missing alive as a view that still exists.
QCoro::Task<bool> relationshipRun(ProviderContainer &container, RelationshipActionPrompts prompts,
    std::function<void(bool)> onBusy, RelationshipStep step, qint64 userId, std::optional<QString> imUserId)
{
    const auto alive = [&prompts] { return !prompts.alive || prompts.alive(); };
    const auto busy = [&onBusy](bool value) {
        if (onBusy)
            onBusy(value);
    };
    bool confirmed = false;
    if (prompts.confirm) {
        auto asking = prompts.confirm(step.title, step.message, step.confirmLabel);
        confirmed = co_await std::move(asking);
    }
    if (!confirmed || !alive())
        co_return false;

    // Baseline for the check after the request. Busy has not been reported before this point, so
    // the early return above owes no busy(false).
    const SessionIdentity session = container.read(sessionIdentityProvider);
    busy(true);
    const auto fail = [&](std::exception_ptr error) {
        if (alive() && prompts.toast)
            prompts.toast(ScreenActionRunner::messageOf(error, step.fallbackError), true);
        // Reported even when the view is gone, unlike the toast, so the callback has to cope with
        // a vanished receiver.
        busy(false);
    };
    std::exception_ptr failure;
    try {
        auto performing = step.perform(container, QUuid::createUuid().toString(QUuid::WithoutBraces));
        co_await std::move(performing);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        fail(failure);
        co_return false;
    }
    // Under another account the updates below would mark and reload that account's views, so only
    // the busy state is ended.
    if (container.read(sessionIdentityProvider) != session) {
        busy(false);
        co_return false;
    }
    // The request has already gone through here; a throw while updating the views still ends in
    // the failure toast and false.
    try {
        invalidateRelationshipViews(container, userId, imUserId);
    } catch (...) {
        fail(std::current_exception());
        co_return false;
    }
    if (alive() && prompts.toast)
        prompts.toast(step.success, false);
    busy(false);
    co_return true;
}

} // namespace

QString RelationshipActions::removeMessage(const QString &name)
{
    return QStringLiteral("删除后你和") + name
        + QStringLiteral("将无法继续私聊。如需恢复好友关系，需要重新申请。\n\n") + kRelationshipHistoryNote;
}

QString RelationshipActions::blockMessage(const QString &name)
{
    return QStringLiteral("拉黑") + name
        + QStringLiteral("后将同时解除好友关系，双方无法搜索、申请好友或私聊；解除黑名单后不会自动恢复好友关系。\n\n")
        + kRelationshipHistoryNote;
}

QCoro::Task<bool> RelationshipActions::removeFriend(ProviderContainer &container, RelationshipActionPrompts prompts,
    QString name, std::function<void(bool)> onBusy, qint64 friendUserId, std::optional<QString> imUserId)
{
    RelationshipStep step { kRemoveTitle, removeMessage(name), kRemoveConfirm, kRemoveFailed, kRemoved,
        [friendUserId](ProviderContainer &providers, QString key) -> QCoro::Task<void> {
            const auto repository = providers.read(friendRepositoryProvider);
            auto removing = repository->removeFriend(friendUserId, std::move(key));
            co_await std::move(removing);
        } };
    auto running = relationshipRun(
        container, std::move(prompts), std::move(onBusy), std::move(step), friendUserId, std::move(imUserId));
    co_return co_await std::move(running);
}

QCoro::Task<bool> RelationshipActions::blockUser(ProviderContainer &container, RelationshipActionPrompts prompts,
    QString name, std::function<void(bool)> onBusy, qint64 userId, std::optional<QString> imUserId)
{
    RelationshipStep step { kBlockTitle, blockMessage(name), kBlockConfirm, kBlockFailed, kBlocked,
        [userId](ProviderContainer &providers, QString key) -> QCoro::Task<void> {
            const auto repository = providers.read(mineAccountRepositoryProvider);
            // This repository takes the user id as text, where the friend repository takes the
            // number.
            auto blocking = repository->blockUser(QString::number(userId), std::move(key));
            co_await std::move(blocking);
        } };
    auto running = relationshipRun(
        container, std::move(prompts), std::move(onBusy), std::move(step), userId, std::move(imUserId));
    co_return co_await std::move(running);
}
