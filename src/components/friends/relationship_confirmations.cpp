/*
 * Ties a relationship model's remove and block requests to the view they were started from. Both
 * public functions work out the name to show, hand the model callbacks for confirming, toasting
 * and checking that the view still exists, and pass its result on. The callbacks hold the view
 * weakly, because it may close while a request is running.
 */
#include "components/friends/relationship_confirmations.h"

#include "components/common/nuvo_alert_dialog.h"
#include "components/common/nuvo_toast.h"
#include "stores/messages/user_display_name_context.h"
#include "viewmodels/friends/user_relationship_view_model.h"

#include <QPointer>
#include <QWidget>

namespace {

RelationshipActionPrompts relationshipPromptsFor(QWidget *context)
{
    const QPointer<QWidget> view(context);
    RelationshipActionPrompts prompts;
    // A view that is gone counts as a refusal, so nothing is confirmed without a dialog.
    prompts.confirm = [view](QString title, QString message, QString confirmLabel) -> QCoro::Task<bool> {
        if (!view)
            co_return false;
        auto asking = NuvoAlertDialog::confirm(view, std::move(title), std::move(message), std::move(confirmLabel), true);
        co_return co_await std::move(asking);
    };
    prompts.toast = [view](const QString &text, bool error) {
        if (view)
            NuvoToast::show(view, text, error ? std::optional(NuvoToastType::Error) : std::nullopt);
    };
    prompts.alive = [view] { return !view.isNull(); };
    return prompts;
}

QString relationshipShownName(
    QWidget *context, const QString &displayName, qint64 userId, const std::optional<QString> &imUserId)
{
    UserDisplayNameArgs person;
    person.userId = userId;
    person.imUserId = imUserId;
    // Without a context the caller's displayName is used unchanged.
    return context ? UserDisplayNameContext::userName(context, displayName, person) : displayName;
}

} // namespace

QCoro::Task<bool> confirmAndRemoveFriend(QWidget *context, std::shared_ptr<UserRelationshipViewModel> model,
    QString displayName, std::optional<QString> imUserId)
{
    // The name is resolved before the next line moves imUserId away. The model is held by value in
    // the coroutine, which keeps it alive until the request ends.
    const QString name = relationshipShownName(context, displayName, model->userId(), imUserId);
    auto running = model->removeFriend(relationshipPromptsFor(context), name, std::move(imUserId));
    co_return co_await std::move(running);
}

QCoro::Task<bool> confirmAndBlockUser(QWidget *context, std::shared_ptr<UserRelationshipViewModel> model,
    QString displayName, std::optional<QString> imUserId)
{
    // Same order as for removal: imUserId is read for the name first, then moved into the request.
    const QString name = relationshipShownName(context, displayName, model->userId(), imUserId);
    auto running = model->blockUser(relationshipPromptsFor(context), name, std::move(imUserId));
    co_return co_await std::move(running);
}
