/*
 * Loads the legal release packaged with the application, checks its documents against their
 * hashes, restores the cached remote legal state and derives consent proofs from them. The
 * coroutine methods hand the shared LegalRuntimeState to free functions, so a suspended one keeps
 * that state alive without the LegalRuntime. loadRuntime() fills the state; readAccepted() and
 * accept() load it when needed and record the consent. Until one of them has succeeded, proof()
 * and the methods built on it throw. A remote update for the "bootstrap" scope takes the package's
 * place as the release that consent is about.
 */
#include "services/legal/legal_runtime.h"

#include "api/legal/legal_endpoint.h"
#include "models/legal/legal_asset_bundle.h"
#include "platform/crypto/crypto.h"
#include "platform/logging/named_log.h"
#include "platform/storage/preferences_store.h"
#include "services/legal/bound_privacy_consent_store.h"
#include "services/legal/remote_legal_state.h"
#include "utils/client_error.h"
#include "utils/clock.h"
#include "utils/json_format_error.h"
#include "utils/json_read.h"
#include "utils/regex.h"

#include <QStringDecoder>

#include <algorithm>

// package is the release read from the assets; active is the same one, or the release of a
// bootstrap update restored with it. Both are empty while a load is under way. eventId and
// explicitConsent belong to the consent read or given since then, and proof() needs both.
struct LegalRuntimeState {
    LegalRuntimeSetup setup;
    std::optional<LegalReleaseBinding> active;
    std::optional<LegalReleaseBinding> package;
    std::shared_ptr<RemoteLegalState> remote;
    std::optional<QString> eventId;
    bool explicitConsent = false;
    // A load that finishes after a newer one began installs nothing.
    quint64 loadGeneration = 0;
};

