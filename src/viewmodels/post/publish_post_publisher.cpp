/*
 * Sends the editor's content as a post and settles sends whose outcome is unknown. publish()
 * checks the fields, then confirms a pending publication, creates a post without images or
 * publishes the prepared images; it ends in openPublishedPost() on success or in handleFailure()
 * on an exception. Before a new request goes out, it is written with its key into the local draft,
 * so that restorePending() can take it up again and the next press confirms it instead of posting
 * twice. The editor's fields live in the page's state, which is read and changed here through
 * update(). Code that touches the page after a co_await goes through a QPointer, because the page
 * can be destroyed during the wait.
 */
#include "viewmodels/post/publish_post_publisher.h"

#include "api/client/api_exception.h"
#include "api/feed/feed_post.h"
#include "api/feed/feed_repository.h"
#include "api/feed/feed_repository_providers.h"
#include "api/post/post_publication_providers.h"
#include "api/post/post_publication_repository.h"
#include "async/fire_and_forget.h"
#include "constants/routes/app_routes.h"
#include "platform/http/request_ids.h"
#include "providers/changes/entity_change_bus.h"
#include "providers/changes/entity_change_providers.h"
#include "providers/provider_container.h"
#include "stores/activity/activity_entry_change.h"
#include "stores/community/community_membership_change.h"
#include "stores/post/post_draft.h"
#include "stores/post/post_draft_store.h"
#include "utils/json_read.h"
#include "utils/text.h"
#include "viewmodels/post/post_detail_providers.h"
#include "viewmodels/post/publish_image_queue.h"
#include "viewmodels/post/publish_pending_post_request.h"
#include "viewmodels/post/publish_post_page_state.h"

#include <QLoggingCategory>
#include <QPointer>

#include <cmath>
#include <stdexcept>

