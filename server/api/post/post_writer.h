#pragma once

#include "core/json.h"

#include <QList>
#include <QString>

#include <optional>

class ApiRequest;
struct ServerContext;

// A post about to be published, as the create and publish requests describe it.
struct PostDraft final {
    struct Picture {
        QString assetId;
        QString path;
        int width = 0;
        int height = 0;
    };

    qint64 authorId = 0;
    // "personal", "creator" or "community".
    QString postType = QStringLiteral("personal");
    QString content;
    QList<Picture> pictures;
    QList<qint64> topicIds;
    std::optional<qint64> communityId;
    std::optional<qint64> activityId;
    std::optional<QString> locationText;
    bool showLocation = false;
};

// Checks a draft against the platform's rules (text length, topics, pictures, the community's membership, an
// activity's one entry per user) and stores it as a published post. Every refusal is an ApiError with its text.
class PostWriter final {
public:
    explicit PostWriter(ServerContext &context);

    // The draft of a create request: "post_type", "content", "asset_ids", "topic_ids", "activity_id",
    // "location_text", "show_location"; communityId when the request names a community in its path.
    [[nodiscard]] PostDraft draftOf(const ApiRequest &request, std::optional<qint64> communityId) const;
    // The pictures of uploaded source ids, each owned by the author; a 422 for any other id.
    [[nodiscard]] QList<PostDraft::Picture> picturesOf(const QList<QString> &sourceIds, qint64 ownerId) const;
    // Checks the draft and inserts the post in one transaction; answers the new post's id.
    qint64 publish(PostDraft draft);
    // The author is a creator of the platform (creator id = user id).
    [[nodiscard]] bool isCreator(qint64 userId) const;
    // Checks that the user may post into the community (it exists and the user is a member).
    void requirePostingRight(qint64 communityId, qint64 userId) const;

    // A list field of ids; a 400 with message when it is not one or holds more than kMaxListEntries (every entry is
    // compared with the ones before it).
    static constexpr size_t kMaxListEntries = 100;
    [[nodiscard]] static QList<qint64> integerList(const Json &body, const char *key, const QString &message);
    [[nodiscard]] static QList<QString> textList(const Json &body, const char *key, const QString &message);

private:
    ServerContext &m_context;
};
