/*
 * Stores short group lists as JSON in the preferences and gives them back only while they are
 * current and belong to the asked scope, account and tab. Reading, writing and clearing each build
 * their key at the call and put a job on one serial queue, so a read placed after a write sees its
 * result. The jobs hold copies of what they need instead of the cache itself. A stored copy that
 * fails validation is removed and reported as absent, while a change the preferences refuse is
 * thrown to the caller.
 */
#include "stores/groups/group_summary_cache.h"

#include "async/serial_queue.h"
#include "models/chat/chat_group_summary.h"
#include "platform/storage/preferences_store.h"
#include "utils/clock.h"
#include "utils/json_read.h"
#include "utils/text.h"

#include <chrono>
#include <stdexcept>

namespace {

using namespace std::chrono_literals;

constexpr std::chrono::microseconds kGroupSummaryMaxAge = 15min;
constexpr QStringView kGroupSummaryTabs[] = { u"joined", u"managed", u"recommended" };

// Turns the preferences' false into an exception, which leaves the job and reaches the caller
// awaiting it.
void groupSummaryCheck(bool stored)
{
    if (!stored)
        throw std::runtime_error("group summary cache: the preferences refused the change");
}

// The stored copy's list when it is whole and current; throws otherwise.
QList<ChatGroupSummary> groupSummaryValidated(
    const QString &text, const QString &scope, const QString &account, const QString &tab, Instant now)
{
    // Parse and field errors thrown from here on are treated by the reader like a wrong scope: the
    // copy is dropped.
    const Json stored = JsonRead::parse(text.toUtf8());
    if (!stored.is_object() || JsonRead::requireString(stored, "environment_scope") != scope
        || JsonRead::requireString(stored, "account") != account || JsonRead::requireString(stored, "tab") != tab)
        throw std::runtime_error("group summary cache: another list");
    const std::optional<Instant> savedAt = Instant::parseIso(JsonRead::requireString(stored, "saved_at"));
    // A copy saved at 12:00:00 is good until just before 12:15:00. One saved in the future, as
    // after the device clock was set back, is refused as well, or it could stay current far too
    // long.
    if (!savedAt || now - *savedAt < 0us || now - *savedAt >= kGroupSummaryMaxAge)
        throw std::runtime_error("group summary cache: not current");
    QList<ChatGroupSummary> summaries;
    for (const Json &item : JsonRead::requireArray(stored, "items")) {
        if (!item.is_object())
            throw std::runtime_error("group summary cache: an item is not an object");
        ChatGroupSummary summary;
        summary.id = JsonRead::requireInt(item, "id");
        summary.name = JsonRead::requireString(item, "name");
        summary.avatarUrl = JsonRead::requireString(item, "avatar_url");
        summary.memberCount = JsonRead::requireInt(item, "member_count");
        // Status and role are not stored, so a cached group must not be taken as proof of
        // membership or of any right in the group.
        summary.status = QStringLiteral("cached");
        summary.myRole = QStringLiteral("unknown");
        summary.myStatus = QStringLiteral("unknown");
        summaries.append(std::move(summary));
    }
    return summaries;
}

} // namespace

GroupSummaryCache::GroupSummaryCache(
    std::shared_ptr<PreferencesStore> preferences, QString environment, QString apiBaseUrl, Clock &clock)
    : m_preferences(std::move(preferences))
    , m_scope(environment + QLatin1Char('|') + apiBaseUrl)
    , m_clock(&clock)
    , m_queue(std::make_unique<SerialQueue>())
{
}

GroupSummaryCache::~GroupSummaryCache() = default;

QString GroupSummaryCache::scope() const
{
    return m_scope;
}

// The scope and account are encoded for use in a key, and the stored JSON repeats both with the
// tab, so the reader does not rely on the key alone.
QString GroupSummaryCache::key(const QString &account, const QString &tab) const
{
    return QStringLiteral("nuvo_group_summary_v2.") + Text::encodeUriComponent(m_scope) + QLatin1Char('.')
        + Text::encodeUriComponent(account) + QLatin1Char('.') + tab;
}

