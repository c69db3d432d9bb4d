/*
 * Keeps the search history as one string list in the preferences and fetches hot keywords from the
 * server. Adding and removing both read the whole list, change a copy and write it back, so the
 * list they return is the one just stored. A refused write leaves as a ClientError before any list
 * is returned.
 */
#include "api/search/search_repository.h"

#include "api/client/api_decoders.h"
#include "api/client/network_client.h"
#include "platform/storage/preferences_store.h"
#include "utils/client_error.h"
#include "utils/json_read.h"

NetworkSearchRepository::NetworkSearchRepository(
    std::shared_ptr<NetworkClient> client, std::shared_ptr<PreferencesStore> preferences)
    : m_client(std::move(client))
    , m_preferences(std::move(preferences))
{
}

QStringList NetworkSearchRepository::loadHistory()
{
    return m_preferences->getStringList(kHistoryKey).value_or(QStringList());
}

QStringList NetworkSearchRepository::addHistory(const QString &keyword)
{
    const QString trimmed = keyword.trimmed();
    if (trimmed.isEmpty())
        return loadHistory();
    // The keyword goes first and its older copy is skipped, so a repeat moves up: adding "b" to
    // [a, b, c] gives [b, a, c].
    QStringList next { trimmed };
    for (const QString &entry : loadHistory()) {
        if (entry != trimmed)
            next.append(entry);
    }
    // Cut after the merge: a new keyword on a full list of 20 makes 21, and the last, oldest entry
    // drops off.
    next = next.mid(0, kHistoryLimit);
    store(next);
    return next;
}

QStringList NetworkSearchRepository::removeHistory(const QString &keyword)
{
    QStringList next = loadHistory();
    next.removeAll(keyword);
    store(next);
    return next;
}

QStringList NetworkSearchRepository::clearHistory()
{
    if (!m_preferences->remove(kHistoryKey))
        throw ClientError(ClientError::Domain::Search, ClientError::Kind::Storage, QStringLiteral("search history could not be cleared"), false);
    return {};
}

void NetworkSearchRepository::store(const QStringList &history)
{
    if (!m_preferences->setStringList(kHistoryKey, history))
        throw ClientError(ClientError::Domain::Search, ClientError::Kind::Storage, QStringLiteral("search history could not be stored"), false);
}

QCoro::Task<QStringList> NetworkSearchRepository::fetchHotKeywords()
{
    // Held in the frame so that the client outlasts the await even if this repository goes away.
    const std::shared_ptr<NetworkClient> client = m_client;
    auto request = client->get<QStringList>(QStringLiteral("/search/hot_keywords"), [](const Json &data) {
        const Json &object = ApiDecoders::object(data);
        QStringList keywords;
        const Json *list = JsonRead::find(object, "keywords");
        // A missing or non-array list means no hot keywords, not a failed request.
        if (!list || !list->is_array())
            return keywords;
        for (const Json &element : *list) {
            const QString text = JsonRead::lenientText(element).trimmed();
            if (!text.isEmpty())
                keywords.append(text);
        }
        return keywords;
    });
    co_return co_await std::move(request);
}