namespace {

Q_LOGGING_CATEGORY(lcPublish, "nuvo.publish")

constexpr qint64 kPublishActivityEntryCode = 40905;

// "current_entry_post_id" of a 40905 refusal: the post the user already entered the activity with.
std::optional<qint64> publishEntryPostId(const ApiException &error)
{
    // An error without a code compares unequal to the constant, so it leaves here too.
    if (error.code() != kPublishActivityEntryCode || !error.data() || !error.data()->is_object())
        return std::nullopt;
    const auto found = error.data()->find("current_entry_post_id");
    if (found == error.data()->end())
        return std::nullopt;
    if (found->is_number_integer())
        return found->get<qint64>();
    // A float counts only when it is whole and below 2^53, the range in which a double holds each
    // integer exactly: 12.0 gives 12, 12.5 gives nothing. Beyond it the value could already be
    // rounded to another post's id.
    if (found->is_number_float()) {
        const double value = found->get<double>();
        if (std::isfinite(value) && std::trunc(value) == value && std::abs(value) < 9007199254740992.0)
            return qint64(value);
        return std::nullopt;
    }
    // Text must be a decimal number once trimmed: " 42 " gives 42, while "42a" leaves ok false and
    // falls through to no id.
    if (found->is_string()) {
        bool ok = false;
        const qint64 value = Text::trim(JsonRead::fromStd(found->get<std::string>())).toLongLong(&ok, 10);
        if (ok)
            return value;
    }
    return std::nullopt;
}

// Rethrowing is how the type behind an exception_ptr is found out. The pointer must not be null.
bool isApiFailure(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const ApiException &) {
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace

PublishPostPublisher::PublishPostPublisher(PublishPostPageState &page)
    : m_page(page)
{
}

PublishPostPublisher::~PublishPostPublisher() = default;

std::optional<Json> PublishPostPublisher::pendingBody() const
{
    return m_pending ? std::optional<Json>(m_pending->request) : std::nullopt;
}

// Takes up a publication that an earlier run left in the draft. A Post request is parsed here only
// as a test and the result thrown away: confirmPending() has to rebuild it later, so one that
// cannot be read must not lock the editor.
void PublishPostPublisher::restorePending(const PostPendingPublication &pending)
{
    if (pending.kind == PostPendingPublication::Kind::Post) {
        try {
            (void)PublishPendingPostRequest::fromJson(pending.request, pending.idempotencyKey);
        } catch (const std::exception &) {
            // Nothing could be sent again from it: the draft is what stays.
            qCWarning(lcPublish).noquote() << "event=pending_post_unreadable";
            dropKeptPending();
            return;
        }
        m_createKey = pending.idempotencyKey;
    }
    // The request and the id in the page's state are set together: the id sends publish() to
    // confirmPending(), which takes the request from m_pending.
    m_pending = pending;
    m_page.update([&](PublishPostPageFields &s) { s.pendingPublicationId = pending.idempotencyKey; });
}

// Saves a snapshot of the editor with the pending request attached. Without a draft scope nothing
// is kept, and a failed save is only logged; in both cases the caller goes on to send, and what is
// lost is the recovery after a restart. The argument is taken by value because m_pending, which
// publishImages() passes, may be reset while the save is waiting.
QCoro::Task<void> PublishPostPublisher::keepPending(PostPendingPublication pending)
{
    const std::optional<PostDraftScope> scope = m_page.draftScope();
    if (!scope)
        co_return;
    PostDraft draft = m_page.snapshotDraft();
    pending.accountId = scope->accountId;
    draft.pendingPublication = std::move(pending);
    // This copy keeps the store alive through the wait even if the page goes away.
    const std::shared_ptr<PostDraftStore> store = m_page.m_draftStore;
    try {
        auto saving = store->save(*scope, std::move(draft));
        co_await std::move(saving);
    } catch (const std::exception &error) {
        qCWarning(lcPublish).noquote() << "event=pending_not_kept reason=" + QString::fromUtf8(error.what());
    }
}

// Touches only the stored draft; m_pending and the id in the page's state are reset by
// clearPending(). The caller does not wait, and a failure is only logged.
void PublishPostPublisher::dropKeptPending()
{
    if (const std::optional<PostDraftScope> scope = m_page.draftScope()) {
        // Queued on the store's chain now, so a later save or completion of the same draft lands after it.
        fireAndForget(m_page.m_draftStore->clearPending(*scope), [](const std::exception_ptr &) {
            qCWarning(lcPublish).noquote() << "event=pending_not_dropped";
        });
    }
}

// Whether the images stand in the way of the action. A changed session blocks even a pending
// publication; otherwise a pending one passes, since confirming it uses the kept request and not
// the current images. A post without images needs no preview, while one with images needs a
// finished one: two uploaded images still being prepared give true.
bool PublishPostPublisher::uploadBlocked() const
{
    const PublishPostPageFields &s = m_page.state();
    if (s.sessionChanged)
        return true;
    if (s.pendingPublicationId)
        return false;
    const PublishImageQueue &images = m_page.images();
    if (images.hasPendingImages() || images.hasFailedImages())
        return true;
    if (s.images.isEmpty())
        return false;
    return s.preparing || !s.prepared;
}

// The first match wins, so the order sets the priority. A confirmation in flight reads as
// publishing, and with one image uploading and another failed the label is the uploading one.
QString PublishPostPublisher::actionText() const
{
    const PublishPostPageFields &s = m_page.state();
    if (s.pendingPublicationId && !s.publishing)
        return QStringLiteral("确认发布结果");
    if (s.publishing)
        return QStringLiteral("发布中");
    if (m_page.images().hasPendingImages())
        return QStringLiteral("上传中");
    if (s.preparing)
        return QStringLiteral("处理中");
    if (m_page.images().hasFailedImages())
        return QStringLiteral("图片失败");
    return QStringLiteral("发布");
}

bool PublishPostPublisher::actionEnabled() const
{
    const PublishPostPageFields &s = m_page.state();
    if (s.publishing || s.draftReadFailed || uploadBlocked() || Text::trim(s.content).isEmpty())
        return false;
    // A pending publication can be confirmed even while the draft is busy or being restored;
    // publish() makes the same exception in its first check.
    return s.pendingPublicationId || !(s.restoring || s.draftBusy || s.left || s.sessionChanged);
}

// True means that the request may have taken effect, so its key and pending record must survive.
// Status 422 gives false, 408 and 503 give true, and a business error with status 200 gives false.
bool PublishPostPublisher::isUncertainFailure(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const ApiException &api) {
        // Checked before the status, because these two codes count as uncertain even when they
        // arrive with a 4xx status.
        const std::optional<qint64> code = api.code();
        if (code == 40902 || code == 40903)
            return true;
        const std::optional<int> status = api.statusCode();
        if (status && *status >= 400 && *status < 500)
            return *status == 408;
        if (status && *status >= 500)
            return true;
        // A refusal written in the envelope of an answer is definite; no answer, or one that could not be read,
        // may have gone through.
        return api.type() != ApiExceptionType::business;
    } catch (...) {
        // Failures of our own (an image without its id, a refused argument) leave everything as it was.
        return true;
    }
}

// Builds the publish request from the current fields. The activity and the location text are left
// out when absent, not sent as null. The community's id is not part of the body, so createPost()
// adds it separately to the text that its key depends on.
Json PublishPostPublisher::publishBody(const QString &content) const
{
    const PublishPostPageFields &s = m_page.state();
    Json topicIds = Json::array();
    for (const ContentTopic &topic : s.topics)
        topicIds.push_back(topic.id);
    Json body = Json::object();
    body["post_type"] = JsonRead::toStd(m_page.scope());
    body["content"] = JsonRead::toStd(content);
    body["topic_ids"] = std::move(topicIds);
    if (m_page.route().activityId)
        body["activity_id"] = *m_page.route().activityId;
    if (s.locationText)
        body["location_text"] = JsonRead::toStd(*s.locationText);
    body["show_location"] = s.locationVisible;
    return body;
}

QCoro::Task<void> PublishPostPublisher::publish()
{
    PublishPostPageState *page = &m_page;
    const PublishPostPageFields &s = page->state();
    // Read once, before the state changes, so that the checks and the choice of path below agree.
    const bool pending = s.pendingPublicationId.has_value();
    if (s.publishing || (!pending && (s.restoring || s.draftBusy || s.left || s.sessionChanged)))
        co_return;
    if (!page->sameSession() || s.draftReadFailed)
        co_return;
    const QString content = Text::trim(s.content);
    // The text checks also hold for a pending publication, the image checks do not. Exactly 5000
    // units pass and 5001 are refused.
    std::optional<QString> refusal;
    PublishPostPageState::Refused refused = PublishPostPageState::Refused::content;
    if (content.isEmpty()) {
        refusal = QStringLiteral("写点内容再发布吧");
    } else if (Text::utf16Length(content) > PublishPostPageState::kMaxContentLength) {
        refusal = QStringLiteral("动态不能超过 5000 字");
    } else if (!pending && page->images().hasPendingImages()) {
        refusal = QStringLiteral("图片正在上传，请稍候");
        refused = PublishPostPageState::Refused::images;
    } else if (!pending && page->images().hasFailedImages()) {
        refusal = QStringLiteral("有图片上传失败，请重试或删除");
        refused = PublishPostPageState::Refused::images;
    }
    if (refusal) {
        Q_EMIT page->toastRequested(*refusal);
        Q_EMIT page->publishRefused(refused);
        co_return;
    }
    QPointer<PublishPostPageState> self(page);
    // Set before the first wait, so a second press meanwhile returns at the check above.
    page->update([](PublishPostPageFields &next) { next.publishing = true; });
    // Kept in a variable because C++ does not allow co_await inside a catch block, and handling a
    // failure may have to wait for an existing post to open.
    std::exception_ptr failure;
    try {
        std::optional<FeedPost> post;
        if (pending) {
            auto confirming = confirmPending();
            post = co_await std::move(confirming);
        } else if (page->state().images.isEmpty()) {
            auto creating = createPost(content);
            post = co_await std::move(creating);
        } else {
            auto publishing = publishImages(content);
            post = co_await std::move(publishing);
        }
        // No post and no exception means there is nothing to open: the preview became outdated,
        // the result is still open or the session moved on.
        if (post && self && self->sameSession()) {
            PublishPostPublisher &publisher = self->publisher();
            publisher.clearPending();
            // Without its key, the same text sent again would count as a new post.
            publisher.m_createKey.clear();
            publisher.invalidatePublishedPostSources(*post);
            auto opening = publisher.openPublishedPost(post->id);
            co_await std::move(opening);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && self && self->sameSession()) {
        if (const std::optional<qint64> existing = self->publisher().handleFailure(failure)) {
            auto opening = self->publisher().openPublishedPost(*existing);
            co_await std::move(opening);
        }
    }
    // Checks the page but not the session: publishing must be reset after a change of account as
    // well, or it would stay true.
    if (!self || !self->mounted())
        co_return;
    bool again = false;
    self->update([&](PublishPostPageFields &next) {
        next.publishing = false;
        // The wish for a new preparation is taken and cleared in the same update, then carried out
        // once publishing is false again.
        again = next.prepareAgain;
        next.prepareAgain = false;
    });
    if (again)
        self->images().startPreparation();
}

// Returns no post when the page or session is gone after the draft was saved; in that case nothing
// was sent.
QCoro::Task<std::optional<FeedPost>> PublishPostPublisher::createPost(QString content)
{
    PublishPostPageState *page = &m_page;
    QPointer<PublishPostPageState> self(page);
    const PublishPostPageFields &s = m_page.state();
    CreatePostRequest request;
    request.postType = m_page.route().postType;
    request.content = content;
    for (const ContentTopic &topic : s.topics)
        request.topicIds << topic.id;
    request.communityId = s.communityId;
    request.activityId = m_page.route().activityId;
    request.locationText = s.locationText;
    request.showLocation = s.locationVisible;
    // The same post sent again after an uncertain failure keeps its key; any edit makes a new one.
    Json input = Json::array({ JsonRead::toStd(request.postType), JsonRead::toStd(content) });
    input.push_back(publishBody(content));
    input.push_back(s.communityId ? Json(*s.communityId) : Json(nullptr));
    const QString inputText = JsonRead::fromStd(input.dump());
    // After a timeout on "hi", pressing again builds the same input text and reuses the key, so
    // the server can recognise the repeat. Changing the text to "hi!", or picking another
    // community, gives a different input and therefore a new key.
    if (m_createKey.isEmpty() || m_createKeyInput != inputText) {
        m_createKey = RequestIds::next();
        m_createKeyInput = inputText;
    }
    request.idempotencyKey = m_createKey;
    // Saved before sending: if the app ends while the answer is outstanding, the next start still
    // finds the request and its key.
    auto keeping = keepPending(
        { PostPendingPublication::Kind::Post, QString(), m_createKey, PublishPendingPostRequest::toJson(request) });
    co_await std::move(keeping);
    if (!self || !self->sameSession())
        co_return std::nullopt;
    auto creating = self->publisher().sendPost(std::move(request));
    co_return co_await std::move(creating);
}

// Does not touch the page after the wait; the local pointer keeps the repository alive until the
// answer is in.
QCoro::Task<FeedPost> PublishPostPublisher::sendPost(CreatePostRequest request)
{
    const std::shared_ptr<FeedRepository> feed = m_page.m_container.read(feedRepositoryProvider);
    auto creating = feed->createPost(std::move(request));
    co_return co_await std::move(creating);
}

QCoro::Task<std::optional<FeedPost>> PublishPostPublisher::publishImages(QString content)
{
    PublishPostPageState *page = &m_page;
    QPointer<PublishPostPageState> self(page);
    // Runs before any request, so this failure reaches handleFailure() with nothing sent and no
    // pending id set.
    for (const PublishPickedImage &image : page->state().images) {
        if (!image.assetId)
            throw std::runtime_error("image without asset id");
    }
    const std::shared_ptr<PostPublicationRepository> repository
        = page->m_container.read(postPublicationRepositoryProvider);
    // The policy is read afresh because the preview was made under the one in the state, and the
    // user should publish what was previewed.
    auto reading = repository->readPolicy();
    const PostWatermarkPolicy policy = co_await std::move(reading);
    if (!self || !self->sameSession())
        co_return std::nullopt;
    const PublishPostPageFields &s = self->state();
    // A missing or different policy token, an unavailable policy or a missing preview each stop
    // the publication. The new policy is stored and prepareAgain makes publish() start another
    // preparation on its way out; the user then has to press again.
    if (!s.policy || s.policy->token != policy.token || !policy.available || !s.prepared) {
        self->update([&](PublishPostPageFields &next) {
            next.policy = policy;
            PublishImageQueue::invalidate(next);
            next.prepareAgain = true;
        });
        Q_EMIT self->toastRequested(QStringLiteral("水印设置或可用状态已更新，请确认图片预览后发布"));
        co_return std::nullopt;
    }
    // Copied out of the state before the update below changes it.
    const QString publicationId = s.prepared->id;
    Json body = publishBody(content);
    // The order matters: memory, page state and draft all know the publication before the request
    // leaves. An uncertain failure therefore finds the id still in place, and the next press asks
    // for its status first. The body is copied here because the original is moved into the
    // request.
    m_pending = PostPendingPublication { PostPendingPublication::Kind::Publication, QString(), publicationId, body };
    self->update([&](PublishPostPageFields &next) { next.pendingPublicationId = publicationId; });
    auto keeping = keepPending(*m_pending);
    co_await std::move(keeping);
    if (!self || !self->sameSession())
        co_return std::nullopt;
    auto publishing = repository->publish(publicationId, std::move(body));
    co_return co_await std::move(publishing);
}

// Finds out what became of an earlier send, always with the request kept at that time and not with
// the editor's current fields.
QCoro::Task<std::optional<FeedPost>> PublishPostPublisher::confirmPending()
{
    PublishPostPageState *page = &m_page;
    QPointer<PublishPostPageState> self(page);
    const QString publicationId = page->state().pendingPublicationId.value_or(QString());
    if (m_pending && m_pending->kind == PostPendingPublication::Kind::Post) {
        // A post without images has no state to read: the same request under the same key answers with the post
        // when the first one went through.
        auto sending = sendPost(PublishPendingPostRequest::fromJson(m_pending->request, m_pending->idempotencyKey));
        co_return co_await std::move(sending);
    }
    const Json body = m_pending ? m_pending->request : Json::object();
    const std::shared_ptr<PostPublicationRepository> repository
        = page->m_container.read(postPublicationRepositoryProvider);
    auto reading = repository->status(publicationId);
    const PreparedPostImages publication = co_await std::move(reading);
    if (!self || !self->sameSession())
        co_return std::nullopt;
    // The earlier request went through, so the post is fetched and nothing is sent again.
    if (publication.state == QLatin1String("published") && publication.postId) {
        const std::shared_ptr<FeedRepository> feed = self->m_container.read(feedRepositoryProvider);
        auto fetching = feed->fetchPost(*publication.postId);
        co_return co_await std::move(fetching);
    }
    // Still ready means the publication has not happened yet, so the kept body is sent under the
    // same id.
    if (publication.state == QLatin1String("ready")) {
        auto publishing = repository->publish(publicationId, body);
        co_return co_await std::move(publishing);
    }
    // In other states the pending publication stays, and the next press reads the status again.
    Q_EMIT self->toastRequested(QStringLiteral("发布结果仍待确认，请稍后重试"));
    co_return std::nullopt;
}

// Forgets the publication in memory and in the page's state, not in the stored draft. The state is
// updated only if it holds an id.
void PublishPostPublisher::clearPending()
{
    m_pending.reset();
    if (m_page.state().pendingPublicationId)
        m_page.update([](PublishPostPageFields &s) { s.pendingPublicationId.reset(); });
}

// Sorts out what a failure leaves behind, shows the toast and returns the id of an existing post
// for publish() to open, if the refusal named one. After a 422 the pending record and the key are
// gone; after a 503 both remain.
std::optional<qint64> PublishPostPublisher::handleFailure(const std::exception_ptr &error)
{
    // A refusal the server stated for sure starts over: the next press sends afresh under a new key. Anything
    // that may have gone through keeps the pending publication (and the createPost key) to be read back first.
    if (!isUncertainFailure(error)) {
        clearPending();
        m_createKey.clear();
        dropKeptPending();
        // A pending publication restored after a restart has no preview: the images are prepared again.
        if (!m_page.state().prepared && !m_page.state().images.isEmpty())
            m_page.update([](PublishPostPageFields &s) { s.prepareAgain = true; });
    } else if (!m_page.state().pendingPublicationId && !isApiFailure(error)) {
        // A failure of our own before anything went out (an image without its id, a refused argument).
        dropKeptPending();
    }
    try {
        std::rethrow_exception(error);
    } catch (const ApiException &api) {
        // A matching refusal that names post 12 returns 12 and shows this toast in place of the
        // server's message.
        if (const std::optional<qint64> existing = publishEntryPostId(api)) {
            Q_EMIT m_page.toastRequested(QStringLiteral("你已参与该活动，正在打开已有动态"));
            return existing;
        }
        Q_EMIT m_page.toastRequested(api.message());
    } catch (...) {
        Q_EMIT m_page.toastRequested(QStringLiteral("发布失败，请稍后重试"));
    }
    return std::nullopt;
}

void PublishPostPublisher::invalidatePublishedPostSources(const FeedPost &post)
{
    ProviderContainer &container = m_page.m_container;
    EntityChangeBus &bus = *container.read(entityChangeBusProvider);
    // Whoever shows the post, its comments or its community reads them again.
    bus.publish(EntityChange { EntityChange::kPost, QString::number(post.id), EntityChange::kUpdated, QVariant::fromValue(post) });
    // The community chosen in the editor comes first; the one in the server's answer serves when
    // the page has none.
    std::optional<qint64> community = m_page.state().communityId;
    if (!community && post.community)
        community = post.community->id;
    if (community)
        bus.publish(EntityChange { CommunityMembershipChange::kCommunity, QString::number(*community), EntityChange::kUpdated, {} });
    if (const std::optional<qint64> activity = m_page.route().activityId)
        ActivityEntryChange::publish(bus, *activity, post.id);
}

// Completes the draft, then has the page replaced by the post. The draft comes first because the
// page may not outlive the replacement.
QCoro::Task<void> PublishPostPublisher::openPublishedPost(qint64 postId)
{
    PublishPostPageState *page = &m_page;
    if (!page->sameSession())
        co_return;
    QPointer<PublishPostPageState> self(page);
    if (const std::optional<PostDraftScope> scope = page->draftScope()) {
        const std::shared_ptr<PostDraftStore> store = page->m_draftStore;
        bool failed = false;
        try {
            auto completing = store->complete(*scope, postId);
            co_await std::move(completing);
        } catch (...) {
            // The post exists already, so a draft that could not be completed leads to a warning
            // and the post is opened all the same.
            failed = true;
        }
        if (failed && self && self->sameSession())
            Q_EMIT self->toastRequested(QStringLiteral("发布成功，但本机旧草稿未能清除，请勿重复发布"));
    }
    if (!self || !self->sameSession())
        co_return;
    // Both flags are set before the signal, so the page already counts as left when its place is
    // taken.
    self->update([](PublishPostPageFields &s) {
        s.left = true;
        s.allowPop = true;
    });
    Q_EMIT self->replaceRequested(AppRoutes::postDetailPath(postId));
}
