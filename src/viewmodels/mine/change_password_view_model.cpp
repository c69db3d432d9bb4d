/*
 * Checks a password change locally, sends it, and keeps progress and the error text in the state.
 * A refused check ends in the same error field as a failed request, through showActionError().
 * Once the checks pass, the action marks the state as submitting, and the code after the wait
 * clears that mark whatever the outcome.
 */
#include "viewmodels/mine/change_password_view_model.h"

#include "api/mine/mine_account_repository.h"
#include "api/mine/mine_account_repository_providers.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "viewmodels/mine/mine_profile_rules.h"

ChangePasswordViewModel::ChangePasswordViewModel(ProviderContainer &container)
    : ScreenStateHolder({}, [providers = &container] { return providers->read(sessionIdentityProvider); })
    , m_repository(container.read(mineAccountRepositoryProvider))
{
}

ChangePasswordViewModel::~ChangePasswordViewModel() = default;

void ChangePasswordViewModel::showActionError(const QString &message)
{
    ChangePasswordState next = state();
    next.error = message;
    setState(std::move(next));
}

QCoro::Task<bool> ChangePasswordViewModel::submit(QString currentPassword, QString newPassword, QString confirmation)
{
    if (state().submitting)
        co_return false;
    std::optional<QString> refusal;
    // The first failing check wins: a new password that breaks the rule and also differs from its
    // confirmation shows kRuleFailed, not kMismatch.
    if (currentPassword.isEmpty())
        refusal = QString::fromUtf16(kMissingCurrent);
    else if (!MineProfileRules::validPassword(newPassword))
        refusal = QString::fromUtf16(kRuleFailed);
    else if (confirmation != newPassword)
        refusal = QString::fromUtf16(kMismatch);
    if (refusal) {
        showActionError(*refusal);
        co_return false;
    }
    bool changed = false;
    const QPointer<ChangePasswordViewModel> self(this);
    auto running = runAction(
        [this, &changed, currentPassword, newPassword](ScreenAction &action) -> QCoro::Task<void> {
            // Replaces the whole state, which also removes the previous error.
            setState(ChangePasswordState { true, std::nullopt });
            // Both are QString, so the compiler would not notice a swap: new first, then current.
            auto request = m_repository->changePassword(newPassword, currentPassword);
            co_await action.wait(std::move(request));
            changed = true;
        },
        QString::fromUtf16(kFailed));
    (void)co_await std::move(running);
    if (self) {
        ChangePasswordState next = self->state();
        next.submitting = false;
        self->setState(std::move(next));
    }
    co_return changed;
}