namespace {

constexpr QLatin1StringView kBootstrap("bootstrap");

using LegalRuntimeStatePtr = std::shared_ptr<LegalRuntimeState>;

// The reader holds its own copy of the asset function, so it does not depend on the state's
// lifetime. Without such a function it reads from the built-in bundle.
BoundPrivacyConsentStore::ReadBytes assetReader(const LegalRuntimeState &state)
{
    return [assets = state.setup.assets](const QString &path) {
        return assets ? assets(path) : LegalAssetBundle::read(path);
    };
}

QByteArray requireAsset(const LegalRuntimeState &state, const QString &path)
{
    std::optional<QByteArray> bytes = assetReader(state)(path);
    if (!bytes)
        throw ClientError::legalState(QStringLiteral("Legal asset missing"));
    return *bytes;
}

// Opens the store at each call. A missing opener and an opener that gives null end in the same
// error, so callers never handle a null store.
std::shared_ptr<PreferencesStore> preferencesOf(const LegalRuntimeState &state)
{
    const auto &open = state.setup.preferences;
    std::shared_ptr<PreferencesStore> store = open ? open() : nullptr;
    if (!store)
        throw ClientError::legalState(QStringLiteral("Legal preferences unavailable"));
    return store;
}

Clock &clockOf(const LegalRuntimeState &state)
{
    return state.setup.clock ? *state.setup.clock : Clock::system();
}

std::optional<RemoteLegalUpdate> remoteBootstrap(const LegalRuntimeState &state)
{
    return state.remote ? state.remote->forScope(kBootstrap) : std::nullopt;
}

// Bound to the package release even when a remote bootstrap update is active: the local record is
// about the packaged documents, the remote state keeps the acceptance of its own. Throws before a
// load has finished.
BoundPrivacyConsentStore consentStore(const LegalRuntimeState &state)
{
    if (!state.package)
        throw ClientError::legalState(QStringLiteral("Legal binding unavailable"));
    const std::shared_ptr<PreferencesStore> preferences = preferencesOf(state);
    ConsentPreferences access{
        [preferences](const QString &key) { return preferences->getString(key); },
        [preferences](const QString &key, const QString &value) { return preferences->setString(key, value); },
        [preferences](const QString &key) { return preferences->getInt(key); },
    };
    return BoundPrivacyConsentStore(*state.package, std::move(access), assetReader(state));
}

// Wraps a plain read in a task, the form in which RemoteLegalState takes its callbacks. The
// parameters are values because a coroutine may outlive its caller's variables.
QCoro::Task<std::optional<QString>> readCachedText(std::shared_ptr<PreferencesStore> preferences, QString key)
{
    co_return preferences->getString(key);
}

QCoro::Task<void> writeCachedText(std::shared_ptr<PreferencesStore> preferences, QString key, QString text)
{
    // The store reports failure by its return value; thrown here, it reaches whoever awaits the
    // write.
    if (!preferences->setString(key, text))
        throw ClientError::legalState(QStringLiteral("Legal cache write failed"));
    co_return;
}

QCoro::Task<QString> restorationOnlyDocument(QString)
{
    throw ClientError::legalState(QStringLiteral("Local restoration only"));
    // Not reached, but a co_return is what makes this function a coroutine: the error then arrives
    // when the task is awaited, not at the call.
    co_return QString();
}

QCoro::Task<QList<Json>> restorationOnlyUpdates()
{
    throw ClientError::legalState(QStringLiteral("Local restoration only"));
    co_return QList<Json>();
}

// A state that can only restore from the local cache: the networked one belongs to the remote legal host.
std::shared_ptr<RemoteLegalState> localState(const LegalReleaseBinding &release,
    const std::shared_ptr<PreferencesStore> &preferences, const QString &key, Clock &clock)
{
    return std::make_shared<RemoteLegalState>(
        release, &restorationOnlyDocument, &restorationOnlyUpdates,
        [preferences, key]() { return readCachedText(preferences, key); },
        [preferences, key](QString text) { return writeCachedText(preferences, key, std::move(text)); }, clock);
}

// Rethrows the stored exception to tell its type apart.
QString failureText(const std::exception_ptr &error)
{
    // Only the fixed English texts of the legal and JSON errors: nothing from the cache itself is logged.
    try {
        std::rethrow_exception(error);
    } catch (const ClientError &failure) {
        return failure.domain() == ClientError::Domain::Legal ? failure.message() : QStringLiteral("unknown");
    } catch (const JsonFormatError &) {
        return QStringLiteral("json");
    } catch (...) {
        return QStringLiteral("unknown");
    }
}

// Keeps an unreadable cache instead of failing the start: a corrupt cache would otherwise stop the consent
// loader on every start, and deleting it would lose acceptance events not yet uploaded.
void quarantine(PreferencesStore &preferences, const LegalReleaseBinding &release, const QString &key,
    const std::exception_ptr &error, Clock &clock)
{
    const std::optional<QString> text = preferences.getString(key);
    // The time in the key keeps a later quarantine from overwriting an earlier copy.
    const QString aside = LegalRuntime::quarantineKey(release, clock.now().micros());
    const bool copied = text && preferences.setString(aside, *text);
    // Removed only once the copy is stored. If copying fails, the original stays under its key and
    // the log entry has an empty moved_to.
    const bool removed = copied && preferences.remove(key);
    NamedLog::startup().event(QStringLiteral("legal_cache_quarantined"),
        {{QStringLiteral("key"), key}, {QStringLiteral("moved_to"), copied ? aside : QString()},
            {QStringLiteral("removed"), removed ? QStringLiteral("true") : QStringLiteral("false")},
            {QStringLiteral("reason"), failureText(error)}});
}

// Keeps the release's own document order, unlike consentIdentity(), which sorts.
Json documentsProof(const LegalReleaseBinding &release)
{
    Json documents = Json::array();
    for (const auto &document : release.documents()) {
        documents.push_back({{"type", document.type().toStdString()}, {"revision", document.revision().toStdString()},
            {"sha256", document.sha256().toStdString()}});
    }
    return documents;
}

// The release the user's consent is about: the remote "bootstrap" update's when there is one.
LegalReleaseBinding consentRelease(const LegalRuntimeState &state)
{
    if (const auto bootstrap = remoteBootstrap(state))
        return bootstrap->release();
    // Needs a loaded runtime: callers have passed proof() or tested active first.
    return *state.active;
}

void loadEvent(LegalRuntimeState &state)
{
    state.eventId = consentStore(state).loadEventId();
}

// Call it only after the bootstrap update was accepted, when the remote state holds a proof for
// it.
QString bootstrapEventId(const LegalRuntimeState &state)
{
    const std::optional<Json> proof = state.remote->proof(kBootstrap);
    return JsonRead::fromStd((*proof)["event_id"].get_ref<const std::string &>());
}

// Empties the state before the first check, so a load that throws leaves the runtime unloaded and
// the next method that needs a release loads again.
QCoro::Task<void> loadRuntime(LegalRuntimeStatePtr shared)
{
    LegalRuntimeState &state = *shared;
    const quint64 generation = ++state.loadGeneration;
    state.explicitConsent = false;
    state.eventId.reset();
    state.active.reset();
    state.package.reset();
    state.remote.reset();

    const QByteArray manifestBytes = requireAsset(state, LegalRuntime::kReleaseAsset);
    // Stateless makes a sequence cut off at the end of the asset an error instead of input kept
    // for a further call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString manifestText = decoder(manifestBytes);
    Json object;
    try {
        // Only meaningful after the conversion to QString above, which does the decoding.
        if (decoder.hasError())
            throw JsonFormatError("not UTF-8");
        object = JsonRead::parse(manifestText.toUtf8());
    } catch (const JsonFormatError &) {
        throw ClientError::legalFormat(QStringLiteral("Invalid legal release"));
    }
    if (!object.is_object())
        throw ClientError::legalFormat(QStringLiteral("Invalid legal release"));
    const auto platforms = object.find("platforms");
    const std::string platform = LegalRuntime::kPlatform.toStdString();
    // A missing list, a value that is no array and a list without this platform are all treated as
    // unavailable.
    if (platforms == object.end() || !platforms->is_array()
        || std::none_of(platforms->cbegin(), platforms->cend(), [&platform](const Json &p) { return p == platform; }))
        throw ClientError::legalState(QStringLiteral("Legal platform unavailable"));

    // The manifest lists several platforms, while a binding is for one platform and channel. Both
    // are filled in from this build's constants before parsing.
    Json copy = object;
    copy["platform"] = platform;
    copy["channel"] = LegalRuntime::kChannel.toStdString();
    const LegalReleaseBinding release = LegalReleaseBinding::fromJson(copy);
    release.validateIdentity(LegalRuntime::kChannel, LegalRuntime::kPlatform);
    // One document that differs from its hash fails the whole load, before anything is installed.
    for (const auto &document : release.documents()) {
        if (Crypto::sha256Hex(requireAsset(state, document.asset())) != document.sha256())
            throw ClientError::legalFormat(QStringLiteral("Legal document integrity failure"));
    }

    const std::shared_ptr<PreferencesStore> store = preferencesOf(state);
    const QString key = LegalRuntime::cacheKey(release);
    Clock &clock = clockOf(state);
    std::shared_ptr<RemoteLegalState> remote = localState(release, store, key, clock);
    // A failed restore does not fail the load: the failure is kept, the cache moved aside and the
    // start goes on without it.
    std::exception_ptr restoreFailure;
    try {
        auto restoring = remote->restore();
        co_await std::move(restoring);
    } catch (...) {
        restoreFailure = std::current_exception();
    }
    if (restoreFailure) {
        quarantine(*store, release, key, restoreFailure, clock);
        // A new object, because the failed restore may have left the first one partly filled.
        remote = localState(release, store, key, clock);
    }
    // The restore is the only point where this function suspends. If load 1 waits there while load
    // 2 begins, load 1 resumes with generation 1 against 2 and returns without an error. From here
    // on nothing suspends, so the three fields are installed together.
    if (generation != state.loadGeneration)
        co_return;

    state.package = release;
    state.active = release;
    state.remote = remote;
    if (const auto bootstrap = remote->forScope(kBootstrap))
        state.active = bootstrap->release();
}

QCoro::Task<void> verifyForConsent(LegalRuntimeStatePtr shared)
{
    LegalRuntimeState &state = *shared;
    // Cleared first, so that a throw from any step below leaves proof() refusing. The callers set
    // it again as their last step.
    state.explicitConsent = false;
    if (!state.active) {
        auto loading = loadRuntime(shared);
        co_await std::move(loading);
    }
    // The effective moment itself counts: with an effective time of 1000, 999 throws and 1000
    // passes.
    if (clockOf(state).now().micros() < state.active->effectiveAtMicros())
        throw ClientError::legalState(QStringLiteral("Legal release is not effective yet"));
    consentStore(state).verifyAssets();
}

// Does not load by itself, unlike the other consent calls; load() must have finished.
QCoro::Task<bool> hasPreviousConsentOf(LegalRuntimeStatePtr shared)
{
    if (!shared->active)
        throw ClientError::legalState(QStringLiteral("Legal binding unavailable"));
    co_return consentStore(*shared).hasPreviousConsent();
}

QCoro::Task<bool> readAcceptedOf(LegalRuntimeStatePtr shared)
{
    auto verifying = verifyForConsent(shared);
    co_await std::move(verifying);
    LegalRuntimeState &state = *shared;
    const auto bootstrap = remoteBootstrap(state);
    // Without a remote bootstrap update the local record alone decides, and its event id is read
    // only when it says yes.
    if (!bootstrap) {
        const bool stored = consentStore(state).readAccepted();
        if (stored)
            loadEvent(state);
        state.explicitConsent = stored;
        co_return stored;
    }
    // Once there is an update, only its own acceptance counts. A user who accepted just the
    // packaged release gets false here and has to be asked again.
    if (!state.remote->accepted(*bootstrap))
        co_return false;
    // Brings the local record in line with the remote acceptance. The event id still comes from
    // the remote proof, the one that proof() returns.
    consentStore(state).accept();
    state.eventId = bootstrapEventId(state);
    state.explicitConsent = true;
    co_return true;
}

QCoro::Task<void> acceptOf(LegalRuntimeStatePtr shared)
{
    auto verifying = verifyForConsent(shared);
    co_await std::move(verifying);
    LegalRuntimeState &state = *shared;
    const auto bootstrap = remoteBootstrap(state);
    // The local record comes first. If the remote choice below then fails, explicitConsent stays
    // false, and readAccepted() goes by the remote state, not by this record.
    consentStore(state).accept();
    if (!bootstrap) {
        loadEvent(state);
    } else {
        // Held locally because the runtime's remote state can be replaced or cleared while
        // choose() is suspended.
        const std::shared_ptr<RemoteLegalState> remote = state.remote;
        auto choosing = remote->choose(*bootstrap, true);
        co_await std::move(choosing);
        // The acceptance went to a state no longer in use, so its event id must not be taken from
        // the new one.
        if (state.remote != remote)
            throw ClientError::legalState(QStringLiteral("Legal state changed"));
        state.eventId = bootstrapEventId(state);
    }
    state.explicitConsent = true;
}

// Asks the bootstrap update first and falls back to the active release when the update has no
// document for this path. A path neither knows is an error, even if such an asset exists.
QCoro::Task<QString> documentOf(LegalRuntimeStatePtr shared, QString assetPath)
{
    LegalRuntimeState &state = *shared;
    if (!state.active) {
        auto loading = loadRuntime(shared);
        co_await std::move(loading);
    }
    if (const auto bootstrap = remoteBootstrap(state); bootstrap && bootstrap->release().documentForAsset(assetPath))
        co_return state.remote->document(*bootstrap, assetPath);
    const auto binding = state.active->documentForAsset(assetPath);
    if (!binding)
        throw ClientError::legalState(QStringLiteral("Legal document unavailable"));
    const QByteArray bytes = requireAsset(state, assetPath);
    // Checked again at each read, not only at load, against the hash in the active release.
    state.active->verifyDocument(binding->type(), bytes);
    co_return QString::fromUtf8(bytes);
}

// Gives the asset as it is and works before load().
QCoro::Task<QByteArray> bytesOf(LegalRuntimeStatePtr shared, QString assetPath)
{
    co_return requireAsset(*shared, assetPath);
}

QCoro::Task<LegalStartupMetadata> startupMetadataOf(LegalRuntimeStatePtr shared)
{
    LegalRuntimeState &state = *shared;
    if (!state.active) {
        auto loading = loadRuntime(shared);
        co_await std::move(loading);
    }
    // The package and not the active release: loadRuntime() derives the cache key from the
    // package, and the cached text must be looked up under that same key.
    const LegalReleaseBinding release = state.package.value_or(*state.active);
    release.validateIdentity(LegalRuntime::kChannel, LegalRuntime::kPlatform);
    // One to 80 characters of this set: "1.4.0+12" matches, "1.4 0" and an empty id do not.
    static const QRegularExpression idPattern = Regex::anchored(QStringLiteral("[A-Za-z0-9_.+-]{1,80}"));
    if (!Regex::fullMatch(idPattern, release.clientReleaseId()))
        throw ClientError::legalFormat(QStringLiteral("Invalid startup legal identity"));
    consentStore(state).verifyAssets();
    const std::shared_ptr<PreferencesStore> store = preferencesOf(state);
    const QString introKey = QStringLiteral("marovane_intro_guide_version");
    const std::optional<qint64> introVersion = store->getInt(introKey);
    // A missing key counts as 0 and a stored 3 as 3. A stored value that does not read as an
    // integer, or a negative one such as -1, is an error.
    if ((store->contains(introKey) && !introVersion) || introVersion.value_or(0) < 0)
        throw ClientError::legalFormat(QStringLiteral("Invalid startup legal metadata"));
    co_return LegalStartupMetadata{introVersion.value_or(0), store->getString(LegalRuntime::cacheKey(release))};
}

} // namespace

