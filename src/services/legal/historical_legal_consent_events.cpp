/*
 * Gathers consent events from older caches for one account and records that account as owner of
 * those that had none. The claim walks the stored keys in sorted order, filters by key pattern,
 * checks each event with isValidLegalConsentEvent and rewrites a cache when an owner was added.
 * Events join the result after that rewrite has succeeded, so a returned event already has its
 * owner on disk. isCurrent is asked again around the write, because the caller's interest may end
 * midway.
 */
#include "services/legal/historical_legal_consent_events.h"

#include "models/legal/legal_release_binding.h"
#include "platform/storage/preferences_store.h"
#include "services/legal/legal_runtime.h"
#include "utils/json_read.h"
#include "utils/regex.h"

#include <QStringList>

#include <algorithm>

namespace {

// A missing member, a value that is not text and a text that does not match all give the same
// false, so callers need no separate presence check.
bool textMatches(const Json &object, const char *key, const QRegularExpression &pattern)
{
    const auto found = object.find(key);
    return found != object.end() && found->is_string()
        && Regex::fullMatch(pattern, QString::fromStdString(found->get<std::string>()));
}

bool validDocuments(const Json &documents)
{
    static const QRegularExpression revision = Regex::anchored(QStringLiteral("[A-Za-z0-9_-]{1,80}"));
    static const QRegularExpression digest = Regex::anchored(QStringLiteral("[a-f0-9]{64}"));
    if (!documents.is_array() || documents.size() != 2)
        return false;
    QStringList types;
    for (const Json &document : documents) {
        if (!document.is_object() || !textMatches(document, "revision", revision)
            || !textMatches(document, "sha256", digest))
            return false;
        const auto type = document.find("type");
        if (type == document.end() || !type->is_string())
            return false;
        types.append(QString::fromStdString(type->get<std::string>()));
    }
    // Sorting lets the two documents arrive in either order, while the exact comparison rejects a
    // repeated type: two "privacy_policy" entries pass the size check but fail here.
    types.sort();
    return types == QStringList{QStringLiteral("privacy_policy"), QStringLiteral("user_agreement")};
}

} // namespace

bool isValidLegalConsentEvent(const Json &event, const QString &environment)
{
    static const QRegularExpression uuid
        = Regex::anchored(QStringLiteral("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}"));
    static const QRegularExpression releaseId = Regex::anchored(QStringLiteral("[A-Za-z0-9_.+-]{1,80}"));
    if (!event.is_object())
        return false;
    const auto scope = event.find("scope");
    if (scope == event.end() || !scope->is_string()
        || (*scope != "bootstrap" && *scope != "contact_match" && *scope != "diagnostic_feedback"))
        return false;
    // A missing or null owner is acceptable and means unowned to the claim below; a number or an
    // object makes the event invalid.
    const auto account = event.find("account_id");
    if (account != event.end() && !account->is_null() && !account->is_string())
        return false;
    const auto proof = event.find("legal_proof");
    if (proof == event.end() || !proof->is_object())
        return false;
    const auto proofEnvironment = proof->find("environment");
    const auto accepted = proof->find("accepted");
    const auto documents = proof->find("documents");
    return proofEnvironment != proof->end() && proofEnvironment->is_string()
        && *proofEnvironment == environment.toStdString() && accepted != proof->end() && accepted->is_boolean()
        && accepted->get<bool>() && textMatches(*proof, "event_id", uuid) && textMatches(*proof, "release_id", releaseId)
        && documents != proof->end() && validDocuments(*documents);
}

QCoro::Task<QList<Json>> claimHistoricalLegalConsentEvents(
    QString accountId, LegalReleaseBinding release, std::function<bool()> isCurrent, PreferencesStore &preferences)
{
    const QString ownKey = LegalRuntime::cacheKey(release);
    const QString environment = release.environment();
    // Environment and platform are escaped so that a "." in them matches only itself. For
    // environment "test" and platform "desk", "remote_legal_test_1.2_desk" belongs to the family
    // and "remote_legal_test_1.2_desk_old" does not.
    const QRegularExpression family = Regex::anchored(QStringLiteral("remote_legal_")
        + QRegularExpression::escape(environment) + QStringLiteral("_[A-Za-z0-9_.+-]+_")
        + QRegularExpression::escape(release.platform()));
    QStringList keys = preferences.keys();
    // Sorting makes the order of the returned events depend on the key names, not on how the store
    // lists them.
    keys.sort();

    QList<Json> gathered;
    for (const QString &key : keys) {
        if (!isCurrent())
            break;
        if (key == ownKey || !Regex::fullMatch(family, key))
            continue;
        try {
            const std::optional<QString> text = preferences.getString(key);
            if (!text)
                continue;
            Json object = JsonRead::parse(text->toUtf8());
            if (!object.is_object() || !object.contains("_events") || !object["_events"].is_array())
                continue;
            bool changed = false;
            QList<Json> mine;
            // The loop needs a reference: the owner set below must land in the parsed object,
            // which is written back whole, including events skipped here.
            for (Json &event : object["_events"]) {
                if (!isValidLegalConsentEvent(event, environment))
                    continue;
                const auto account = event.find("account_id");
                const bool owned = account != event.end() && account->is_string();
                if (owned && *account != accountId.toStdString())
                    continue;
                if (!owned) {
                    event["account_id"] = accountId.toStdString();
                    changed = true;
                }
                // Copied after the owner was set, so the caller receives the event with its
                // account_id.
                mine.append(event);
            }
            // Asked before the write, so that a claim no longer wanted does not assign further
            // events to this account.
            if (!isCurrent())
                break;
            if (changed) {
                // A key that cannot be rewritten keeps its events unowned for a later claim.
                if (!preferences.setString(key, JsonRead::dumpCompact(object)))
                    continue;
                // Stopping here leaves this key's events out of the result although they are
                // already rewritten. A later claim by the same account still finds them, since
                // their owner then equals accountId.
                if (!isCurrent())
                    break;
            }
            gathered.append(mine);
        } catch (...) {
            // An unreadable key is skipped; the others still count.
        }
    }
    co_return gathered;
}
