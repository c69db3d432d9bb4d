/*
 * Keeps each user's guard snapshot as compact JSON text in the preferences and puts the saves of
 * one user in a queue. A save picks up the task of the save before it, registers itself as the
 * latest and writes only once the earlier one has ended. loadSnapshot first waits for the
 * registered save, so it reads what that save left behind. With no format 2 value it builds a
 * snapshot from the first format's peers and does not write it back.
 */
#include "stores/messages/shared_preferences_c2c_conversation_guard_store.h"

#include "async/shared_task.h"
#include "platform/storage/preferences_store.h"
#include "stores/messages/c2c_guard_snapshot.h"
#include "utils/json_read.h"
#include "utils/json_type_error.h"
#include "utils/text.h"

#include <QHash>

#include <optional>
#include <stdexcept>

// The latest unfinished save of each user. The coroutines copy the shared pointer to it, so the
// map stays alive for a running save even after the store is gone.
struct SharedPreferencesC2cConversationGuardStore::PendingWrites {
    struct Write {
        quint64 id = 0;
        SharedTask<void> task;
    };
    QHash<QString, Write> byUser;
    // Runs across all users and is raised before use, so the first save gets id 1 and no two saves
    // share one.
    quint64 lastId = 0;
};

namespace {

// Takes its arguments by value because it may suspend on the earlier save; references could dangle
// by the time it writes.
QCoro::Task<void> c2cGuardWriteInTurn(
    std::optional<SharedTask<void>> previous, std::shared_ptr<PreferencesStore> preferences, QString key, QString text)
{
    if (previous) {
        try {
            auto waiting = previous->wait();
            co_await std::move(waiting);
        } catch (...) {
            // An earlier failed save does not hold back this one.
        }
    }
    // The refusal becomes an exception so that it travels through the shared task to the saver and
    // to a load waiting on it.
    if (!preferences->setString(key, text))
        throw std::runtime_error("C2C guard persistence failed");
}

// The first format's peers; absent gives none.
QSet<QString> c2cGuardReadLegacy(const PreferencesStore &preferences, const QString &key)
{
    QSet<QString> peers;
    if (!preferences.contains(key))
        return peers;
    // Older builds kept the list as a JSON text; a native string list is read the same way.
    if (const std::optional<QStringList> list = preferences.getStringList(key)) {
        // The set folds duplicates: "7", "9", "7" gives two peers.
        for (const QString &peer : *list)
            peers.insert(peer);
        return peers;
    }
    // The key exists here, so no text means a value of another type. That is an error, because an
    // empty set would read as having no peers.
    const std::optional<QString> text = preferences.getString(key);
    if (!text)
        throw JsonTypeError("stored C2C peers are not a text");
    const Json stored = JsonRead::parse(text->toUtf8());
    if (!stored.is_array())
        throw JsonTypeError("stored C2C peers are not an array");
    for (const Json &peer : stored) {
        // One wrong element fails the whole read; no partial list is returned.
        if (!peer.is_string())
            throw JsonTypeError("stored C2C peer is not a string");
        peers.insert(JsonRead::fromStd(peer.get<std::string>()));
    }
    return peers;
}

} // namespace

SharedPreferencesC2cConversationGuardStore::SharedPreferencesC2cConversationGuardStore(
    std::shared_ptr<PreferencesStore> preferences, QString apiBaseUrl)
    : m_preferences(std::move(preferences))
    , m_apiBaseUrl(std::move(apiBaseUrl))
    , m_pending(std::make_shared<PendingWrites>())
{
}

SharedPreferencesC2cConversationGuardStore::~SharedPreferencesC2cConversationGuardStore() = default;

QString SharedPreferencesC2cConversationGuardStore::snapshotKey(const QString &userId) const
{
    // The API base is part of the key, so the same user id on two servers has two snapshots.
    return QStringLiteral("c2c_conversation_guards.v2.") + Text::encodeUriComponent(m_apiBaseUrl) + QLatin1Char('.')
        + userId;
}

// Has no API base in it, so one first-format list serves the user id on every server.
QString SharedPreferencesC2cConversationGuardStore::legacyKey(const QString &userId)
{
    return QStringLiteral("c2c_conversation_guards.v1.") + userId;
}

QCoro::Task<C2cGuardSnapshot> SharedPreferencesC2cConversationGuardStore::loadSnapshot(QString userId)
{
    // Local copies, because the store may be destroyed during the wait; after it nothing is
    // reached through this.
    const std::shared_ptr<PendingWrites> pending = m_pending;
    const std::shared_ptr<PreferencesStore> preferences = m_preferences;
    const QString key = snapshotKey(userId);
    // The iterator must not be used after the wait, since other saves can change the map
    // meanwhile.
    if (const auto found = pending->byUser.constFind(userId); found != pending->byUser.constEnd()) {
        auto waiting = found->task.wait();
        co_await std::move(waiting); // a failed save fails the load
    }
    if (!preferences->contains(key)) {
        const QSet<QString> legacy = c2cGuardReadLegacy(*preferences, legacyKey(userId));
        QStringList peers(legacy.begin(), legacy.end());
        peers.sort(); // a set has no order; a fixed one keeps the stored text stable
        co_return C2cGuardSnapshot(0, {}, std::move(peers));
    }
    const std::optional<QString> text = preferences->getString(key);
    if (!text)
        throw JsonTypeError("stored C2C snapshot is not a text");
    const Json stored = JsonRead::parse(text->toUtf8());
    if (!stored.is_object())
        throw JsonTypeError("stored C2C snapshot is not an object");
    co_return C2cGuardSnapshot::fromJson(stored);
}

// Needs no wait for pending saves: they write the format 2 key only.
QCoro::Task<QSet<QString>> SharedPreferencesC2cConversationGuardStore::load(QString userId)
{
    co_return c2cGuardReadLegacy(*m_preferences, legacyKey(userId));
}

QCoro::Task<void> SharedPreferencesC2cConversationGuardStore::saveSnapshot(QString userId, C2cGuardSnapshot snapshot)
{
    const std::shared_ptr<PendingWrites> pending = m_pending;
    std::optional<SharedTask<void>> previous;
    if (const auto found = pending->byUser.constFind(userId); found != pending->byUser.constEnd())
        previous = found->task;
    const QString text = JsonRead::dumpCompact(snapshot.toJson());
    // The predecessor is taken and this save registered with no suspension in between, so two
    // saves cannot follow the same one. With saves 1, 2 and 3, the second waits for the first and
    // the third for the second.
    SharedTask<void> write(c2cGuardWriteInTurn(std::move(previous), m_preferences, snapshotKey(userId), text));
    const quint64 id = ++pending->lastId;
    pending->byUser.insert(userId, PendingWrites::Write { id, write });
    // Held back so that the entry is removed on failure as well; a failed entry left in the map
    // would fail every later load.
    std::exception_ptr failure;
    try {
        auto waiting = write.wait();
        co_await std::move(waiting);
    } catch (...) {
        failure = std::current_exception();
    }
    // Only the latest save may remove the entry. If save 2 registered while save 1 was writing,
    // save 1 finds id 2 and leaves it for save 2.
    if (const auto found = pending->byUser.constFind(userId); found != pending->byUser.constEnd() && found->id == id)
        pending->byUser.erase(found);
    if (failure)
        std::rethrow_exception(failure);
}
