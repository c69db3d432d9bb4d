/*
 * Turns a changed remote state, a resumed application and a repeating timer into runs that post
 * the account's outstanding consent proofs one after another. trigger() starts sync() without
 * waiting for it; sync() lets one run through at a time and swallows its failure; uploadPending()
 * builds the queue and posts it. The object or its session can go while a coroutine is suspended,
 * so both are checked again after an await before anything more is done.
 */
#include "services/legal/legal_consent_retry.h"

#include "api/legal/legal_consent_repository.h"
#include "async/fire_and_forget.h"
#include "platform/storage/preferences_store.h"
#include "services/legal/historical_legal_consent_events.h"
#include "services/legal/legal_runtime.h"
#include "services/legal/legal_upload_marks.h"
#include "services/legal/remote_legal_state.h"
#include "utils/client_error.h"
#include "utils/clock.h"
#include "utils/json_read.h"

#include "platform/lifecycle/app_foreground.h"

#include <QGuiApplication>
#include <QPointer>

namespace {

// path and body are what is posted; proof and kind, with the user id, are what the upload mark is
// looked up and set by.
struct Upload {
    QString path;
    Json body;
    Json proof;
    QString kind;
};

// A field the event lacks is sent as JSON null rather than left out. The event's scope doubles as
// the kind of its upload mark.
Upload updateUpload(const Json &event)
{
    Json body = Json::object();
    body["legal_proof"] = event.contains("legal_proof") ? event["legal_proof"] : Json();
    body["scope"] = event.contains("scope") ? event["scope"] : Json();
    return {QStringLiteral("/me/legal-update-consents"), body, body["legal_proof"], JsonRead::lenientString(event, "scope")};
}

} // namespace

LegalConsentRetry::LegalConsentRetry(Dependencies dependencies, QObject *parent)
    : QObject(parent)
    , m_dependencies(std::move(dependencies))
{
    if (!m_dependencies.clock)
        m_dependencies.clock = &Clock::system();
}

LegalConsentRetry::~LegalConsentRetry()
{
    dispose();
}

// Call it once per object: each call makes its own connections and timer. After dispose() it does
// nothing.
void LegalConsentRetry::start()
{
    if (m_disposed)
        return;
    if (const auto &state = m_dependencies.remoteState) {
        state->setAccountId(m_dependencies.userId);
        m_stateConnection = connect(state.get(), &RemoteLegalState::changed, this, &LegalConsentRetry::trigger);
    }
    // A return from the background, not every focus change: while the server keeps refusing, each click back
    // into the window would otherwise send another upload.
    if (qGuiApp)
        m_lifecycleConnection = connect(&AppForeground::instance(), &AppForeground::resumed, this, &LegalConsentRetry::trigger);
    m_timer = m_dependencies.clock->createTimer();
    connect(m_timer.get(), &ClockTimer::timeout, this, &LegalConsentRetry::trigger);
    m_timer->start(kInterval, false);
    // The first run need not wait for the first 300 s to pass.
    trigger();
}

void LegalConsentRetry::dispose()
{
    if (m_disposed)
        return;
    // Set before the cancel, so that an upload resumed by it already finds isCurrent() false.
    m_disposed = true;
    m_cancelToken->cancel(QStringLiteral("legal consent session changed"));
    const auto &state = m_dependencies.remoteState;
    // A newer retry may have put its own account into the shared state by now; that one must stay.
    if (state && state->accountId() == m_dependencies.userId)
        state->setAccountId(std::nullopt);
    if (m_timer)
        m_timer->stop();
    disconnect(m_stateConnection);
    disconnect(m_lifecycleConnection);
}

void LegalConsentRetry::trigger()
{
    fireAndForget(sync(), [](std::exception_ptr) {});
}

bool LegalConsentRetry::isCurrent() const
{
    return !m_disposed && (!m_dependencies.sessionCurrent || m_dependencies.sessionCurrent());
}

QCoro::Task<void> LegalConsentRetry::sync()
{
    if (!isCurrent() || m_running)
        co_return;
    // Nothing suspends between the test above and this line, so two triggers cannot both get
    // through.
    m_running = true;
    QPointer<LegalConsentRetry> self(this);
    try {
        auto uploading = uploadPending();
        co_await std::move(uploading);
    } catch (...) {
        // Uploads done so far keep their marks; the rest waits for the next trigger.
    }
    if (!self)
        co_return;
    // Cleared before the signal, so a slot of runFinished can start the next run.
    m_running = false;
    Q_EMIT runFinished();
}

QCoro::Task<void> LegalConsentRetry::uploadPending()
{
    QPointer<LegalConsentRetry> self(this);
    const auto stillCurrent = [self]() { return self && self->isCurrent(); };
    // Local copies stay valid across the awaits, even when this object is destroyed meanwhile.
    const QString userId = m_dependencies.userId;
    const std::shared_ptr<PreferencesStore> preferences = m_dependencies.preferences();
    const std::shared_ptr<LegalConsentRepository> consents = m_dependencies.consents;
    const std::shared_ptr<LegalRuntime> legal = m_dependencies.legal;
    const CancelTokenPtr cancelToken = m_cancelToken;

    QList<Json> events;
    if (const std::shared_ptr<RemoteLegalState> state = m_dependencies.remoteState) {
        auto claiming = state->claimEvents(userId);
        events = co_await std::move(claiming);
        if (!stillCurrent())
            co_return;
    }
    const auto release = legal ? legal->activeRelease() : std::nullopt;
    // Ends the run before anything is sent; sync() catches it.
    if (!release)
        throw ClientError::legalState(QStringLiteral("Legal binding unavailable"));
    auto claimingHistory = claimHistoricalLegalConsentEvents(userId, *release, stillCurrent, *preferences);
    const QList<Json> historical = co_await std::move(claimingHistory);
    if (!stillCurrent())
        co_return;

    // proof() throws until consent has been read or given, so no event goes out ahead of that
    // either.
    const Json base = legal->proof();
    QList<Upload> queue{{QStringLiteral("/me/legal-consents"), base, base, QStringLiteral("base")}};
    for (const Json &event : events)
        queue.append(updateUpload(event));
    for (const Json &event : historical)
        queue.append(updateUpload(event));

    // A failed post leaves the loop. With three entries and the second failing, the first keeps
    // its mark and the third is not tried; the next run skips the first and goes on with the
    // second.
    for (const Upload &upload : queue) {
        if (LegalUploadMarks::isUploaded(*preferences, upload.proof, userId, upload.kind))
            continue;
        auto posting = consents->upload(upload.path, upload.body, QStringLiteral("Consent rejected"), cancelToken);
        co_await std::move(posting);
        // Without a mark the same proof is posted again by a later run for this account.
        if (!stillCurrent())
            co_return;
        LegalUploadMarks::markUploaded(*preferences, upload.proof, userId, upload.kind);
    }
}
