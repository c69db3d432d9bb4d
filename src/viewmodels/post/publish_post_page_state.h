#pragma once

#include "api/feed/content_topic.h"
#include "api/post/post_watermark_policy.h"
#include "api/post/prepared_post_images.h"
#include "platform/session/session_identity.h"
#include "stores/post/post_draft_scope.h"
#include "viewmodels/common/screen_state_holder.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class PostDraftStore;
class ProviderContainer;
class PublishCommunityPickerState;
class PublishImageQueue;
class PublishPostPublisher;
class PublishTopicPickerState;
struct PostDraft;
struct RouteState;

// What "/publish" was opened with.
struct PublishPostRoute final {
    QString postType = QStringLiteral("personal"); // "creator" only for exactly that word
    std::optional<qint64> communityId;
    std::optional<qint64> activityId;
    std::optional<qint64> activityTopicId;
    std::optional<QString> activityTopicName;

    [[nodiscard]] static PublishPostRoute fromRoute(const RouteState &state);
    // The activity's participation topic: both ids given and a name that is not blank (kept trimmed).
    [[nodiscard]] std::optional<ContentTopic> activityTopic() const;
};

// One chosen image of the editor; the upload queue fills in the rest of its life.
struct PublishPickedImage final {
    enum class Status { Queued, Uploading, Uploaded, Failed };
    int localId = 0;
    QByteArray bytes;
    QString fileName;
    QString mimeType;
    std::optional<QString> assetId;
    Status status = Status::Queued;
    // The message of the last failed upload.
    std::optional<QString> error;
    double progress = 0;

    // The bytes compare by their shared data: every copy of the list shares them, and comparing megabytes of
    // content on each progress step would cost more than the step.
    friend bool operator==(const PublishPickedImage &a, const PublishPickedImage &b)
    {
        return a.localId == b.localId && a.bytes.constData() == b.bytes.constData() && a.bytes.size() == b.bytes.size()
            && a.fileName == b.fileName && a.mimeType == b.mimeType && a.assetId == b.assetId && a.status == b.status
            && a.error == b.error && a.progress == b.progress;
    }
};

struct PublishLocationSelection final {
    QString text; // trimmed, never empty
    bool show = true;
};

struct PublishPostPageFields final {
    QString content;
    bool hasText = false;
    QList<PublishPickedImage> images;
    int nextImageId = 1;
    int activeUploads = 0;
    std::optional<qint64> communityId;
    std::optional<QString> communityName;
    QList<ContentTopic> topics;
    std::optional<QString> locationText;
    bool locationVisible = true;
    bool picking = false;
    bool publishing = false;
    // A publication sent to publish whose outcome is not confirmed: the editor stays locked until it is. After a
    // restart it may be a post without images, named by the key it was sent with.
    std::optional<QString> pendingPublicationId;
    // The prepared preview: what the server will publish for the current images, scope and policy.
    std::optional<PostWatermarkPolicy> policy;
    std::optional<PreparedPostImages> prepared;
    std::optional<QString> preparedKey;
    std::optional<QString> prepareKeyInput;
    std::optional<QString> prepareIdempotencyKey;
    bool preparing = false;
    bool prepareAgain = false;
    int imageGeneration = 0;
    std::optional<QString> prepareError;
    bool restoring = false;
    bool draftBusy = false;
    bool draftReadFailed = false;
    bool draftRestored = false;
    bool exitDialogOpen = false;
    bool allowPop = false;
    bool left = false;
    bool sessionChanged = false;

    friend bool operator==(const PublishPostPageFields &, const PublishPostPageFields &) = default;
};

// The publish editor's state and actions, driven by the page. It remembers the session it opened in: a change of
// account turns the page into a notice, and every late answer of a draft read or write is then dropped. Drafts are
// kept per account and publishing context; nothing is read or written without a user id. The draft's save and
// deletions are the page's one action; reads run beside it; each is dropped when the page left or the session
// moved on while it waited.
class PublishPostPageState final : public ScreenStateHolder<PublishPostPageFields> {
    Q_OBJECT

public:
    enum class ExitAnswer { Discard, Save };
    static constexpr int kMaxTopics = 3;
    static constexpr int kMaxContentLength = 5000;
    static constexpr int kMaxLocationLength = 100;

