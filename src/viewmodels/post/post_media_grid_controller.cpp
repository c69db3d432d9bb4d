/*
 * Computes what a post's image grid shows and opens the album from a tapped tile. A new content,
 * loader or visibility, a finished request and a measured image size all lead to render, where
 * bind first matches the held request to the current loader and post and build then derives the
 * whole view anew. Requests come from a loader by acquire and are given back by release, with at
 * most one post held at a time. Opening the album reads the media afresh, and a refusal there
 * marks the images unavailable until a retry or a new binding.
 */
#include "viewmodels/post/post_media_grid_controller.h"

#include "api/client/api_exception.h"
#include "api/media/post_media_loader.h"
#include "api/media/post_media_repository.h"
#include "async/fire_and_forget.h"
#include "utils/client_error.h"
#include "utils/image_urls.h"
#include "utils/text.h"
#include "viewmodels/post/post_media_fresh_read.h"

#include <QPointer>

#include <algorithm>
#include <stdexcept>

namespace {

// The type behind an exception_ptr can only be found by rethrowing it. An empty result means
// either no error or one of another type, so callers that care must test the pointer first.
std::optional<ApiException> postGridApiError(std::exception_ptr error)
{
    if (!error)
        return std::nullopt;
    try {
        std::rethrow_exception(error);
    } catch (const ApiException &exception) {
        return exception;
    } catch (...) {
        return std::nullopt;
    }
}

// The feed record's addresses may stand in: the read failed for transport or server reasons, or the
// server has no media endpoint.
bool postGridFallbackAllowed(std::exception_ptr error)
{
    // No error counts as allowed, which lets the feed's addresses show while the read is still
    // running.
    if (!error)
        return true;
    const std::optional<ApiException> api = postGridApiError(error);
    if (!api)
        return false;
    const ApiExceptionType type = api->type();
    return type == ApiExceptionType::connection || type == ApiExceptionType::timeout
        || type == ApiExceptionType::server || api->statusCode() == 404 || api->statusCode() == 405;
}

// The position is the index in the source list before blank addresses were dropped: from a blank
// and "a", the one candidate has position 1. It therefore still indexes the set's images.
struct PostGridCandidate {
    QString address;
    int position;
};

} // namespace

PostMediaGridController::PostMediaGridController(
    PostMediaGridContent content, PostMediaGridEnvironment environment, QObject *parent)
    // One opening at a time, and a tap right after an opening ended opens again.
    : ScreenStateHolder(
        {}, [this] { return m_environment.sessionIdentity(); }, std::chrono::milliseconds(0), {}, parent)
    , m_content(std::move(content))
    , m_environment(std::move(environment))
{
}

PostMediaGridController::~PostMediaGridController()
{
    releaseHeld();
}

void PostMediaGridController::setContent(PostMediaGridContent content)
{
    if (content == m_content)
        return;
    m_content = std::move(content);
    render();
}

void PostMediaGridController::setLoader(std::shared_ptr<PostMediaLoader> loader)
{
    if (loader == m_currentLoader)
        return;
    m_currentLoader = std::move(loader);
    render();
}

void PostMediaGridController::setOnScreen(bool onScreen)
{
    if (onScreen == m_onScreen)
        return;
    // Off screen the request stays, so the block keeps its size; its tiles show placeholders.
    if (!onScreen)
        releaseHeld();
    m_onScreen = onScreen;
    render();
}

// Gives the hold back to m_loader, the loader it was taken from, which after setLoader may differ
// from m_currentLoader. Calling it with nothing held is harmless, and m_request is left for the
// caller to keep or reset.
void PostMediaGridController::releaseHeld()
{
    if (m_heldPost && m_loader)
        m_loader->release(*m_heldPost);
    m_heldPost.reset();
}

// Needs m_loader set and any earlier hold released, since m_heldPost remembers just one post and
// overwriting it would lose the other's release.
void PostMediaGridController::hold()
{
    m_heldPost = m_content.postId;
    const PostMediaRequest request = m_loader->acquire(m_content.postId);
    m_request = request;
    watch(request);
}

void PostMediaGridController::watch(PostMediaRequest request)
{
    // Both callers are followed by a build, which picks up a finished outcome without waiting.
    if (request.isFinished())
        return;
    // The lambda captures nothing: its arguments live in the coroutine frame, while captures would
    // die with the lambda object at the first suspension.
    auto waiting = [](QPointer<PostMediaGridController> self, PostMediaRequest pending) -> QCoro::Task<void> {
        try {
            auto result = pending.result();
            (void)co_await std::move(result);
        } catch (...) {
            // The outcome is read from the request when rendering.
        }
        // A request replaced during the wait must not trigger a render for the old post or loader.
        if (self && self->m_request == pending)
            self->render();
    };
    fireAndForget(waiting(QPointer<PostMediaGridController>(this), std::move(request)));
}