LegalRuntime::LegalRuntime(LegalRuntimeSetup setup)
    : m_state(std::make_shared<LegalRuntimeState>())
{
    m_state->setup = std::move(setup);
}

LegalRuntime::~LegalRuntime() = default;

std::shared_ptr<PreferencesStore> LegalRuntime::preferences() const
{
    return preferencesOf(*m_state);
}

Clock &LegalRuntime::clock() const
{
    return clockOf(*m_state);
}

QCoro::Task<void> LegalRuntime::load()
{
    return loadRuntime(m_state);
}

QCoro::Task<bool> LegalRuntime::hasPreviousConsent()
{
    return hasPreviousConsentOf(m_state);
}

QCoro::Task<bool> LegalRuntime::readAccepted()
{
    return readAcceptedOf(m_state);
}

QCoro::Task<void> LegalRuntime::accept()
{
    return acceptOf(m_state);
}

QCoro::Task<QString> LegalRuntime::document(QString assetPath)
{
    return documentOf(m_state, std::move(assetPath));
}

QCoro::Task<QByteArray> LegalRuntime::bytes(QString assetPath)
{
    return bytesOf(m_state, std::move(assetPath));
}

QCoro::Task<LegalStartupMetadata> LegalRuntime::startupMetadata()
{
    return startupMetadataOf(m_state);
}