    PublishPostPageState(ProviderContainer &container, PublishPostRoute route);
    ~PublishPostPageState() override;

    [[nodiscard]] const PublishPostRoute &route() const { return m_route; }
    [[nodiscard]] const std::optional<PostDraftScope> &draftScope() const { return m_draftScope; }
    // The images with their uploads and preview, and the publish action.
    [[nodiscard]] PublishImageQueue &images() const { return *m_images; }
    [[nodiscard]] PublishPostPublisher &publisher() const { return *m_publisher; }
    // The holders of the topic sheet (over the chosen topics) and of the community sheet.
    [[nodiscard]] std::shared_ptr<PublishTopicPickerState> topicPicker() const;
    [[nodiscard]] std::shared_ptr<PublishCommunityPickerState> communityPicker() const;
    [[nodiscard]] QString title() const;
    [[nodiscard]] bool sameSession() const;
    [[nodiscard]] bool editorLocked() const;
    [[nodiscard]] bool hasEdits() const;
    // "community" with a community, otherwise the post type.
    [[nodiscard]] QString scope() const;
    [[nodiscard]] bool backEnabled() const;
    // Whether a back key may pop the page without asking.
    [[nodiscard]] bool canPopDirectly() const;
    [[nodiscard]] bool canOpenPicker() const { return sameSession() && !editorLocked(); }
    // The community row's value: the name, "已选择社区" with only an id, or nothing.
    [[nodiscard]] std::optional<QString> communityValue() const;

    // Typed input is cut at the content limit; ignored while locked.
    void setContent(const QString &text);
    void removeTopic(qint64 id);
    void applyTopics(const QList<ContentTopic> &topics);
    void applyLocation(const PublishLocationSelection &selection);
    void removeLocation();
    void applyCommunity(qint64 id, const QString &name);
    // Runs when the page is first shown: the draft, then the community's name when only its id is known.
    [[nodiscard]] QCoro::Task<void> start();
    [[nodiscard]] QCoro::Task<void> restoreDraft();
    // Back button or refused pop. Emits exitDialogRequested when the user must choose.
    void requestExit();
    [[nodiscard]] QCoro::Task<void> answerExit(std::optional<ExitAnswer> answer);
    [[nodiscard]] bool canDeleteUnreadableDraft() const;
    [[nodiscard]] QCoro::Task<void> deleteUnreadableDraft();
    [[nodiscard]] PostDraft snapshotDraft() const;

    // The location sheet's confirmation: the trimmed text, or none when it is empty.
    [[nodiscard]] static std::optional<PublishLocationSelection> confirmLocation(const QString &text, bool show);

    // What a refused publish points at: the text, or the pictures still uploading or failed.
    enum class Refused { content, images };
    Q_ENUM(Refused)

Q_SIGNALS:
    void toastRequested(const QString &message);
    // A publish refused before anything was sent (its toast says why): the page brings that field into view.
    void publishRefused(PublishPostPageState::Refused field);
    void exitDialogRequested(const QString &message);
    void contentReplaced(const QString &content);
    // Pop the page, or go to "/discover" when nothing is below it.
    void leaveRequested();
    // Put the location in the publish page's place (the new post's page).
    void replaceRequested(const QString &location);

protected:
    void showActionError(const QString &message) override;

private:
    friend class PublishImageQueue;
    friend class PublishPostPublisher;

    // Mounted: not yet being destroyed.
    [[nodiscard]] bool mounted() const { return !m_disposed; }
    void handleIdentity(const SessionIdentity &identity);
    void leaveEditor();
    [[nodiscard]] QCoro::Task<void> loadCommunityName();
    void applyDraft(const PostDraft &draft);
    void update(const std::function<void(PublishPostPageFields &)> &change);

    ProviderContainer &m_container;
    PublishPostRoute m_route;
    SessionIdentity m_identity;
    std::optional<PostDraftScope> m_draftScope;
    std::shared_ptr<PostDraftStore> m_draftStore;
    bool m_disposed = false;
    std::unique_ptr<PublishImageQueue> m_images;
    std::unique_ptr<PublishPostPublisher> m_publisher;
};
