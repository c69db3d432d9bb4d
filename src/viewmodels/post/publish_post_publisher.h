#pragma once

#include "utils/json.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class PublishPostPageState;
struct FeedPost;

// The publish action. A post without images is created in one call; a post with images publishes its prepared
// preview after checking that the watermark policy it was made with is still current. A publish whose outcome is
// uncertain leaves the publication pending: the editor stays locked and the next press reads the publication's
// state back ("确认发布结果") before anything is sent again, repeating the same body under the same key.
class PublishPostPublisher final {
public:
    explicit PublishPostPublisher(PublishPostPageState &page);
    ~PublishPostPublisher();

    // The app bar action's label and whether it can be pressed.
    [[nodiscard]] QString actionText() const;
    [[nodiscard]] bool actionEnabled() const;
    // Images keep the action disabled: not uploaded, failed, or without a current preview.
    [[nodiscard]] bool uploadBlocked() const;

    [[nodiscard]] QCoro::Task<void> publish();

    // The body of the publication sent last and not confirmed (tests).
    [[nodiscard]] const std::optional<Json> &pendingBody() const { return m_pendingBody; }

    // Whether a failed publish may have happened on the server: no readable answer, 408, 5xx, or the codes that
    // say the publication is still being settled.
    [[nodiscard]] static bool isUncertainFailure(const std::exception_ptr &error);

private:
    [[nodiscard]] QCoro::Task<FeedPost> createPost(QString content);
    [[nodiscard]] QCoro::Task<std::optional<FeedPost>> publishImages(QString content);
    [[nodiscard]] QCoro::Task<std::optional<FeedPost>> confirmPending();
    [[nodiscard]] Json publishBody(const QString &content) const;
    // Shows what went wrong; answers the existing post to open when the user already entered the activity.
    [[nodiscard]] std::optional<qint64> handleFailure(const std::exception_ptr &error);
    void invalidatePublishedPostSources(const FeedPost &post);
    [[nodiscard]] QCoro::Task<void> openPublishedPost(qint64 postId);
    void clearPending();

    PublishPostPageState &m_page;
    std::optional<Json> m_pendingBody;
    // The createPost key stays while the same post is retried after an uncertain failure.
    QString m_createKey;
    QString m_createKeyInput;
};