void PostMediaGridController::bind()
{
    const PostMediaGridContent &c = m_content;
    // An absent count does not equal 0, so a post with an unknown count and no addresses is still
    // asked for; only a known zero ends here.
    if (c.assetCount == 0 && c.assets.isEmpty() && c.coverUrl.isEmpty()) {
        releaseHeld();
        m_request.reset();
        return;
    }
    if (m_bindingLoader != m_currentLoader || m_bindingPost != c.postId) {
        m_lastTileCount = 0;
        m_measuredSizes.clear();
        m_unavailable = false;
        m_bindingLoader = m_currentLoader;
        m_bindingPost = c.postId;
        // A size measured for an earlier binding carries the old epoch and is ignored by
        // reportNaturalSize.
        ++m_bindingEpoch;
        // The tile area starts over: an answer for the old binding is not shown.
        if (m_request && !(m_loader == m_currentLoader && m_heldPost == c.postId))
            m_request.reset();
    }
    if (!m_currentLoader)
        return;
    // Off screen a new loader is only noted. Nothing is acquired until the grid is shown, when the
    // missing hold makes the next branch take one.
    if (!m_onScreen && m_loader != m_currentLoader) {
        releaseHeld();
        m_request.reset();
        m_loader = m_currentLoader;
    }
    if (m_onScreen && !(m_loader == m_currentLoader && m_heldPost == c.postId)) {
        releaseHeld();
        m_loader = m_currentLoader;
        hold();
    }
}

void PostMediaGridController::render()
{
    // bind must come first, because build reads the request, the tile count and the unavailable
    // flag that bind may reset.
    bind();
    setState(build());
}

std::optional<PostMediaSet> PostMediaGridController::shownSet() const
{
    // A kept request may belong to another post, so its answer counts only when the ids match.
    if (!m_request || !m_request->value() || m_request->value()->postId != m_content.postId)
        return std::nullopt;
    return m_request->value();
}

