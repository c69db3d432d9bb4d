/*
 * Keeps two updates per slot, both backed by one cached JSON object: the head, which is the
 * furthest update seen, and the active one, whose texts and consent apply. restore rebuilds both
 * maps from the cache, check fetches newer updates, choose records a decision and claimEvents ties
 * acceptances to an account. Commits of checks, decisions and claims share one serial queue,
 * because each copies the stored object, writes the copy and adopts it only after the write.
 * Coroutines that go on using the object test a QPointer after waiting, as it may be gone by then.
 */
#include "services/legal/remote_legal_state.h"

#include "platform/crypto/crypto.h"
#include "utils/client_error.h"
#include "utils/clock.h"
#include "utils/json_format_error.h"
#include "utils/json_read.h"

#include <QHash>
#include <QPointer>

#include <exception>
#include <vector>

namespace {

// This slot is treated apart: its update blocks until it is accepted, and declining it stores no
// dismissal.
constexpr QLatin1StringView kBootstrapScope("bootstrap");
// The events sit beside the slots in the stored object, so a loop that reads slots has to step
// over this key.
constexpr const char *kEvents = "_events";

// Gives null for a non-object as well as for a missing key, so lookups can be chained through
// unchecked JSON. The pointer lives only as long as the object passed in.
const Json *objectMember(const Json &object, const char *key)
{
    if (!object.is_object())
        return nullptr;
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

bool hasText(const Json &object, const char *key)
{
    const Json *value = objectMember(object, key);
    return value && JsonRead::isTrimmedText(*value);
}

// A missing key or a value that is not a boolean counts as false.
bool flagSet(const Json &object, const char *key)
{
    const Json *value = objectMember(object, key);
    return value && value->is_boolean() && value->get<bool>();
}

// Every document of the release has its text under its asset path, and the text's UTF-8 bytes have its digest.
void verifyTexts(const LegalReleaseBinding &release, const Json *texts)
{
    if (!texts || !texts->is_object())
        ClientError::raiseLegalFormat("Invalid cached legal texts");
    // All values are checked for type first, so reading them as strings below cannot fail. Texts
    // under paths that the release does not name are allowed.
    for (auto it = texts->cbegin(); it != texts->cend(); ++it) {
        if (!it->is_string())
            ClientError::raiseLegalFormat("Invalid cached legal texts");
    }
    for (const auto &document : release.documents()) {
        const Json *text = objectMember(*texts, document.asset().toStdString().c_str());
        if (!text || Crypto::sha256Hex(QByteArray::fromStdString(text->get<std::string>())) != document.sha256())
            ClientError::raiseLegalFormat("Legal document integrity failure");
    }
}

// An event without an account id is owned by no account here, so it gives false for each of them.
bool ownedBy(const Json &event, const QString &accountId)
{
    const Json *account = objectMember(event, "account_id");
    return account && account->is_string() && JsonRead::fromStd(account->get_ref<const std::string &>()) == accountId;
}

} // namespace

RemoteLegalState::RemoteLegalState(LegalReleaseBinding shipped, FetchDocument fetchDocument,
    FetchUpdates fetchUpdates, ReadCache readCache, WriteCache writeCache)
    : RemoteLegalState(std::move(shipped), std::move(fetchDocument), std::move(fetchUpdates), std::move(readCache),
          std::move(writeCache), Clock::system())
{
}

RemoteLegalState::RemoteLegalState(LegalReleaseBinding shipped, FetchDocument fetchDocument,
    FetchUpdates fetchUpdates, ReadCache readCache, WriteCache writeCache, Clock &clock)
    : m_shipped(std::move(shipped))
    , m_fetchDocument(std::move(fetchDocument))
    , m_fetchUpdates(std::move(fetchUpdates))
    , m_readCache(std::move(readCache))
    , m_writeCache(std::move(writeCache))
    , m_clock(clock)
{
}

RemoteLegalState::~RemoteLegalState() = default;

// The result points into the map and holds only until the map is changed.
const RemoteLegalUpdate *RemoteLegalState::find(const SlotMap &map, const QString &slot)
{
    for (const auto &[key, update] : map) {
        if (key == slot)
            return &update;
    }
    return nullptr;
}

// Replaces in place, so a slot keeps the position it first got; updates() and pending() follow
// that order.
void RemoteLegalState::put(SlotMap &map, const RemoteLegalUpdate &update)
{
    const QString slot = update.slot();
    for (auto &[key, held] : map) {
        if (key == slot) {
            held = update;
            return;
        }
    }
    map.append({slot, update});
}

Instant RemoteLegalState::now() const
{
    return m_clock.now();
}

RemoteLegalState::Comparison RemoteLegalState::againstBundle(const RemoteLegalUpdate &update) const
{
    // A shipped release without a legal version counts as 0, so a remote version 1 is higher.
    const int shippedVersion = m_shipped.legalVersion().value_or(0);
    if (update.legalVersion() < shippedVersion)
        return Comparison::lower;
    if (update.legalVersion() > shippedVersion)
        return Comparison::higher;
    // The same legal version must mean the same consent as the build shipped.
    if (!update.release().sameConsentAs(m_shipped, update.scope()))
        ClientError::raiseLegalFormat("Conflicting package legal version");
    return Comparison::equal;
}

// Returns a copy, empty when the slot has no entry. Changing it does not touch m_stored; callers
// put it into the next stored object and write that.
Json RemoteLegalState::entryOf(const QString &slot) const
{
    const Json *entry = objectMember(m_stored, slot.toStdString().c_str());
    return entry && entry->is_object() ? *entry : Json::object();
}

// Collects into local maps and adopts them only after the whole cache has passed, so a throw
// leaves the state as it was. It replaces the stored object without going through the serial
// queue, so it has to finish before checks, decisions or claims start.
QCoro::Task<void> RemoteLegalState::restore()
{
    QPointer<RemoteLegalState> self(this);
    // The copy in the coroutine frame keeps the callable alive even if this object is destroyed
    // during the wait.
    const auto readCache = m_readCache;
    auto reading = readCache();
    const std::optional<QString> text = co_await std::move(reading);
    if (!self || !text)
        co_return;

    Json decoded;
    try {
        decoded = JsonRead::parse(text->toUtf8());
    } catch (const JsonFormatError &) {
        ClientError::raiseLegalFormat("Invalid cached legal state");
    }
    if (!decoded.is_object())
        ClientError::raiseLegalFormat("Invalid cached legal state");

    // One instant serves all entries, so they are judged against the same time.
    const Instant at = now();
    SlotMap active;
    SlotMap heads;
    for (auto it = decoded.cbegin(); it != decoded.cend(); ++it) {
        if (it.key() == kEvents)
            continue;
        const QString slot = QString::fromStdString(it.key());
        const Json &entry = it.value();
        const Json *manifest = objectMember(entry, "manifest");
        if (!manifest || !manifest->is_object())
            ClientError::raiseLegalFormat("Invalid cached legal entry");
        const auto manifestUpdate = RemoteLegalUpdate::parse(*manifest, m_shipped, at);
        // No longer for this build, not yet effective, or filed under another slot: kept in the cache only.
        if (!manifestUpdate || manifestUpdate->slot() != slot)
            continue;
        // An entry without a separate head uses its manifest as the head.
        const Json *headObject = objectMember(entry, "head");
        const auto head = headObject ? RemoteLegalUpdate::parse(*headObject, m_shipped, at) : manifestUpdate;
        // The head may be ahead of the manifest but must ask for the same consent. With a manifest
        // at version 5, a head at 7 with equal consent passes, while a head at 4 fails the whole
        // restore.
        if (!head || head->slot() != slot || head->legalVersion() < manifestUpdate->legalVersion()
            || !head->release().sameConsentAs(manifestUpdate->release(), manifestUpdate->scope()))
            ClientError::raiseLegalFormat("Invalid cached legal head");

        const Comparison comparison = againstBundle(*head);
        const bool covered = manifestUpdate->release().sameConsentAs(m_shipped, manifestUpdate->scope());
        const bool wasAccepted = hasText(entry, "event_id");
        // The build has moved past this entry. It still matters only when the shipped release asks
        // for the same consent and the user gave it, because the recorded acceptance then goes on
        // counting.
        if (comparison == Comparison::lower && !(covered && wasAccepted))
            continue;
        put(heads, *head);
        // check writes this flag, without texts, when an update asks for nothing beyond the
        // shipped release. If the current build no longer covers that consent, there is no text to
        // show for it and the restore fails.
        if (flagSet(entry, "head_only")) {
            if (!covered)
                ClientError::raiseLegalFormat("Missing cached consent requirement");
            continue;
        }
        // Texts are verified even when the entry does not become active below.
        verifyTexts(manifestUpdate->release(), objectMember(entry, "texts"));
        // With a shipped version of 3, a head at 4 becomes active if its manifest's consent
        // differs from the build's. When the consent is the same, the entry becomes active only if
        // it was accepted.
        if ((comparison == Comparison::higher && !covered) || wasAccepted)
            put(active, *manifestUpdate);
    }

    // The whole decoded object is kept, including the events and the entries skipped above, so
    // later writes do not drop them.
    m_stored = std::move(decoded);
    for (const auto &[slot, update] : heads)
        put(m_heads, update);
    for (const auto &[slot, update] : active)
        put(m_active, update);
}

// The update is taken by value because the caller's object may change or go while the fetches are
// awaited.
QCoro::Task<Json> RemoteLegalState::fetchTexts(RemoteLegalUpdate update)
{
    // All documents are requested at once; every request is awaited before a failure is passed on.
    std::vector<QCoro::Task<QString>> fetches;
    // Runs parallel to fetches: index i in both belongs to the same document.
    QStringList assets;
    for (const auto &document : update.release().documents()) {
        const auto fetchDocument = m_fetchDocument;
        fetches.push_back(fetchDocument(document.revision()));
        assets.append(document.asset());
    }
    Json texts = Json::object();
    std::exception_ptr failure;
    for (std::size_t i = 0; i < fetches.size(); ++i) {
        try {
            const QString text = co_await std::move(fetches[i]);
            texts[assets[qsizetype(i)].toStdString()] = text.toStdString();
        } catch (...) {
            // The first failure in document order is kept, and later ones are dropped.
            if (!failure)
                failure = std::current_exception();
        }
    }
    if (failure)
        std::rethrow_exception(failure);
    co_return texts;
}

QCoro::Task<void> RemoteLegalState::check()
{
    if (m_disposed || m_checking)
        co_return;
    const Instant started = now();
    // A clock set back counts as less than the interval too.
    if (m_lastCheck && started - *m_lastCheck < kCheckInterval)
        co_return;
    // Both members are set before the first wait, so an overlapping call sees them and returns at
    // once.
    m_checking = true;
    m_lastCheck = started;
    QPointer<RemoteLegalState> self(this);
    try {
        const auto fetchUpdates = m_fetchUpdates;
        auto fetching = fetchUpdates();
        const QList<Json> objects = co_await std::move(fetching);
        if (!self)
            co_return;

        SlotMap found;
        QHash<QString, RemoteLegalUpdate> seen;
        for (const Json &object : objects) {
            const auto update = RemoteLegalUpdate::parse(object, m_shipped, now());
            // Updates below the shipped version are dropped without an error. Equal ones stay,
            // since they can still become the head of their slot.
            if (!update || againstBundle(*update) == Comparison::lower)
                continue;
            const QString slot = update->slot();
            // Slot "bootstrap" at version 4 gives "bootstrap:4". One reply may repeat a key only
            // with the same consent.
            const QString key = slot + QLatin1Char(':') + QString::number(update->legalVersion());
            const auto earlier = seen.constFind(key);
            if (earlier != seen.cend() && !update->release().sameConsentAs(earlier->release(), update->scope()))
                ClientError::raiseLegalFormat("Conflicting legal version");
            seen.insert(key, *update);

            // Per slot the server may only move forward.
            const RemoteLegalUpdate *previous = find(found, slot);
            if (!previous)
                previous = find(m_heads, slot);
            if (previous) {
                // With a previous version of 5, a 4 is skipped, and so is a 5 with the same
                // consent. A 5 with different consent rejects the whole check.
                if (update->legalVersion() < previous->legalVersion())
                    continue;
                if (update->legalVersion() == previous->legalVersion()) {
                    if (update->release().sameConsentAs(previous->release(), update->scope()))
                        continue;
                    ClientError::raiseLegalFormat("Remote release mutated");
                }
                // A higher version must also carry a higher sequence: going from version 5 to 6
                // while the sequence stays at 10 is refused.
                if (previous->sequence() >= update->sequence())
                    ClientError::raiseLegalFormat("Inconsistent remote legal order");
            }
            put(found, *update);
        }

        Json entries = Json::object();
        SlotMap verified;
        for (const auto &[slot, update] : found) {
            // Consent is compared with the active update if there is one, otherwise with the
            // shipped release. The pointer and the reference into m_active are not used after the
            // wait below, when the map may have changed.
            const RemoteLegalUpdate *active = find(m_active, slot);
            const LegalReleaseBinding &base = active ? active->release() : m_shipped;
            const std::string key = slot.toStdString();
            if (update.release().sameConsentAs(base, update.scope())) {
                if (!active) {
                    // The user has nothing new to read, so no texts are fetched; restore relies on
                    // the flag to accept their absence.
                    entries[key] = {{"manifest", update.manifest()}, {"head_only", true}};
                } else {
                    // Only the head moves. The manifest, the texts and any recorded decision stay
                    // as they are.
                    Json entry = entryOf(slot);
                    entry["head"] = update.manifest();
                    entries[key] = std::move(entry);
                }
                continue;
            }
            auto fetchingTexts = fetchTexts(update);
            Json texts = co_await std::move(fetchingTexts);
            if (!self)
                co_return;
            verifyTexts(update.release(), &texts);
            // This entry replaces the old one whole, so an earlier event id or dismissal is not
            // carried over and the new consent is asked for again.
            entries[key] = {{"manifest", update.manifest()}, {"texts", std::move(texts)}};
            put(verified, update);
        }

        // Nothing is committed until every update found has passed, so one failed text drops the
        // results of the whole check.
        if (!m_disposed && !found.isEmpty()) {
            QList<RemoteLegalUpdate> updates;
            for (const auto &[slot, update] : found)
                updates.append(update);
            // The job holds copies because it may wait behind decisions and claims already in the
            // queue.
            std::function<QCoro::Task<void>()> job = [this, updates, entries, verified]() {
                return commitCheck(updates, entries, verified);
            };
            auto committing = m_serial.enqueue<void>(std::move(job));
            co_await std::move(committing);
        }
    } catch (...) {
        // A failed check leaves the state as it was; the next one waits for the interval as well.
    }
    // Reached after success and after failure, so a failed check does not block later ones.
    if (self)
        m_checking = false;
}

// Writes first and adopts afterwards: if the write throws, m_stored and both maps are unchanged.
QCoro::Task<void> RemoteLegalState::commitCheck(QList<RemoteLegalUpdate> found, Json entries, SlotMap verified)
{
    if (m_disposed)
        co_return;
    QPointer<RemoteLegalState> self(this);
    for (const auto &update : found) {
        const QString slot = update.slot();
        // Re-read here: a decision recorded while the check was fetching must survive the head update.
        if (!find(verified, slot) && find(m_active, slot)) {
            Json entry = entryOf(slot);
            entry["head"] = update.manifest();
            entries[slot.toStdString()] = std::move(entry);
        }
    }
    // Merges by key, so the events and the slots without a new update keep their stored values.
    Json next = m_stored;
    for (auto it = entries.cbegin(); it != entries.cend(); ++it)
        next[it.key()] = it.value();
    const auto writeCache = m_writeCache;
    auto writing = writeCache(JsonRead::dumpCompact(next));
    co_await std::move(writing);
    if (!self)
        co_return;
    m_stored = std::move(next);
    for (const auto &update : found)
        put(m_heads, update);
    // Only updates with new consent become active. Where the consent is unchanged, the active
    // update stays the one the user's decision refers to, and just the head advances.
    for (const auto &[slot, update] : verified)
        put(m_active, update);
    // After a dispose during the write, the state still follows the cache, but no signal is sent.
    if (!m_disposed)
        Q_EMIT changed();
}

// The decision is queued, so the active update is looked up when the job runs rather than when
// this is called.
QCoro::Task<void> RemoteLegalState::choose(RemoteLegalUpdate update, bool accept)
{
    std::function<QCoro::Task<void>()> job = [this, update, accept]() { return runChoose(update, accept); };
    return m_serial.enqueue<void>(std::move(job));
}

QCoro::Task<void> RemoteLegalState::runChoose(RemoteLegalUpdate update, bool accept)
{
    const QString slot = update.slot();
    const RemoteLegalUpdate *active = find(m_active, slot);
    // A check may have replaced the update while its page was open or while this job waited.
    // Without the fingerprint test, a decision about the old update would be stored for the new
    // one.
    if (!active || active->fingerprint() != update.fingerprint())
        throw ClientError::legalState(QStringLiteral("协议已更新，请重新查看"));

    Json entry = entryOf(slot);
    // Accepting an update that asks for no consent takes the other branch: it creates no event and
    // is stored as a dismissal, except in the bootstrap slot.
    const bool accepting = accept && update.requiresConsent();
    if (accepting) {
        // An id and a time already stored are kept, so accepting twice refers to the same event
        // instead of making another.
        if (!hasText(entry, "event_id"))
            entry["event_id"] = Crypto::uuidV4().toStdString();
        if (!hasText(entry, "accepted_at"))
            entry["accepted_at"] = now().toIsoUtc().toStdString();
    } else if (slot != kBootstrapScope) {
        entry["dismissed"] = true;
    }

    Json events = Json::array();
    // The local array hides the method of the same name, hence the explicit this.
    for (const Json &event : this->events())
        events.push_back(event);
    if (accepting) {
        const Json &eventId = entry["event_id"];
        // Looks for the id inside each event's proof, so a repeated acceptance adds no second
        // event.
        const bool recorded = std::any_of(events.cbegin(), events.cend(), [&eventId](const Json &event) {
            const Json *proof = objectMember(event, "legal_proof");
            const Json *id = proof ? objectMember(*proof, "event_id") : nullptr;
            return id && *id == eventId;
        });
        if (!recorded) {
            Json event = Json::object();
            event["legal_proof"] = update.proof(JsonRead::fromStd(eventId.get_ref<const std::string &>()));
            event["scope"] = update.scope().toStdString();
            event["accepted_at"] = entry["accepted_at"];
            // Without an account id the event is stored unowned, and runClaim later gives it to
            // the account that claims it.
            if (m_accountId)
                event["account_id"] = m_accountId->toStdString();
            events.push_back(std::move(event));
        }
    }

    // The entry and the events go out in one write, so an acceptance is not stored without its
    // event.
    Json next = m_stored;
    next[slot.toStdString()] = std::move(entry);
    next[kEvents] = std::move(events);
    QPointer<RemoteLegalState> self(this);
    const auto writeCache = m_writeCache;
    auto writing = writeCache(JsonRead::dumpCompact(next));
    co_await std::move(writing);
    if (!self)
        co_return;
    // m_active needs no change, because accepted() and pending() read the decision from the stored
    // entry.
    m_stored = std::move(next);
    if (!m_disposed)
        Q_EMIT changed();
}

QCoro::Task<QList<Json>> RemoteLegalState::claimEvents(QString accountId)
{
    std::function<QCoro::Task<QList<Json>>()> job = [this, accountId]() { return runClaim(accountId); };
    return m_serial.enqueue<QList<Json>>(std::move(job));
}

QCoro::Task<QList<Json>> RemoteLegalState::runClaim(QString accountId)
{
    const QList<Json> current = events();
    // An empty list passes as well, so a claim without events returns nothing and writes nothing.
    // An account id of null counts as missing.
    const bool allOwned = std::all_of(current.cbegin(), current.cend(), [](const Json &event) {
        const Json *account = objectMember(event, "account_id");
        return account && !account->is_null();
    });
    QList<Json> owned;
    if (allOwned) {
        for (const Json &event : current) {
            if (ownedBy(event, accountId))
                owned.append(event);
        }
        co_return owned;
    }

    // Events accepted while nobody was signed in belong to the first account that claims them.
    Json stamped = Json::array();
    // Each event is copied so that the copy can be stamped. Events of other accounts are carried
    // over unchanged, since the new array replaces the whole stored list.
    for (Json event : current) {
        const Json *account = objectMember(event, "account_id");
        if (event.is_object() && (!account || account->is_null()))
            event["account_id"] = accountId.toStdString();
        // The event is copied into the result before the move below empties it.
        if (ownedBy(event, accountId))
            owned.append(event);
        stamped.push_back(std::move(event));
    }
    Json next = m_stored;
    next[kEvents] = std::move(stamped);
    QPointer<RemoteLegalState> self(this);
    const auto writeCache = m_writeCache;
    auto writing = writeCache(JsonRead::dumpCompact(next));
    // If the write throws, the caller gets no events and the stored ones stay unstamped, so a
    // later claim can try again.
    co_await std::move(writing);
    if (self)
        m_stored = std::move(next);
    // The list is local to the coroutine, so it is returned even when the object has gone.
    co_return owned;
}

std::optional<RemoteLegalUpdate> RemoteLegalState::forScope(const QString &slot) const
{
    if (const RemoteLegalUpdate *update = find(m_active, slot))
        return *update;
    return std::nullopt;
}

// An update that asks for no consent never counts as accepted, so outside the bootstrap slot
// pending() offers it until it is dismissed.
bool RemoteLegalState::accepted(const RemoteLegalUpdate &update) const
{
    return update.requiresConsent() && hasText(entryOf(update.slot()), "event_id");
}

// Has three outcomes: no active update gives none, an active one that is not accepted throws, and
// an accepted one gives its proof with the stored event id.
std::optional<Json> RemoteLegalState::proof(const QString &scope) const
{
    const auto update = forScope(scope);
    if (!update)
        return std::nullopt;
    if (!accepted(*update))
        throw ClientError::legalState(QStringLiteral("请先查看并同意相关协议更新"));
    // The temporary entry lives until the end of the statement, so the reference into it holds
    // while the string is converted.
    return update->proof(JsonRead::fromStd(entryOf(update->slot())["event_id"].get_ref<const std::string &>()));
}

QString RemoteLegalState::document(const RemoteLegalUpdate &update, const QString &assetPath) const
{
    const auto binding = update.release().documentForAsset(assetPath);
    // Held in a local because the two pointers below point into it.
    const Json entry = entryOf(update.slot());
    const Json *texts = objectMember(entry, "texts");
    const Json *text = texts ? objectMember(*texts, assetPath.toStdString().c_str()) : nullptr;
    // Checked again so that no text is handed out that is not the one this update's digest names.
    if (!binding || !text || !text->is_string()
        || Crypto::sha256Hex(QByteArray::fromStdString(text->get<std::string>())) != binding->sha256())
        throw ClientError::legalState(QStringLiteral("Legal document unavailable"));
    return JsonRead::fromStd(text->get_ref<const std::string &>());
}

QList<RemoteLegalUpdate> RemoteLegalState::updates() const
{
    QList<RemoteLegalUpdate> list;
    for (const auto &[slot, update] : m_active)
        list.append(update);
    return list;
}

// Only acceptance lifts the block; a dismissal is not looked at.
std::optional<RemoteLegalUpdate> RemoteLegalState::blocking() const
{
    const auto update = forScope(kBootstrapScope);
    if (update && !accepted(*update))
        return update;
    return std::nullopt;
}

// An unaccepted bootstrap update comes first wherever it stands in the map. The others follow in
// map order, and one decided update does not hide the next.
std::optional<RemoteLegalUpdate> RemoteLegalState::pending() const
{
    if (auto block = blocking())
        return block;
    for (const auto &[slot, update] : m_active) {
        if (!accepted(update) && !flagSet(entryOf(slot), "dismissed"))
            return update;
    }
    return std::nullopt;
}

// Returns copies, so a caller can keep the list while m_stored is replaced. A missing or non-array
// value gives an empty list.
QList<Json> RemoteLegalState::events() const
{
    QList<Json> list;
    const Json *events = objectMember(m_stored, kEvents);
    if (events && events->is_array()) {
        for (const Json &event : *events)
            list.append(event);
    }
    return list;
}

// Does not cancel work in progress: a decision still writes its result but sends no signal, while
// a check commit that has not started yet does nothing.
void RemoteLegalState::dispose()
{
    m_disposed = true;
    disconnect(this, &RemoteLegalState::changed, nullptr, nullptr);
}
