#pragma once

#include "stores/post/post_pending_publication.h"
#include "utils/json.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class PublishPostPageState;
struct CreatePostRequest;
struct FeedPost;

// The publish action. A post without images is created in one call; a post with images publishes its prepared
// preview after checking that the watermark policy it was made with is still current. A publish whose outcome is
// uncertain leaves the publication pending: the editor stays locked and the next press reads the publication's
// state back ("确认发布结果") before anything is sent again, repeating the same body under the same key.
// Every request is first kept with the draft on this device (with its key and what the confirmation needs), so a
// publish cut short by the end of the process is offered as pending by the next editor of the same context; it is
// dropped once the outcome is known: a post, or a refusal the server stated for sure.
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
    [[nodiscard]] std::optional<Json> pendingBody() const;
    // A pending publication found with the restored draft: the page turns pending, as if its answer had been lost.
    void restorePending(const PostPendingPublication &pending);

    // Whether a failed publish may have happened on the server: no readable answer, 408, 5xx, or the codes that
    // say the publication is still being settled.
    [[nodiscard]] static bool isUncertainFailure(const std::exception_ptr &error);

private:
    [[nodiscard]] QCoro::Task<std::optional<FeedPost>> createPost(QString content);
    [[nodiscard]] QCoro::Task<std::optional<FeedPost>> publishImages(QString content);
    [[nodiscard]] QCoro::Task<std::optional<FeedPost>> confirmPending();
    [[nodiscard]] QCoro::Task<FeedPost> sendPost(CreatePostRequest request);
    // Keeps the request with the draft before it is sent; a failure to write is no reason not to publish.
    [[nodiscard]] QCoro::Task<void> keepPending(PostPendingPublication pending);
    // The outcome is known without a post: the draft stays on this device, without its request.
    void dropKeptPending();
    [[nodiscard]] Json publishBody(const QString &content) const;
    // Shows what went wrong; answers the existing post to open when the user already entered the activity.
    [[nodiscard]] std::optional<qint64> handleFailure(const std::exception_ptr &error);
    void invalidatePublishedPostSources(const FeedPost &post);
    [[nodiscard]] QCoro::Task<void> openPublishedPost(qint64 postId);
    void clearPending();

    PublishPostPageState &m_page;
    // The request sent last whose outcome is not confirmed: the publication's body, or (restored only) a post's.
    std::optional<PostPendingPublication> m_pending;
    // The createPost key stays while the same post is retried after an uncertain failure.
    QString m_createKey;
    QString m_createKeyInput;
};