PostMediaGridView PostMediaGridController::build()
{
    const PostMediaGridContent &c = m_content;
    PostMediaGridView view;
    view.maxWidth = c.maxWidth;
    if (c.assetCount == 0 && c.assets.isEmpty() && c.coverUrl.isEmpty())
        return view;
    const std::exception_ptr error = m_request ? m_request->error() : nullptr;
    const std::optional<ApiException> apiError = postGridApiError(error);
    // A refusal hides even the feed's own addresses, so it is decided before any candidate is
    // collected.
    if (m_unavailable || (apiError && (apiError->statusCode() == 401 || apiError->statusCode() == 403))) {
        view.kind = PostMediaGridView::Kind::Unavailable;
        return view;
    }
    const bool fallbackAllowed = postGridFallbackAllowed(error);
    const std::optional<PostMediaSet> set = shownSet();
    if (set && !set->available)
        return view;

    QList<PostGridCandidate> shown;
    auto addCandidates = [&shown](const QStringList &addresses) {
        for (int i = 0; i < addresses.size(); ++i) {
            if (!Text::isBlank(addresses.at(i)))
                shown.append({ Text::trim(addresses.at(i)), i });
        }
    };
    if (set) {
        QStringList addresses;
        for (const PostMedia &image : set->images)
            addresses.append(image.displayUrl());
        addCandidates(addresses);
    } else if (fallbackAllowed) {
        // At most two feed assets stand in for the answer, and the cover only when there are no
        // assets.
        if (!c.assets.isEmpty())
            addCandidates(c.assets.mid(0, 2));
        else if (!c.coverUrl.isEmpty())
            addCandidates({ c.coverUrl });
    }

    // The most reliable count wins: a complete set's shown images, then the set's stated total,
    // then the feed's count. An incomplete set with 3 usable images and a total of 9 gives 9; with
    // none of the three, the labels name no total.
    std::optional<int> total;
    if (set && set->complete)
        total = int(shown.size());
    else if (set && set->imageTotal)
        total = set->imageTotal;
    else if (c.assetCount && *c.assetCount >= 1)
        total = c.assetCount;
    const int count = total ? *total : int(shown.size());
    if (set && shown.isEmpty())
        return view;

    view.kind = PostMediaGridView::Kind::Tiles;
    // Having no request yet, as before a loader is set, counts as loading too.
    view.loading = !set && !(m_request && m_request->isFinished());
    int tileCount = 0;
    // While loading, the expected number of tiles keeps the layout steady: a feed count of 5 with
    // two addresses asks for five tiles, three of them placeholders, before the clamp. Without a
    // count, the last settled number is used.
    if (view.loading)
        tileCount = c.assetCount && *c.assetCount >= 1 ? *c.assetCount : m_lastTileCount;
    else
        tileCount = int(shown.size());
    tileCount = std::clamp(tileCount, 0, PostMediaGridView::kMaxTiles);
    if (!view.loading)
        m_lastTileCount = tileCount;
    // Without a set, two feed addresses for a count of 5 are incomplete and lead to the retry text
    // once loading ended.
    const bool incomplete = set ? !set->complete : shown.size() < count;
    view.columns = PostMediaGridView::columnsFor(tileCount);

    view.singleImageMode = c.adaptiveSingleImage && tileCount == 1;
    QString singleAddress;
    if (view.singleImageMode && !shown.isEmpty()) {
        // The first non-blank address wins. It is also the key of the measured size, so a size has
        // to be reported under the address the single tile draws.
        QList<std::optional<QString>> choices;
        if (set) {
            const PostMedia &first = set->images.at(shown.front().position);
            choices = { first.previewUrl, first.downloadUrl };
        }
        choices.append(originalOssStyleImageUrl(shown.front().address));
        singleAddress = firstNonBlankImageUrl(choices);
        const QSize measured = m_measuredSizes.value(singleAddress);
        if (measured.isValid() && measured.width() > 0 && measured.height() > 0) {
            // The cast keeps the division fractional: 300 by 400 gives 0.75, where integers would
            // give 0.
            view.singleAspect = std::clamp(qreal(measured.width()) / measured.height(),
                PostMediaGridView::kMinAspect, PostMediaGridView::kDefaultAspect);
        }
    }

    for (int i = 0; i < tileCount; ++i) {
        PostMediaGridTile tile;
        tile.accessibleLabel = QStringLiteral("查看第%1张图片").arg(i + 1);
        if (total)
            tile.accessibleLabel += QStringLiteral("，共%1张").arg(count);
        tile.hasImage = i < shown.size();
        tile.tappable = tile.hasImage && !m_opening;
        tile.contain = view.singleImageMode;
        if (tile.hasImage) {
            const PostGridCandidate &candidate = shown.at(i);
            tile.candidatePosition = candidate.position;
            const PostMedia *image = set ? &set->images.at(candidate.position) : nullptr;
            // Off screen the tile keeps its label and identity but gets no address to load.
            if (m_onScreen) {
                tile.address = view.singleImageMode ? singleAddress : candidate.address;
                tile.fallbackAddress = firstNonBlankImageUrl(QList<std::optional<QString>> {
                    image ? std::optional<QString>(image->downloadUrl) : std::nullopt,
                    originalOssStyleImageUrl(candidate.address) });
            }
            // Without a set the tile's index takes the asset id's place, so the first feed address
            // of post 7 gives "7|0|" and the address.
            tile.identity = QStringLiteral("%1|%2|%3")
                                .arg(c.postId)
                                .arg(image ? image->assetId : QString::number(i), candidate.address);
        }
        view.tiles.append(tile);
    }

    if (error || incomplete || (view.loading && tileCount == 0)) {
        if (view.loading) {
            view.statusText = kLoadingText;
        } else {
            QString text = m_loader && m_loader->compatibilityMode() ? PostMediaLoader::kCompatibilityText
                                                                      : kIncompleteText;
            if (total && *total >= 1)
                text += QStringLiteral(" · 共%1张").arg(count);
            view.statusText = text + QStringLiteral("，点击重试");
            view.statusEnabled = true;
        }
    }
    return view;
}

void PostMediaGridController::retry()
{
    // With nothing held, as when off screen, there is no request to replace; render acquires one
    // if the grid is on screen and has a loader.
    if (!m_loader || !m_heldPost) {
        render();
        return;
    }
    const qint64 postId = *m_heldPost;
    // Invalidation comes before the new acquire, which could otherwise hand back the old answer.
    // The release balances the earlier acquire, and m_heldPost stays valid because the same post
    // is taken again.
    m_loader->invalidate(postId);
    m_loader->release(postId);
    const PostMediaRequest request = m_loader->acquire(postId);
    m_request = request;
    watch(request);
    render();
}

void PostMediaGridController::retryUnavailable()
{
    // Cleared first, because build shows the unavailable view for as long as the flag is set.
    m_unavailable = false;
    retry();
}

