/*
 * Holds the publish editor's fields and decides when they may change. For a signed-in user the
 * constructor locks the editor; start() then reads the draft, unlocks, resumes uploads and
 * preparation, and looks up a missing community name. Changes go through update() behind a check
 * of sameSession() or editorLocked(). Leaving with edits runs from requestExit over the dialog to
 * answerExit, which saves or clears the draft before leaveEditor. The image queue and the
 * publisher are given a reference to this page and share its state.
 */
#include "viewmodels/post/publish_post_page_state.h"

#include "api/community/community_repository.h"
#include "api/community/community_repository_providers.h"
#include "api/community/community_summary.h"
#include "api/feed/feed_repository_providers.h"
#include "config/app_config.h"
#include "constants/routes/route_state.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "stores/post/post_draft.h"
#include "stores/post/post_draft_providers.h"
#include "stores/post/post_draft_store.h"
#include "viewmodels/post/publish_community_picker_state.h"
#include "viewmodels/post/publish_image_queue.h"
#include "viewmodels/post/publish_post_publisher.h"
#include "viewmodels/post/publish_topic_picker_state.h"

#include <QPointer>

namespace {

// A missing value, text that is not a number and a number too large for 64 bits all give nothing:
// "12" becomes 12, "12a" is ignored.
std::optional<qint64> publishQueryInteger(const RouteState &state, const QString &key)
{
    const std::optional<QString> text = state.queryValue(key);
    if (!text)
        return std::nullopt;
    bool ok = false;
    const qint64 value = text->toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

// Failed images do not count as still uploading, so a list of failed and uploaded ones gets the
// plain draft text.
QString publishExitMessage(const QList<PublishPickedImage> &images)
{
    for (const PublishPickedImage &image : images) {
        if (image.status == PublishPickedImage::Status::Queued || image.status == PublishPickedImage::Status::Uploading)
            return QStringLiteral("图片仍在上传。草稿保存在本机，退出将停止后续上传，恢复时继续处理未完成图片。");
    }
    return QStringLiteral("草稿仅保存在本机，发布成功后清除。");
}

} // namespace

PublishPostRoute PublishPostRoute::fromRoute(const RouteState &state)
{
    PublishPostRoute route;
    // Only the exact text "creator" changes the type; another value leaves the struct's own
    // default.
    if (state.queryValue(QStringLiteral("post_type")) == QStringLiteral("creator"))
        route.postType = QStringLiteral("creator");
    route.communityId = publishQueryInteger(state, QStringLiteral("community_id"));
    route.activityId = publishQueryInteger(state, QStringLiteral("activity_id"));
    route.activityTopicId = publishQueryInteger(state, QStringLiteral("activity_topic_id"));
    route.activityTopicName = state.queryValue(QStringLiteral("activity_topic_name"));
    return route;
}

// The topic exists only when the activity, the topic id and a name that is not blank were all
// given, because it is shown without asking the server for it.
std::optional<ContentTopic> PublishPostRoute::activityTopic() const
{
    if (!activityId || !activityTopicId || !activityTopicName)
        return std::nullopt;
    const QString name = activityTopicName->trimmed();
    if (name.isEmpty())
        return std::nullopt;
    return ContentTopic { *activityTopicId, name };
}

PublishPostPageState::PublishPostPageState(ProviderContainer &container, PublishPostRoute route)
    // Draft work one at a time; a tap right after one ended is taken at once.
    : ScreenStateHolder(
        PublishPostPageFields {}, [providers = &container] { return providers->read(sessionIdentityProvider); },
        std::chrono::milliseconds(0))
    , m_container(container)
    , m_route(std::move(route))
    , m_images(std::make_unique<PublishImageQueue>(*this))
    , m_publisher(std::make_unique<PublishPostPublisher>(*this))
{
    // The identity at opening is kept for comparison; sameSession() and handleIdentity() measure
    // every later one against it.
    m_identity = container.read(sessionIdentityProvider);
    m_draftStore = container.read(postDraftStoreProvider);
    PublishPostPageFields initial;
    // Without a signed-in user there is no draft scope. restoreDraft then returns at once, so the
    // restoring flag must not be set here or nothing would clear it.
    if (m_identity.hasAuthenticatedUser()) {
        m_draftScope = PostDraftScope { *m_identity.userId, QStringLiteral("prod"), AppConfig::current().apiBaseUrl(),
            m_route.postType, m_route.communityId, m_route.activityId, m_route.activityTopicId };
        // The editor is locked from the first snapshot on, otherwise text typed before the read
        // ends would be overwritten by applyDraft.
        initial.restoring = true;
    }
    initial.communityId = m_route.communityId;
    if (const std::optional<ContentTopic> topic = m_route.activityTopic())
        initial.topics = { *topic };
    setState(std::move(initial));
    // Beside the identity: an action of a page that was left, turned into the session notice or destroyed ends.
    setActionScope([this]() -> std::function<bool()> {
        return [this] { return !m_disposed && !state().sessionChanged && !state().left; };
    });
    container.listen(this, sessionIdentityProvider, [this](const SessionIdentity &identity) { handleIdentity(identity); });
}

void PublishPostPageState::showActionError(const QString &message)
{
    Q_EMIT toastRequested(message);
}

PublishPostPageState::~PublishPostPageState()
{
    // Set before the uploads are cancelled: cancelling can resume them at once, and they must find
    // sameSession() false instead of changing a page that is being destroyed.
    m_disposed = true;
    m_images->cancelUploads(QStringLiteral("publish page disposed"));
}

// The change works on a copy, so state() called inside it still gives the old values. Edits that
// belong together should share one call and so arrive as one snapshot.
void PublishPostPageState::update(const std::function<void(PublishPostPageFields &)> &change)
{
    PublishPostPageFields next = state();
    change(next);
    setState(std::move(next));
}

std::shared_ptr<PublishTopicPickerState> PublishPostPageState::topicPicker() const
{
    return std::make_shared<PublishTopicPickerState>(
        m_container.read(feedRepositoryProvider), state().topics, m_route.activityTopicId);
}

std::shared_ptr<PublishCommunityPickerState> PublishPostPageState::communityPicker() const
{
    return std::make_shared<PublishCommunityPickerState>(m_container.read(communityRepositoryProvider));
}

QString PublishPostPageState::title() const
{
    return m_route.postType == QLatin1String("creator") ? QStringLiteral("发布作品") : QStringLiteral("发布动态");
}

// The container is asked directly as well, so an account change is noticed even before
// handleIdentity has been told of it.
bool PublishPostPageState::sameSession() const
{
    return !m_disposed && !state().sessionChanged && !state().left && m_container.read(sessionIdentityProvider) == m_identity;
}

// Picking and an open exit dialog do not lock the editor. The image queue uses this check too, so
// uploads do not start while a draft is being read or written.
bool PublishPostPageState::editorLocked() const
{
    const PublishPostPageFields &s = state();
    return s.publishing || s.restoring || s.draftBusy || s.left || s.sessionChanged || s.pendingPublicationId;
}

// What the route brought along is not an edit. Opened for community 7, the page is unedited with 7
// and edited with 9 or with none.
bool PublishPostPageState::hasEdits() const
{
    const PublishPostPageFields &s = state();
    if (s.draftRestored || s.hasText || !s.images.isEmpty() || s.locationText || s.communityId != m_route.communityId)
        return true;
    for (const ContentTopic &topic : s.topics) {
        // Without an activity topic in the route the optional is empty and unequal to every id, so
        // one topic is enough to count as an edit.
        if (topic.id != m_route.activityTopicId)
            return true;
    }
    return false;
}

// A chosen community outranks the post type: a creator post placed in a community has the scope
// "community".
QString PublishPostPageState::scope() const
{
    return state().communityId ? QStringLiteral("community") : m_route.postType;
}

bool PublishPostPageState::backEnabled() const
{
    const PublishPostPageFields &s = state();
    // A changed session keeps the way back open even while one of the busy flags is still set.
    return s.sessionChanged || !(s.restoring || s.draftBusy || s.publishing);
}

bool PublishPostPageState::canPopDirectly() const
{
    const PublishPostPageFields &s = state();
    // Checked first, because leaveEditor also sets left, which would block the pop below.
    if (s.allowPop)
        return true;
    return !hasEdits() && !s.publishing && !s.restoring && !s.draftBusy && !s.left && !s.sessionChanged && !s.picking
        && !s.pendingPublicationId;
}

// The placeholder stands in while the name is unknown, for example when the route gave just an id.
std::optional<QString> PublishPostPageState::communityValue() const
{
    if (state().communityName)
        return state().communityName;
    if (state().communityId)
        return QStringLiteral("已选择社区");
    return std::nullopt;
}

void PublishPostPageState::setContent(const QString &text)
{
    if (editorLocked())
        return;
    const QString content = text.left(kMaxContentLength);
    update([&](PublishPostPageFields &s) {
        s.content = content;
        s.hasText = !content.trimmed().isEmpty();
    });
    // The text field is corrected only when something was cut; sending back unchanged text on
    // every key press would be needless.
    if (content != text)
        Q_EMIT contentReplaced(content);
}

void PublishPostPageState::removeTopic(qint64 id)
{
    // The topic that came with the activity cannot be taken out of the post.
    if (editorLocked() || id == m_route.activityTopicId)
        return;
    update([id](PublishPostPageFields &s) {
        s.topics.removeIf([id](const ContentTopic &topic) { return topic.id == id; });
    });
}

void PublishPostPageState::applyTopics(const QList<ContentTopic> &topics)
{
    if (!sameSession())
        return;
    update([&](PublishPostPageFields &s) { s.topics = topics.mid(0, kMaxTopics); });
}

void PublishPostPageState::applyLocation(const PublishLocationSelection &selection)
{
    if (!sameSession())
        return;
    update([&](PublishPostPageFields &s) {
        s.locationText = selection.text;
        s.locationVisible = selection.show;
    });
}

void PublishPostPageState::removeLocation()
{
    if (editorLocked())
        return;
    update([](PublishPostPageFields &s) {
        s.locationText.reset();
        // Visibility returns to its starting value, so a hidden location does not leave the next
        // one hidden.
        s.locationVisible = true;
    });
}

void PublishPostPageState::applyCommunity(qint64 id, const QString &name)
{
    if (!sameSession())
        return;
    // The scope and the community go into the preparation: the preview is made again for them.
    update([&](PublishPostPageFields &s) {
        s.communityId = id;
        s.communityName = name;
        PublishImageQueue::invalidate(s);
    });
    m_images->startPreparation();
}

std::optional<PublishLocationSelection> PublishPostPageState::confirmLocation(const QString &text, bool show)
{
    const QString trimmed = text.trimmed();
    // Blank text gives no selection. Trimming comes before the cut, so surrounding spaces do not
    // use up the length limit.
    if (trimmed.isEmpty())
        return std::nullopt;
    return PublishLocationSelection { trimmed.left(kMaxLocationLength), show };
}

void PublishPostPageState::handleIdentity(const SessionIdentity &identity)
{
    // Once the session has changed this does nothing more, so signing in again with the first
    // account does not reopen the editor.
    if (m_disposed || identity == m_identity || state().sessionChanged)
        return;
    update([](PublishPostPageFields &s) {
        s.sessionChanged = true;
        PublishImageQueue::invalidate(s);
    });
    // Cancelled after the flag is set, so uploads that resume here see the changed session and do
    // not mark their images as failed.
    m_images->cancelUploads(QStringLiteral("publish editor closed"));
}

// The draft comes first because it can replace the community, and the name to look up depends on
// which one remains. The guard is checked between the two, as the page may be gone after the first
// wait.
QCoro::Task<void> PublishPostPageState::start()
{
    QPointer<PublishPostPageState> self(this);
    if (sameSession()) {
        auto restoring = restoreDraft();
        co_await std::move(restoring);
    }
    if (!self || !self->sameSession())
        co_return;
    if (state().communityId && !state().communityName) {
        auto loading = loadCommunityName();
        co_await std::move(loading);
    }
}

QCoro::Task<void> PublishPostPageState::loadCommunityName()
{
    const std::optional<qint64> id = state().communityId;
    if (!id)
        co_return;
    const std::shared_ptr<CommunityRepository> repository = m_container.read(communityRepositoryProvider);
    auto running = runSideAction([this, repository, id](ScreenAction &action) -> QCoro::Task<void> {
        // A failed read keeps "已选择社区".
        const std::optional<CommunitySummary> community = co_await action.attempt(repository->fetchCommunity(*id));
        // The user may have chosen another community during the read; its name must not be
        // overwritten by this answer.
        if (!community || state().communityId != id)
            co_return;
        update([&](PublishPostPageFields &s) { s.communityName = community->name; });
    });
    co_await std::move(running);
}

QCoro::Task<void> PublishPostPageState::restoreDraft()
{
    if (!m_draftScope)
        co_return;
    update([](PublishPostPageFields &s) {
        s.restoring = true;
        s.draftReadFailed = false;
    });
    auto body = [this, store = m_draftStore, scope = *m_draftScope](ScreenAction &action) -> QCoro::Task<void> {
        // Two layers keep the outcomes apart: an empty outer value is a failed read, an empty
        // inner one means that no draft is stored. Only the failure sets draftReadFailed.
        const std::optional<std::optional<PostDraft>> read = co_await action.attempt(store->load(scope));
        if (read && *read) {
            const PostDraft &draft = **read;
            applyDraft(draft);
            // A publish that ended with the process: its outcome is asked for before anything is sent again.
            if (draft.pendingPublication)
                m_publisher->restorePending(*draft.pendingPublication);
            Q_EMIT toastRequested(QStringLiteral("已恢复本机草稿"));
        } else if (!read) {
            update([](PublishPostPageFields &s) { s.draftReadFailed = true; });
        }
        action.ensureCurrent();
        // The lock must be lifted before the next two calls, since both the upload queue and the
        // preparation turn back while restoring is set.
        update([](PublishPostPageFields &s) { s.restoring = false; });
        m_images->drainUploadQueue();
        m_images->startPreparation();
    };
    auto running = runSideAction(std::move(body));
    co_await std::move(running);
}

// Replaces the text, community and location with the draft's, but appends its images and merges
// its topics. Restored images get fresh local ids from the same counter as picked ones.
void PublishPostPageState::applyDraft(const PostDraft &draft)
{
    const QString content = draft.content.left(kMaxContentLength);
    const std::optional<qint64> locked = m_route.activityTopicId;
    update([&](PublishPostPageFields &s) {
        s.content = content;
        s.hasText = !content.trimmed().isEmpty();
        s.draftRestored = true;
        s.communityId = draft.communityId;
        s.communityName = draft.communityName;
        s.locationText = draft.locationText;
        s.locationVisible = draft.showLocation;
        // The route's topic is kept first, so the limit cannot push it out. With route topic 5 and
        // draft topics 5 and 8 the result is 5, 8: the repeated 5 is skipped.
        QList<ContentTopic> topics;
        for (const ContentTopic &topic : s.topics) {
            if (topic.id == locked)
                topics << topic;
        }
        for (const PostDraftTopic &topic : draft.topics) {
            const bool present = std::any_of(topics.cbegin(), topics.cend(),
                [&](const ContentTopic &kept) { return kept.id == topic.id; });
            if (!present && topics.size() < kMaxTopics)
                topics << ContentTopic { topic.id, topic.name };
        }
        s.topics = topics;
        for (const PostDraftImage &image : draft.images) {
            PublishPickedImage picked;
            picked.localId = s.nextImageId++;
            picked.bytes = image.bytes;
            picked.fileName = image.fileName;
            picked.mimeType = image.mimeType;
            // An image that already has an asset is not sent again. The others keep the struct's
            // starting status and progress until restoreDraft drains the queue.
            if (image.assetId && !image.assetId->isEmpty()) {
                picked.assetId = image.assetId;
                picked.status = PublishPickedImage::Status::Uploaded;
                picked.progress = 1;
            }
            s.images << picked;
        }
    });
    // The text field holds its own copy of the text and has to be told about the restored one.
    Q_EMIT contentReplaced(content);
}

PostDraft PublishPostPageState::snapshotDraft() const
{
    const PublishPostPageFields &s = state();
    PostDraft draft;
    draft.content = s.content;
    for (const PublishPickedImage &image : s.images) {
        // The bytes are stored with the image, so the draft does not depend on the picked file. An
        // asset id is kept only for a finished upload; without one applyDraft does not mark the
        // image as uploaded.
        draft.images << PostDraftImage { image.bytes, image.fileName, image.mimeType,
            image.status == PublishPickedImage::Status::Uploaded ? image.assetId : std::nullopt };
    }
    for (const ContentTopic &topic : s.topics)
        draft.topics << PostDraftTopic { topic.id, topic.name };
    draft.communityId = s.communityId;
    draft.communityName = s.communityName;
    draft.locationText = s.locationText;
    draft.showLocation = s.locationVisible;
    return draft;
}

// Runs once. Both flags are set before uploads are cancelled and the signal goes out, so resumed
// uploads no longer touch the page and canPopDirectly() already agrees to the pop.
void PublishPostPageState::leaveEditor()
{
    if (m_disposed || state().left)
        return;
    update([](PublishPostPageFields &s) {
        s.allowPop = true;
        s.left = true;
    });
    m_images->cancelUploads(QStringLiteral("publish editor closed"));
    Q_EMIT leaveRequested();
}

// The order matters: a changed session leaves without a question, and running work ignores the
// request. Only then are picking and unsaved edits considered.
void PublishPostPageState::requestExit()
{
    const PublishPostPageFields &s = state();
    if (s.sessionChanged) {
        leaveEditor();
        return;
    }
    if (s.publishing || s.restoring || s.draftBusy || s.left || s.exitDialogOpen || s.pendingPublicationId)
        return;
    if (s.picking) {
        Q_EMIT toastRequested(QStringLiteral("正在读取图片，请稍候"));
        return;
    }
    if (!hasEdits()) {
        leaveEditor();
        return;
    }
    // Keeps a second back press from opening another dialog; answerExit clears it.
    update([](PublishPostPageFields &next) { next.exitDialogOpen = true; });
    Q_EMIT exitDialogRequested(publishExitMessage(s.images));
}

QCoro::Task<void> PublishPostPageState::answerExit(std::optional<ExitAnswer> answer)
{
    // Cleared before the early returns, so a dismissed dialog, which gives no answer, can be
    // opened again.
    if (state().exitDialogOpen)
        update([](PublishPostPageFields &s) { s.exitDialogOpen = false; });
    // A running action ends this here, before draftBusy is set, because that flag is cleared only
    // by the failure handler of the action started below.
    if (!answer || !sameSession() || actionRunning())
        co_return;
    const bool save = *answer == ExitAnswer::Save;
    if (save && !m_draftScope) {
        Q_EMIT toastRequested(QStringLiteral("账号信息尚未恢复，暂时无法保存草稿"));
        co_return;
    }
    // Discarding without a scope has no stored draft to clear, so the page can be left directly.
    if (!m_draftScope) {
        leaveEditor();
        co_return;
    }
    update([](PublishPostPageFields &s) { s.draftBusy = true; });
    auto running = runAction(
        [this, save, store = m_draftStore, scope = *m_draftScope](ScreenAction &action) -> QCoro::Task<void> {
            // The page is left only after the store has finished. On success draftBusy stays set,
            // as the editor is not used again.
            if (save)
                co_await action.wait(store->save(scope, snapshotDraft()));
            else
                co_await action.wait(store->clear(scope));
            leaveEditor();
        },
        [this, save](const ScreenActionFailure &) {
            showActionError(save ? QStringLiteral("草稿保存失败，请检查本机存储后重试，内容仍保留")
                                 : QStringLiteral("草稿删除失败，尚未退出，请重试"));
            // The flag must fall before the queue is drained, because it locks the editor and held
            // back queued images while the store was working.
            update([](PublishPostPageFields &s) { s.draftBusy = false; });
            m_images->drainUploadQueue();
        });
    co_await std::move(running);
}

bool PublishPostPageState::canDeleteUnreadableDraft() const
{
    return !state().restoring && !state().draftBusy && sameSession();
}

// The page stays open whatever the outcome, so both paths release draftBusy. draftReadFailed falls
// only on success, which keeps the failed state visible for another try.
QCoro::Task<void> PublishPostPageState::deleteUnreadableDraft()
{
    if (!canDeleteUnreadableDraft() || !m_draftScope || actionRunning())
        co_return;
    update([](PublishPostPageFields &s) { s.draftBusy = true; });
    auto running = runAction(
        [this, store = m_draftStore, scope = *m_draftScope](ScreenAction &action) -> QCoro::Task<void> {
            co_await action.wait(store->clear(scope));
            update([](PublishPostPageFields &s) {
                s.draftReadFailed = false;
                s.draftBusy = false;
            });
        },
        [this](const ScreenActionFailure &) {
            showActionError(QStringLiteral("草稿删除失败，请重试"));
            update([](PublishPostPageFields &s) { s.draftBusy = false; });
        });
    co_await std::move(running);
}
