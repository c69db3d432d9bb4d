/*
 * Sends an account cancellation once consent and a password are there, and mirrors its progress in
 * the state. The checks run before any request; the action then marks the state as submitting,
 * waits for the repository and sets the result. Every state change edits a copy of the current
 * one, so consent survives errors and retries.
 */
#include "viewmodels/mine/cancel_account_view_model.h"

#include "api/mine/mine_account_repository.h"
#include "api/mine/mine_account_repository_providers.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "utils/text.h"

CancelAccountViewModel::CancelAccountViewModel(ProviderContainer &container)
    : ScreenStateHolder({}, [providers = &container] { return providers->read(sessionIdentityProvider); })
    , m_repository(container.read(mineAccountRepositoryProvider))
{
}

CancelAccountViewModel::~CancelAccountViewModel() = default;

void CancelAccountViewModel::setConsented(bool consented)
{
    CancelAccountState next = state();
    next.consented = consented;
    setState(std::move(next));
}

void CancelAccountViewModel::showActionError(const QString &message)
{
    CancelAccountState next = state();
    next.error = message;
    setState(std::move(next));
}

QCoro::Task<bool> CancelAccountViewModel::submit(QString password, QString reason)
{
    // Missing consent or a running submit returns silently, while an empty password, checked next,
    // shows a message.
    if (!state().consented || state().submitting)
        co_return false;
    if (password.isEmpty()) {
        showActionError(QString::fromUtf16(kMissingPassword));
        co_return false;
    }
    bool accepted = false;
    const QPointer<CancelAccountViewModel> self(this);
    auto running = runAction(
        [this, &accepted, password, reason](ScreenAction &action) -> QCoro::Task<void> {
            CancelAccountState next = state();
            next.submitting = true;
            next.error.reset();
            setState(std::move(next));
            auto request = m_repository->cancelAccount(password, QString::fromUtf16(kReasonCode), Text::trim(reason));
            co_await action.wait(std::move(request));
            accepted = true;
        },
        QString::fromUtf16(kFailed));
    (void)co_await std::move(running);
    // The view model may be gone after the wait; submitting is cleared on success and failure
    // alike, while accepted lives in this coroutine's frame.
    if (self) {
        CancelAccountState next = self->state();
        next.submitting = false;
        self->setState(std::move(next));
    }
    co_return accepted;
}