QCoro::Task<std::optional<QList<ChatGroupSummary>>> GroupSummaryCache::read(QString account, QString tab)
{
    std::shared_ptr<PreferencesStore> preferences = m_preferences;
    Clock *clock = m_clock;
    const QString scope = m_scope;
    const QString listKey = key(account, tab);
    auto job = [preferences, clock, scope, listKey, account, tab]() -> QCoro::Task<std::optional<QList<ChatGroupSummary>>> {
        // The key of the earlier layout is removed at each read, before the current one is looked
        // up; a refusal ends the read with an exception.
        const QString retired
            = QStringLiteral("nuvo_group_summary_v1.") + Text::encodeUriComponent(account) + QLatin1Char('.') + tab;
        groupSummaryCheck(preferences->remove(retired));
        const std::optional<QString> text = preferences->getString(listKey);
        // Absent means no text and no key. A key that exists without readable text goes on to the
        // removal below.
        if (!text && !preferences->contains(listKey))
            co_return std::nullopt;
        // Any failed check ends in the empty handler, so the removal after it serves broken,
        // foreign and outdated copies alike.
        try {
            if (text)
                co_return groupSummaryValidated(*text, scope, account, tab, clock->now());
        } catch (...) {
        }
        groupSummaryCheck(preferences->remove(listKey));
        co_return std::nullopt;
    };
    // A QCoro task runs at once up to its first suspension, so the job is queued during the call
    // and the order of calls is the order of jobs.
    auto queued = m_queue->enqueue(std::move(job));
    co_return co_await std::move(queued);
}

QCoro::Task<void> GroupSummaryCache::write(QString account, QString tab, QList<ChatGroupSummary> items)
{
    std::shared_ptr<PreferencesStore> preferences = m_preferences;
    Clock *clock = m_clock;
    const QString scope = m_scope;
    const QString listKey = key(account, tab);
    auto job = [preferences, clock, scope, listKey, account, tab, items]() -> QCoro::Task<void> {
        // Returns without touching the preferences, so a blank account neither creates nor removes
        // a copy.
        if (Text::trim(account).isEmpty())
            co_return;
        Json list = Json::array();
        // Of 60 groups the first 50 are kept; a shorter list is taken whole.
        for (const ChatGroupSummary &summary : items.mid(0, kMaxItems)) {
            Json item = Json::object();
            item["id"] = summary.id;
            item["name"] = JsonRead::toStd(summary.name);
            item["avatar_url"] = JsonRead::toStd(summary.avatarUrl);
            item["member_count"] = summary.memberCount;
            list.push_back(std::move(item));
        }
        Json stored = Json::object();
        stored["environment_scope"] = JsonRead::toStd(scope);
        stored["account"] = JsonRead::toStd(account);
        stored["tab"] = JsonRead::toStd(tab);
        // Stamped when the job runs, not when the write was asked for, so time spent in the queue
        // does not count towards the age.
        stored["saved_at"] = JsonRead::toStd(clock->now().toIsoUtc());
        stored["items"] = std::move(list);
        groupSummaryCheck(preferences->setString(listKey, JsonRead::dumpCompact(stored)));
    };
    auto queued = m_queue->enqueue(std::move(job));
    co_await std::move(queued);
}

QCoro::Task<void> GroupSummaryCache::clearAccount(QString account)
{
    std::shared_ptr<PreferencesStore> preferences = m_preferences;
    QStringList keys;
    for (const QStringView tab : kGroupSummaryTabs)
        keys.append(key(account, tab.toString()));
    auto job = [preferences, keys]() -> QCoro::Task<void> {
        for (const QString &listKey : keys)
            groupSummaryCheck(preferences->remove(listKey));
        co_return;
    };
    auto queued = m_queue->enqueue(std::move(job));
    co_await std::move(queued);
}
