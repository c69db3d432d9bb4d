#pragma once

#include "api/creator/creator_summary.h"
#include "utils/json.h"

#include <QList>
#include <QString>

#include <optional>

// The community a visitor enters from a creator's page.
struct EntryCommunity final {
    qint64 id = 0;
    QString name = QStringLiteral("社区");
    bool isJoined = false;

    [[nodiscard]] static EntryCommunity fromJson(const Json &json);
};

struct CreatorPinnedWork final {
    qint64 postId = 0;
    QString title;
    QString coverUrl;
    qint64 viewCount = 0;
    qint64 likeCount = 0;

    [[nodiscard]] static CreatorPinnedWork fromJson(const Json &json);
};

struct CreatorCommunity final {
    qint64 id = 0;
    QString name = QStringLiteral("社区");
    qint64 memberCount = 0;
    qint64 postCount = 0;

    [[nodiscard]] static CreatorCommunity fromJson(const Json &json);
};

// Only the number of a creator's chat groups is known.
struct CreatorChatGroup final {
};

// The answer of the creator detail read; the summary is the root object itself.
struct CreatorDetail final {
    static constexpr int kMaxPinnedWorks = 3;

    struct Changes final {
        std::optional<CreatorSummary> summary {};
        std::optional<EntryCommunity> entryCommunity {};
        // Only then is the entry community replaced, by none too (how a caller removes it).
        bool replaceEntryCommunity = false;
        std::optional<QList<CreatorPinnedWork>> pinnedWorks {};
    };

    CreatorSummary summary;
    std::optional<EntryCommunity> entryCommunity;
    QList<CreatorCommunity> communities;
    QList<CreatorChatGroup> chatGroups;
    bool canStartDirectChat = false;
    std::optional<QString> imUserId;
    // At most three, each with a positive post id, in the server's order.
    QList<CreatorPinnedWork> pinnedWorks;
    std::optional<qint64> userId;
    bool isOwner = false;

    [[nodiscard]] static CreatorDetail fromJson(const Json &json);
    [[nodiscard]] CreatorDetail copyWith(const Changes &changes) const;
};
