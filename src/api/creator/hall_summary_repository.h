#pragma once

#include "utils/instant.h"
#include "utils/json.h"

#include <QList>
#include <QString>
#include <QtGlobal>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class NetworkClient;

// A creator's recent publishing, as the hall of fame card shows it.
struct HallActivity final {
    qint64 publishedPosts7d = 0;
    qint64 publishedPosts30d = 0;
    std::optional<Instant> lastPublishedAt;
    // "available", "none" or "unavailable"; the latest post is known only when "available".
    QString latestPostState;
    std::optional<qint64> latestPostId;
    std::optional<QString> latestPostTitle;

    friend bool operator==(const HallActivity &, const HallActivity &) = default;
};

// The live facts of one hall card. A label is shown only for `recentLoginValidFor` (at most 60 s) after the
// request started; a summary without validity never has a label.
struct HallSummary final {
    qint64 creatorId = 0;
    std::optional<HallActivity> activity;
    std::optional<QString> recentLoginLabel;
    std::chrono::microseconds recentLoginValidFor { 0 };

    // Never fails on a bad field.
    [[nodiscard]] static HallSummary fromJson(const Json &json);

    friend bool operator==(const HallSummary &, const HallSummary &) = default;
};

// Summaries of the creators whose hall cards are on screen.
class HallSummaryRepository {
public:
    virtual ~HallSummaryRepository() = default;

    [[nodiscard]] virtual QCoro::Task<QList<HallSummary>> fetch(QList<qint64> creatorIds, bool includeActivity) = 0;
};

// GET "/creator-hall-summaries" for one session identity. Gives empty lists while the session check fails
// (checked before and after each request) and for good once the server answers 404 or 405.
class NetworkHallSummaryRepository final : public HallSummaryRepository {
public:
    // `sessionUsable`: the termination barrier is down, the identity is the one the repository was built for
    // and the session is authenticated.
    NetworkHallSummaryRepository(std::shared_ptr<NetworkClient> client, std::function<bool()> sessionUsable);

    [[nodiscard]] QCoro::Task<QList<HallSummary>> fetch(QList<qint64> creatorIds, bool includeActivity) override;
    // Cancels every request in flight ("hall session ended").
    void cancelAll();

private:
    struct Shared;
    std::shared_ptr<NetworkClient> m_client;
    std::shared_ptr<Shared> m_shared;
};

// "刚刚", "N分钟前", "N小时前" or "N天前" for the time from `publishedAt` to `now`; none for a future time.
[[nodiscard]] std::optional<QString> hallPublishedLabel(Instant publishedAt, Instant now);