Json LegalRuntime::proof() const
{
    const LegalRuntimeState &state = *m_state;
    // All three are needed: explicitConsent alone could be true only after an event id was set,
    // but a new load clears them all.
    if (!state.explicitConsent || !state.eventId || !state.active)
        throw ClientError::legalState(QStringLiteral("Explicit consent required"));
    // The update's own proof is passed on as stored, so its event id and documents match what was
    // accepted. Only without an update is a proof put together from the active release.
    if (remoteBootstrap(state))
        return *state.remote->proof(kBootstrap);
    Json proof = Json::object();
    proof["event_id"] = state.eventId->toStdString();
    proof["release_id"] = state.active->releaseId().toStdString();
    proof["environment"] = kEnvironment.toStdString();
    proof["accepted"] = true;
    proof["documents"] = documentsProof(*state.active);
    return proof;
}

// Two conditions: the caller's flag for this login, and a recorded consent. proof() is called only
// because it throws without the latter; its result is dropped.
QList<Json> LegalRuntime::consents(bool explicitLoginConsent) const
{
    if (!explicitLoginConsent)
        throw ClientError::legalState(QStringLiteral("Explicit login consent required"));
    (void)proof();
    QList<Json> entries;
    const LegalReleaseBinding release = consentRelease(*m_state);
    for (const auto &document : release.documents()) {
        Json entry = Json::object();
        entry["document_type"] = document.type().toStdString();
        entry["document_version"] = document.revision().toStdString();
        entry["accepted"] = true;
        entries.append(std::move(entry));
    }
    return entries;
}

