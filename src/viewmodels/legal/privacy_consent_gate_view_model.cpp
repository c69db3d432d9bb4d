#include "viewmodels/legal/privacy_consent_gate_view_model.h"

#include "async/fire_and_forget.h"

#include <QPointer>

PrivacyConsentGateViewModel::PrivacyConsentGateViewModel(ReadAccepted readAccepted, Accept accept, QObject *parent)
    : StateHolder(PrivacyConsentGateState {}, parent)
    , m_readAccepted(std::move(readAccepted))
    , m_accept(std::move(accept))
{
}

void PrivacyConsentGateViewModel::read()
{
    if (state().entered || state().saving)
        return;
    fireAndForget(runRead());
}

void PrivacyConsentGateViewModel::accept()
{
    const PrivacyConsentGateState &now = state();
    if (now.saving || now.loading || now.readFailed || now.entered)
        return;
    fireAndForget(runAccept());
}

void PrivacyConsentGateViewModel::decline()
{
    if (state().saving || state().entered)
        return;
    PrivacyConsentGateState next = state();
    next.declined = true;
    setState(next);
}

QCoro::Task<void> PrivacyConsentGateViewModel::runRead()
{
    PrivacyConsentGateState next = state();
    next.loading = true;
    next.readFailed = false;
    setState(next);
    const QPointer<PrivacyConsentGateViewModel> self(this);
    bool accepted = false;
    bool failed = false;
    try {
        auto reading = m_readAccepted();
        accepted = co_await std::move(reading);
    } catch (...) {
        failed = true;
    }
    if (!self)
        co_return;
    next = state();
    next.loading = false;
    next.readFailed = failed;
    next.entered = !failed && accepted;
    setState(next);
}

QCoro::Task<void> PrivacyConsentGateViewModel::runAccept()
{
    PrivacyConsentGateState next = state();
    next.saving = true;
    next.errorText.reset();
    setState(next);
    const QPointer<PrivacyConsentGateViewModel> self(this);
    bool failed = false;
    try {
        auto accepting = m_accept();
        co_await std::move(accepting);
    } catch (...) {
        failed = true;
    }
    if (!self)
        co_return;
    next = state();
    next.saving = false;
    if (failed)
        next.errorText = QString::fromUtf8(kSaveFailedText);
    else
        next.entered = true;
    setState(next);
}