void PostMediaGridController::reportNaturalSize(const QString &address, QSize size, quint64 bindingEpoch)
{
    // An unchanged size returns early, so images that report again after each redraw do not cause
    // endless renders.
    if (bindingEpoch != m_bindingEpoch || size.width() <= 0 || size.height() <= 0
        || m_measuredSizes.value(address) == size)
        return;
    m_measuredSizes.insert(address, size);
    render();
}

void PostMediaGridController::showActionError(const QString &)
{
    // A refused opening (a posts ClientError whose text is never shown) and any other failure alike end in the
    // one toast.
    m_environment.showToast(kAlbumFailedToast);
}

// Reads the post's media anew, finds the tapped image in it by asset id and shows the album with
// that image named. A failure on the way ends in the toast, and the grid is rendered again at the
// end if it still exists.
QCoro::Task<void> PostMediaGridController::openAlbum(int tileIndex)
{
    const PostMediaGridView &shownView = state();
    if (actionRunning() || !m_onScreen || tileIndex < 0 || tileIndex >= shownView.tileCount()
        || !shownView.tiles.at(tileIndex).hasImage)
        co_return;
    // Taken before the body runs, since its first render replaces the state that shownView looks
    // at.
    const int position = shownView.tiles.at(tileIndex).candidatePosition;
    const std::optional<PostMediaSet> gridSet = shownSet();
    const qint64 postId = m_content.postId;
    const QPointer<PostMediaGridController> self(this);
    const std::shared_ptr<PostMediaRepository> repository = m_environment.repository();
    auto body = [this, position, gridSet, postId, repository](ScreenAction &action) -> QCoro::Task<void> {
        m_opening = true;
        render();
        PostMediaSet fresh = co_await action.wait(readFreshPostMedia(repository, postId));
        if (!fresh.available) {
            // Set here because the failure handler marks the images only for API errors, and the
            // error thrown below is a ClientError.
            m_unavailable = true;
            if (m_loader)
                m_loader->invalidate(postId);
            throw ClientError::posts(ClientError::Kind::State, QStringLiteral("暂无权限查看图片"));
        }
        // A partial batch answer gets one more chance through the single-post read before the
        // opening fails.
        if (!fresh.complete)
            fresh = co_await action.wait(repository->fetchDetail(postId));
        if (!fresh.complete || fresh.images.isEmpty())
            throw ClientError::posts(ClientError::Kind::State, QStringLiteral("图片未能完整加载"));
        // With a set, the tapped position gives the asset id the user saw, even if the order has
        // changed since. A tile from the feed's addresses has no id, so position 1 simply means
        // the second fresh image.
        std::optional<QString> wanted;
        if (gridSet && position >= 0 && position < gridSet->images.size())
            wanted = gridSet->images.at(position).assetId;
        else if (position >= 0 && position < fresh.images.size())
            wanted = fresh.images.at(position).assetId;
        PostMediaSet album;
        album.postId = fresh.postId;
        album.available = fresh.available;
        album.complete = fresh.complete;
        bool found = false;
        for (const PostMedia &image : fresh.images) {
            if (Text::isBlank(image.displayUrl()))
                continue;
            album.images.append(image);
            // Only images with an address are compared, so a tapped image that lost its address
            // counts as changed.
            found = found || (wanted && image.assetId == *wanted);
        }
        // Counts the kept images: five fresh ones with one blank address make a total of 4.
        album.imageTotal = int(album.images.size());
        if (!found)
            throw ClientError::posts(ClientError::Kind::State, QStringLiteral("图片已变化，请重试"));
        // If the repository was replaced during the reads, the opening ends without an album or a
        // toast.
        if (m_environment.repository() != repository)
            co_return;
        const SessionIdentity identity = action.identity().value_or(m_environment.sessionIdentity());
        PostAlbumArgs args { postId, album, *wanted, repository, identity };
        const auto showAlbum = m_environment.showAlbum;
        co_await action.wait(showAlbum(std::move(args)));
        // Runs after the wait for the album, so the grid reads the post's media again.
        retry();
    };
    auto running = runAction(std::move(body), [this, postId](const ScreenActionFailure &failure) {
        // Only the API's "gone" answers also mark the post's images unavailable.
        const std::optional<ApiException> api = postGridApiError(failure.error);
        // A 404 of the batch read already led to the single-post read, so one that arrives here
        // came from a later step.
        if (api && (api->statusCode() == 403 || api->statusCode() == 404)) {
            m_unavailable = true;
            if (m_loader)
                m_loader->invalidate(postId);
        }
        showActionError(failure.message);
    });
    co_await std::move(running);
    // Reset outside the body so that its early return and its failures also make the tiles
    // tappable again. This render also shows an unavailable mark set by the failure handler.
    if (self) {
        self->m_opening = false;
        self->render();
    }
}