Json LegalRuntime::purposeProof(const QString &purpose, bool confirmed, const std::optional<QString> &eventId) const
{
    // Evaluated even when a remote proof is used below, so no purpose can be confirmed ahead of
    // the base consent.
    const Json base = proof();
    const auto &remote = m_state->remote;
    const std::optional<Json> remoteProof = remote ? remote->proof(purpose) : std::nullopt;
    // The revision must come from the release that the attached proof is about: the purpose's own
    // update if it has a proof, else the release of the base consent.
    const LegalReleaseBinding release = remoteProof ? remote->forScope(purpose)->release() : consentRelease(*m_state);
    const auto binding = release.purpose(purpose);
    // A purpose unknown to the release and one marked as required are refused just like a missing
    // confirmation.
    if (!confirmed || !binding || binding->required())
        throw ClientError::legalState(QStringLiteral("Explicit purpose confirmation required"));
    Json result = Json::object();
    // Pass an eventId to keep the same id across repeated calls; otherwise each call makes a new
    // one.
    result["event_id"] = eventId.value_or(Crypto::uuidV4()).toStdString();
    result["purpose"] = purpose.toStdString();
    result["revision"] = binding->revision().toStdString();
    result["accepted"] = true;
    result["legal_proof"] = remoteProof ? *remoteProof : base;
    return result;
}

