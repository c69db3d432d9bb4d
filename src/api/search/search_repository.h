#pragma once

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <memory>

class NetworkClient;
class PreferencesStore;

// The device's search history (newest first, at most 20 distinct trimmed entries, shared by every account) and
// the server's hot keywords. Every operation answers with the resulting list.
class SearchRepository {
public:
    virtual ~SearchRepository() = default;

    [[nodiscard]] virtual QStringList loadHistory() = 0;
    // Puts the trimmed keyword at the top; a blank one stores nothing. Throws a ClientError when the
    // preferences refuse the write.
    [[nodiscard]] virtual QStringList addHistory(const QString &keyword) = 0;
    // Drops every entry equal to the keyword as given.
    [[nodiscard]] virtual QStringList removeHistory(const QString &keyword) = 0;
    [[nodiscard]] virtual QStringList clearHistory() = 0;
    [[nodiscard]] virtual QCoro::Task<QStringList> fetchHotKeywords() = 0;

protected:
    SearchRepository() = default;
};

// History under the preference "nuvo_search_history"; hot keywords from GET "/search/hot_keywords".
class NetworkSearchRepository final : public SearchRepository {
public:
    static inline const QString kHistoryKey = QStringLiteral("nuvo_search_history");
    static constexpr int kHistoryLimit = 20;

    NetworkSearchRepository(std::shared_ptr<NetworkClient> client, std::shared_ptr<PreferencesStore> preferences);

    [[nodiscard]] QStringList loadHistory() override;
    [[nodiscard]] QStringList addHistory(const QString &keyword) override;
    [[nodiscard]] QStringList removeHistory(const QString &keyword) override;
    [[nodiscard]] QStringList clearHistory() override;
    [[nodiscard]] QCoro::Task<QStringList> fetchHotKeywords() override;

private:
    void store(const QStringList &history);

    std::shared_ptr<NetworkClient> m_client;
    std::shared_ptr<PreferencesStore> m_preferences;
};
