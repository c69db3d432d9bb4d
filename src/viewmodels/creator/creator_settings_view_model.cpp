/*
 * Reads the creator's settings and carries out their two writes. A write publishes its outcome
 * only while the holder still exists and the session identity it started with is still current;
 * the caller gets a failure either way. A failed save leaves its error in the state beside the
 * earlier value, while a failed interest change puts the plain value back. An interest change goes
 * through submitInterestChange, which joins callers and picks the key, and then runInterestChange,
 * which sends it and updates the state.
 */
#include "viewmodels/creator/creator_settings_view_model.h"

#include "api/mine/creator_settings_repository.h"

#include <QPointer>
#include <QUuid>

ClientError creatorSettingsSessionChanged()
{
    return ClientError(ClientError::Domain::CreatorSettings, ClientError::Kind::State,
        QStringLiteral("creator settings session changed"), false);
}

bool isCreatorSettingsSessionChange(const ClientError &error)
{
    // Matches on domain and kind alone, so the message plays no part.
    return error.is(ClientError::Domain::CreatorSettings, ClientError::Kind::State);
}

CreatorSettingsViewModel::CreatorSettingsViewModel(std::shared_ptr<CreatorSettingsRepository> repository)
    : m_repository(std::move(repository))
{
}

QCoro::Task<CreatorSettings> CreatorSettingsViewModel::fetchForSession()
{
    // The local copy keeps the repository alive across the wait, even if the holder is destroyed
    // meanwhile.
    const std::shared_ptr<CreatorSettingsRepository> repository = m_repository;
    auto reading = repository->fetchSettings();
    co_return co_await std::move(reading);
}

QCoro::Task<void> CreatorSettingsViewModel::save(CreatorSettings settings)
{
    const QPointer<CreatorSettingsViewModel> self(this);
    // Taken before the state turns to loading, so a failure can be laid over the value from before
    // the save.
    const AsyncValue<CreatorSettings> present = state();
    const SessionIdentity identity = currentSessionIdentity();
    setState(AsyncValue<CreatorSettings>::loading(present));
    const std::shared_ptr<CreatorSettingsRepository> repository = m_repository;
    std::exception_ptr failure;
    try {
        auto saving = repository->updateSettings(std::move(settings));
        const CreatorSettings saved = co_await std::move(saving);
        if (self && self->isCurrentSession(identity))
            self->setState(AsyncValue<CreatorSettings>::data(saved));
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (self && self->isCurrentSession(identity))
        self->setState(AsyncValue<CreatorSettings>::error(failure).copyWithPrevious(present));
    std::rethrow_exception(failure);
}

QCoro::Task<void> CreatorSettingsViewModel::submitInterestChange(
    QStringList baseInterestIds, qint64 interestVersion, SessionIdentity identity, QStringList interestIds)
{
    // The identity comes from the caller and may be older than this call; a mismatch ends here,
    // before a key is chosen or the state touched.
    if (!isCurrentSession(identity))
        throw creatorSettingsSessionChanged();
    // User 7, generation 2, version 5, base 1 and 2, chosen 2 and 3 give "7|2|5|1,2|2,3". The
    // order of the ids counts, so choosing 3 before 2 is a different attempt.
    const QString fingerprint = QStringList { identity.userId.value_or(QString()), QString::number(identity.generation),
        QString::number(interestVersion), baseInterestIds.join(u','), interestIds.join(u',') }
                                    .join(u'|');
    // One request on the wire: a second caller answers with the running one's outcome.
    if (m_running) {
        const Completer<void> running = *m_running;
        auto waiting = running.future();
        co_await std::move(waiting);
        co_return;
    }
    // The same fingerprint after a failure keeps its key, so the retry is sent as the same
    // request; any difference draws a new key.
    if (!m_lastAttempt || m_lastAttempt->fingerprint != fingerprint)
        m_lastAttempt = Attempt { fingerprint, QUuid::createUuid().toString(QUuid::WithoutBraces) };
    const QString key = m_lastAttempt->idempotencyKey;
    const QPointer<CreatorSettingsViewModel> self(this);
    Completer<void> run;
    run.completeFrom(runInterestChange(baseInterestIds, interestVersion, identity, key, interestIds));
    m_running = run;
    const quint64 serial = ++m_runSerial;
    std::exception_ptr failure;
    try {
        auto waiting = run.future();
        co_await std::move(waiting);
    } catch (...) {
        failure = std::current_exception();
    }
    if (self) {
        // The serial makes sure that a run clears its own entry and not that of a later one.
        if (self->m_runSerial == serial)
            self->m_running.reset();
        // Success forgets the attempt, so the same change submitted later gets a fresh key. A
        // failure keeps it for the retry.
        if (!failure && self->m_lastAttempt && self->m_lastAttempt->idempotencyKey == key)
            self->m_lastAttempt.reset();
    }
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<void> CreatorSettingsViewModel::runInterestChange(
    QStringList baseInterestIds, qint64 interestVersion, SessionIdentity identity, QString key, QStringList ids)
{
    const QPointer<CreatorSettingsViewModel> self(this);
    // This snapshot is the base of the new value and what a failure restores. Without a loaded
    // value the call fails before the state turns to loading.
    const std::optional<CreatorSettings> taken = state().maybeValue();
    if (!taken)
        throw std::logic_error(kNotLoaded);
    setState(AsyncValue<CreatorSettings>::loading(state()));
    std::exception_ptr failure;
    try {
        if (!isCurrentSession(identity))
            throw creatorSettingsSessionChanged();
        const std::shared_ptr<CreatorSettingsRepository> repository = m_repository;
        auto sending = repository->submitInterestChange(baseInterestIds, interestVersion, key, ids);
        const CreatorInterestChange change = co_await std::move(sending);
        // The server has already answered here, but an account switch during the wait still turns
        // the outcome into a session failure and publishes nothing.
        if (!self || !self->isCurrentSession(identity))
            throw creatorSettingsSessionChanged();
        CreatorSettings::Changes changes;
        changes.pendingInterestChange = change;
        self->setState(AsyncValue<CreatorSettings>::data(taken->copyWith(changes)));
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    // The page reports the failure itself: the value comes back without an error.
    if (self && self->isCurrentSession(identity))
        self->setState(AsyncValue<CreatorSettings>::data(*taken));
    std::rethrow_exception(failure);
}
