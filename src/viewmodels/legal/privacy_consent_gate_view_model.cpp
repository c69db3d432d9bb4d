/*
 * Drives the consent gate through two asynchronous actions, reading the stored consent and saving
 * a new one. Each body marks the state busy, awaits the injected function and calls its finish
 * method; on failure the handler given to runAction calls the same finish method instead. Once
 * entered is set, the public operations return early.
 */
#include "viewmodels/legal/privacy_consent_gate_view_model.h"

#include "async/fire_and_forget.h"

#include <chrono>

PrivacyConsentGateViewModel::PrivacyConsentGateViewModel(ReadAccepted readAccepted, Accept accept, QObject *parent)
    // The gate belongs to no account; a failed read or save may be tried again at once.
    : ScreenStateHolder(PrivacyConsentGateState {}, {}, std::chrono::milliseconds(0), {}, parent)
    , m_readAccepted(std::move(readAccepted))
    , m_accept(std::move(accept))
{
}

void PrivacyConsentGateViewModel::showActionError(const QString &)
{
    // Both actions show their own fixed texts (see read() and accept()).
}

// Does not test loading: the state starts with loading set, so such a test would block the very
// first read.
void PrivacyConsentGateViewModel::read()
{
    if (state().entered || state().saving)
        return;
    fireAndForget(runAction([this](ScreenAction &action) { return readBody(action); },
        [this](const ScreenActionFailure &) { finishRead(false, true); }));
}

// The initial loading flag also refuses accepting before a read has succeeded. An earlier decline
// is no obstacle.
void PrivacyConsentGateViewModel::accept()
{
    const PrivacyConsentGateState &now = state();
    if (now.saving || now.loading || now.readFailed || now.entered)
        return;
    fireAndForget(runAction([this](ScreenAction &action) { return acceptBody(action); },
        [this](const ScreenActionFailure &) { finishAccept(true); }));
}

void PrivacyConsentGateViewModel::decline()
{
    // Declining is possible while the read is still running or has failed.
    if (state().saving || state().entered)
        return;
    PrivacyConsentGateState next = state();
    next.declined = true;
    setState(next);
}

QCoro::Task<void> PrivacyConsentGateViewModel::readBody(ScreenAction &action)
{
    PrivacyConsentGateState next = state();
    next.loading = true;
    next.readFailed = false;
    setState(next);
    // The copy lives in this coroutine's frame. If the function is a coroutine lambda, its
    // captures sit in the function object, which must outlast the suspended task even when the
    // holder goes.
    const auto readAccepted = m_readAccepted;
    auto reading = readAccepted();
    const bool accepted = co_await action.wait(std::move(reading));
    finishRead(accepted, false);
}

void PrivacyConsentGateViewModel::finishRead(bool accepted, bool failed)
{
    // Starts from the current state, not the one from before the wait, because decline() may have
    // set declined meanwhile.
    PrivacyConsentGateState next = state();
    next.loading = false;
    next.readFailed = failed;
    // A successful read that finds no consent leaves both entered and readFailed false, which is
    // the state where accept() works.
    next.entered = !failed && accepted;
    setState(next);
}

QCoro::Task<void> PrivacyConsentGateViewModel::acceptBody(ScreenAction &action)
{
    PrivacyConsentGateState next = state();
    next.saving = true;
    next.errorText.reset();
    setState(next);
    // Copied for the same reason as in readBody().
    const auto accept = m_accept;
    auto accepting = accept();
    co_await action.wait(std::move(accepting));
    finishAccept(false);
}

// After a failure the error text stays until the next accept clears it.
void PrivacyConsentGateViewModel::finishAccept(bool failed)
{
    PrivacyConsentGateState next = state();
    next.saving = false;
    if (failed)
        next.errorText = QString::fromUtf8(kSaveFailedText);
    else
        next.entered = true;
    setState(next);
}