// A string for comparing which documents a consent is about. Before a load it is empty rather than
// an error.
std::optional<QString> LegalRuntime::consentIdentity() const
{
    if (!m_state->active)
        return std::nullopt;
    const LegalReleaseBinding release = consentRelease(*m_state);
    QList<LegalDocumentBinding> documents = release.documents();
    // Sorted by type, so listing the same documents in another order gives the same identity.
    std::sort(documents.begin(), documents.end(),
        [](const auto &left, const auto &right) { return left.type() < right.type(); });
    Json rows = Json::array();
    for (const auto &document : documents) {
        rows.push_back(Json::array(
            {document.type().toStdString(), document.revision().toStdString(), document.sha256().toStdString()}));
    }
    Json identity = Json::object();
    identity["environment"] = release.environment().toStdString();
    identity["release_id"] = release.releaseId().toStdString();
    identity["documents"] = std::move(rows);
    return JsonRead::dumpCompact(identity);
}

QString LegalRuntime::endpoint(const QString &baseUrl, const QString &path)
{
    return LegalEndpoint::v2(baseUrl, path);
}

// Environment "prod", client release "1.4.0" and platform "windows" give
// "remote_legal_prod_1.4.0_windows". A new client release therefore starts with a cache of its
// own. Changing this format makes existing caches unreachable.
QString LegalRuntime::cacheKey(const LegalReleaseBinding &release)
{
    return QStringLiteral("remote_legal_") + release.environment() + QLatin1Char('_') + release.clientReleaseId()
        + QLatin1Char('_') + release.platform();
}

// With the same values and micros 17: "remote_legal_prod_1.4.0.quarantined-17_windows", which
// differs from the key that a load reads.
QString LegalRuntime::quarantineKey(const LegalReleaseBinding &release, qint64 micros)
{
    return QStringLiteral("remote_legal_") + release.environment() + QLatin1Char('_') + release.clientReleaseId()
        + QStringLiteral(".quarantined-") + QString::number(micros) + QLatin1Char('_') + release.platform();
}

bool LegalRuntime::explicitConsent() const
{
    return m_state->explicitConsent;
}

std::optional<QString> LegalRuntime::consentEventId() const
{
    return m_state->eventId;
}

std::optional<LegalReleaseBinding> LegalRuntime::activeRelease() const
{
    return m_state->active;
}

std::optional<LegalReleaseBinding> LegalRuntime::packageRelease() const
{
    return m_state->package;
}

std::shared_ptr<RemoteLegalState> LegalRuntime::remoteLegalState() const
{
    return m_state->remote;
}

// Takes effect at once for proofs and documents, but leaves active and the recorded consent as
// they are. An accept() waiting on the previous state's choose() then throws.
void LegalRuntime::installRemoteLegalState(std::shared_ptr<RemoteLegalState> state)
{
    m_state->remote = std::move(state);
}

// Compares identity, so a holder clears only the state it installed and not one that has since
// replaced it. A null argument clears nothing.
void LegalRuntime::clearRemoteLegalState(const RemoteLegalState *ifHeld)
{
    LegalRuntimeState &state = *m_state;
    if (state.remote && state.remote.get() == ifHeld)
        state.remote.reset();
}
