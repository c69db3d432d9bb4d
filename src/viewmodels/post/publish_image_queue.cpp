/*
 * Carries pictures from the picked file to a server-made preview, with the page's fields as shared
 * state. pickImages lists readable files, drainUploadQueue starts uploadImage while slots are
 * free, and a finished upload frees its slot, drains again and tries to prepare. prepareImages
 * goes ahead once no image is pending or failed, and its answer counts only while imageGeneration
 * is unchanged. Edits to the set therefore call invalidate inside their update and
 * startPreparation after it. The page owns this queue, so coroutines check a QPointer to the page
 * after a wait before touching either object.
 */
#include "viewmodels/post/publish_image_queue.h"

#include "api/client/api_exception.h"
#include "api/media/image_upload_providers.h"
#include "api/media/image_upload_repository.h"
#include "api/post/post_publication_providers.h"
#include "api/post/post_publication_repository.h"
#include "async/cancel_token.h"
#include "async/fire_and_forget.h"
#include "platform/http/request_ids.h"
#include "providers/provider_container.h"
#include "stores/post/post_draft.h"
#include "utils/client_error.h"
#include "utils/json.h"
#include "utils/json_read.h"
#include "viewmodels/post/publish_image_picker.h"
#include "viewmodels/post/publish_post_page_state.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <algorithm>
#include <stdexcept>

namespace {

using ImageStatus = PublishPickedImage::Status;

constexpr double kPublishProgressStep = 0.02;

// A preparation failure that carries its own message for the user.
ClientError publishPreparationFailure(const QString &message)
{
    return ClientError(ClientError::Domain::Posts, ClientError::Kind::State, message, true);
}

// The picked file's bytes, or nothing when it cannot be read, is empty or is larger than the upload limit. The
// size is checked before reading so an oversized file is never held in memory.
std::optional<QByteArray> readPublishFile(const PickedImageFile &file)
{
    // Bytes the picker already delivered win over the path, and they must pass the same limits as
    // a file read from disk.
    if (file.bytes) {
        if (file.bytes->isEmpty() || file.bytes->size() > PublishImageQueue::kMaxImageFileBytes)
            return std::nullopt;
        return file.bytes;
    }
    const QFileInfo info(file.path);
    if (!info.isFile() || info.size() <= 0 || info.size() > PublishImageQueue::kMaxImageFileBytes)
        return std::nullopt;
    QFile input(file.path);
    if (!input.open(QIODevice::ReadOnly))
        return std::nullopt;
    // One byte more than the limit is asked for, so a file that grew after the size check shows
    // itself: with a limit of 20971520 bytes, a result of 20971521 is rejected instead of being
    // cut silently.
    QByteArray bytes = input.read(PublishImageQueue::kMaxImageFileBytes + 1);
    if (bytes.isEmpty() || bytes.size() > PublishImageQueue::kMaxImageFileBytes)
        return std::nullopt;
    return bytes;
}

QString publishScopeLabel(const QString &scope)
{
    if (scope == QLatin1String("creator"))
        return QStringLiteral("创作者动态");
    if (scope == QLatin1String("community"))
        return QStringLiteral("社区帖子");
    return QStringLiteral("普通动态");
}

} // namespace

PublishImageQueue::PublishImageQueue(PublishPostPageState &page)
    : m_page(page)
{
}

PublishImageQueue::~PublishImageQueue() = default;

// Raising the generation makes a preparation that is already waiting discard its answer. Call it
// inside the same update as the edit, so no snapshot pairs the new input with the old preview.
void PublishImageQueue::invalidate(PublishPostPageFields &fields)
{
    ++fields.imageGeneration;
    fields.prepared.reset();
    fields.preparedKey.reset();
    fields.prepareError.reset();
}

// The order of the ids is part of the text, so a reorder counts as new input. Ids "a" and "b" in
// community 7 with scope "community" and token "t" give [["a","b"],"community",7,"t"].
QString PublishImageQueue::fingerprint(
    const QStringList &sourceIds, const QString &scope, std::optional<qint64> communityId, const QString &token)
{
    Json input = Json::array();
    input.push_back(JsonRead::stringArray(sourceIds));
    input.push_back(JsonRead::toStd(scope));
    input.push_back(communityId ? Json(*communityId) : Json(nullptr));
    input.push_back(JsonRead::toStd(token));
    return JsonRead::fromStd(input.dump());
}

// A type of nothing but spaces counts as absent, while a usable one is returned untrimmed. The
// name is lowered first, so "A.PNG" is matched too.
QString PublishImageQueue::mimeTypeFor(const PickedImageFile &file, const QString &fileName)
{
    if (!file.mimeType.trimmed().isEmpty())
        return file.mimeType;
    const QString lower = fileName.toLower();
    if (lower.endsWith(QLatin1String(".png")))
        return QStringLiteral("image/png");
    if (lower.endsWith(QLatin1String(".webp")))
        return QStringLiteral("image/webp");
    return QStringLiteral("image/jpeg");
}

// Ids come in display order. Images without an asset are skipped, so the list matches the images
// one to one only after the uploads are done; prepareImages checks that before it calls this.
QStringList PublishImageQueue::sourceIds() const
{
    QStringList ids;
    for (const PublishPickedImage &image : m_page.state().images) {
        if (image.assetId)
            ids << *image.assetId;
    }
    return ids;
}

bool PublishImageQueue::hasPendingImages() const
{
    const auto &images = m_page.state().images;
    return std::any_of(images.cbegin(), images.cend(), [](const PublishPickedImage &image) {
        return image.status == ImageStatus::Queued || image.status == ImageStatus::Uploading;
    });
}

bool PublishImageQueue::hasFailedImages() const
{
    const auto &images = m_page.state().images;
    return std::any_of(images.cbegin(), images.cend(),
        [](const PublishPickedImage &image) { return image.status == ImageStatus::Failed; });
}

bool PublishImageQueue::isListed(int localId) const
{
    const auto &images = m_page.state().images;
    return std::any_of(
        images.cbegin(), images.cend(), [localId](const PublishPickedImage &image) { return image.localId == localId; });
}

// Picking is refused once nine images are listed. Uploads in progress do not block it.
bool PublishImageQueue::canPick() const
{
    const PublishPostPageFields &s = m_page.state();
    return !(s.picking || s.publishing || s.restoring || s.draftBusy || s.left || s.sessionChanged
               || s.pendingPublicationId)
        && m_page.sameSession() && s.images.size() < kMaxImages;
}

QCoro::Task<void> PublishImageQueue::pickImages(QWidget *parent)
{
    if (!canPick())
        co_return;
    // The page pointer is copied to the frame and guarded, because the page and this queue with it
    // can be destroyed while the picker is open.
    PublishPostPageState *page = &m_page;
    QPointer<PublishPostPageState> self(page);
    const PostImagePicker picker = page->m_container.read(postImagePickerProvider);
    // While this flag is set prepareImages refuses to run, so uploads that finish midway do not
    // prepare a half-filled list.
    page->update([](PublishPostPageFields &s) { s.picking = true; });
    QList<PickedImageFile> files;
    bool pickerFailed = false;
    try {
        auto picking = picker(parent);
        files = co_await std::move(picking);
    } catch (...) {
        pickerFailed = true;
    }
    if (!self || !self->mounted())
        co_return;
    if (!pickerFailed && self->sameSession() && !files.isEmpty()) {
        // With 7 images listed and 5 files picked, the first 2 are kept. The floor of 0 matters
        // because mid() takes a length of -1 as the whole list.
        files = files.mid(0, std::max<qsizetype>(0, kMaxImages - self->state().images.size()));
        int unreadable = 0;
        for (const PickedImageFile &file : files) {
            const std::optional<QByteArray> bytes = readPublishFile(file);
            // Checked again for each file, since the session can change while earlier files are
            // being added.
            if (!self->sameSession())
                break;
            if (!bytes) {
                ++unreadable;
                continue;
            }
            // The local path never leaves the device: only its last segment is the file name.
            const QString fileName = postDraftFileName(file.path.isEmpty() ? file.name : file.path);
            const QString mimeType = mimeTypeFor(file, fileName);
            self->update([&](PublishPostPageFields &s) {
                invalidate(s);
                PublishPickedImage image;
                // The id is taken from the counter inside the update, so it stays unique and
                // remains valid when images are reordered or deleted.
                image.localId = s.nextImageId++;
                image.bytes = *bytes;
                image.fileName = fileName;
                image.mimeType = mimeType;
                s.images << image;
            });
            // Uploading begins with the first readable file rather than after the last one.
            drainUploadQueue();
        }
        if (unreadable > 0)
            Q_EMIT self->toastRequested(QString::number(unreadable) + QStringLiteral(" 张图片读取失败，请重新选择"));
    }
    if (pickerFailed)
        Q_EMIT self->toastRequested(QStringLiteral("无法读取所选图片，请检查相册权限"));
    // The flag must fall before startPreparation, which would otherwise turn back at once.
    self->update([](PublishPostPageFields &s) { s.picking = false; });
    startPreparation();
}

// Fills the free upload slots in list order. With five images queued and none running, the first
// three start; the other two follow as uploadImage returns slots and calls this again.
void PublishImageQueue::drainUploadQueue()
{
    if (!m_page.sameSession() || m_page.editorLocked())
        return;
    while (m_page.state().activeUploads < kMaxConcurrentUploads) {
        const auto &images = m_page.state().images;
        const auto queued = std::find_if(images.cbegin(), images.cend(),
            [](const PublishPickedImage &image) { return image.status == ImageStatus::Queued; });
        if (queued == images.cend())
            return;
        // The id is copied out because the update below replaces the state that the iterator
        // points into.
        const int localId = queued->localId;
        // The status and the slot count change before the upload starts. Otherwise the next turn
        // of the loop would find the same image still queued and see the slot still free.
        m_page.update([localId](PublishPostPageFields &s) {
            for (PublishPickedImage &image : s.images) {
                if (image.localId == localId) {
                    image.status = ImageStatus::Uploading;
                    image.error.reset();
                }
            }
            ++s.activeUploads;
        });
        fireAndForget(uploadImage(localId));
    }
}

// Runs one upload for an image that drainUploadQueue has already marked and counted. Success and
// failure both reach the end, where the slot is given back unless the page is gone.
QCoro::Task<void> PublishImageQueue::uploadImage(int localId)
{
    PublishPostPageState *page = &m_page;
    QPointer<PublishPostPageState> self(page);
    auto token = std::make_shared<CancelToken>();
    m_uploadTokens.insert(localId, token);
    // A copy is uploaded, so edits to the list during the transfer do not disturb the bytes or the
    // name being sent.
    PublishPickedImage image;
    for (const PublishPickedImage &listed : page->state().images) {
        if (listed.localId == localId)
            image = listed;
    }
    const std::shared_ptr<ImageUploadRepository> repository = page->m_container.read(imageUploadRepositoryProvider);
    // Captures the guarded page instead of this, because a report may arrive after the page has
    // been destroyed.
    ProgressCallback progress = [self, localId](qint64 sent, qint64 total) {
        if (self)
            self->images().applyProgress(localId, sent, total);
    };
    try {
        auto uploading = repository->uploadImage(
            image.bytes, image.fileName, image.mimeType, QStringLiteral("post_source_image_v2"), token, std::move(progress));
        const UploadedImage uploaded = co_await std::move(uploading);
        const QString assetId = uploaded.requireAssetId();
        // The result is dropped when the page is gone, the session has changed or the image was
        // deleted during the upload.
        if (self && self->sameSession() && self->images().isListed(localId)) {
            self->update([&](PublishPostPageFields &s) {
                for (PublishPickedImage &listed : s.images) {
                    if (listed.localId == localId) {
                        listed.assetId = assetId;
                        listed.progress = 1.0;
                        listed.status = ImageStatus::Uploaded;
                    }
                }
            });
        }
    } catch (const ApiException &error) {
        // After a deletion the image is no longer listed, so markUploadFailed changes nothing and
        // the cancelled upload leaves no error behind.
        if (self)
            self->images().markUploadFailed(localId, error.message());
    } catch (...) {
        if (self)
            self->images().markUploadFailed(localId, QStringLiteral("上传失败，点击重试"));
    }
    if (!self || !self->mounted())
        co_return;
    PublishImageQueue &queue = self->images();
    // The entry is removed only if it is still this upload's token; a retry under the same id may
    // have stored a newer one, which deleteImage needs for cancelling.
    if (queue.m_uploadTokens.value(localId) == token)
        queue.m_uploadTokens.remove(localId);
    // The slot is freed before draining, or the loop would still count this upload and start
    // nothing in its place.
    self->update([](PublishPostPageFields &s) { s.activeUploads = std::max(0, s.activeUploads - 1); });
    queue.drainUploadQueue();
    queue.startPreparation();
}

// A total of zero or less has no usable ratio and is ignored, which also avoids dividing by zero.
void PublishImageQueue::applyProgress(int localId, qint64 sent, qint64 total)
{
    if (total <= 0 || !m_page.sameSession() || !isListed(localId))
        return;
    const double value = std::clamp(double(sent) / double(total), 0.0, 1.0);
    for (const PublishPickedImage &image : m_page.state().images) {
        if (image.localId != localId)
            continue;
        // Compared with the last stored value, so small steps add up: after 0.50 a report of 0.51
        // is skipped and one of 0.53 is stored. A value of 1.0 passes whatever the distance.
        if (value < 1.0 && std::abs(value - image.progress) < kPublishProgressStep)
            return;
    }
    m_page.update([&](PublishPostPageFields &s) {
        for (PublishPickedImage &image : s.images) {
            if (image.localId == localId)
                image.progress = value;
        }
    });
}

// The progress reached so far is left as it is; retryUpload sets it back to 0.
void PublishImageQueue::markUploadFailed(int localId, const QString &message)
{
    if (!m_page.sameSession() || !isListed(localId))
        return;
    m_page.update([&](PublishPostPageFields &s) {
        for (PublishPickedImage &image : s.images) {
            if (image.localId == localId) {
                image.status = ImageStatus::Failed;
                image.error = message;
            }
        }
    });
}

// Only a failed image goes back to the queue, so a second tap finds it queued or uploading and
// does nothing.
void PublishImageQueue::retryUpload(int localId)
{
    if (m_page.editorLocked() || !m_page.sameSession())
        return;
    bool changed = false;
    m_page.update([&](PublishPostPageFields &s) {
        for (PublishPickedImage &image : s.images) {
            if (image.localId == localId && image.status == ImageStatus::Failed) {
                image.status = ImageStatus::Queued;
                image.error.reset();
                image.progress = 0;
                changed = true;
            }
        }
    });
    if (changed)
        drainUploadQueue();
}

void PublishImageQueue::deleteImage(int localId)
{
    if (m_page.editorLocked() || !m_page.sameSession() || !isListed(localId))
        return;
    // An image with no running upload has no token in the map, and value() then gives null.
    if (const std::shared_ptr<CancelToken> token = m_uploadTokens.value(localId))
        token->cancel(QStringLiteral("image removed"));
    // The image and the preview go in one update, so the page does not draw a preview that still
    // contains the deleted picture.
    m_page.update([localId](PublishPostPageFields &s) {
        s.images.removeIf([localId](const PublishPickedImage &image) { return image.localId == localId; });
        invalidate(s);
    });
    // Deleting the one failed image can be what lets the remaining ones be prepared.
    startPreparation();
}

void PublishImageQueue::cancelUploads(const QString &reason)
{
    // Cancelling may resume an upload at once, which edits the map.
    const QList<std::shared_ptr<CancelToken>> tokens = m_uploadTokens.values();
    for (const std::shared_ptr<CancelToken> &token : tokens)
        token->cancel(reason);
}

// Unlike canPick, this does not look at picking, and it needs at least two images.
bool PublishImageQueue::canSort() const
{
    const PublishPostPageFields &s = m_page.state();
    return !(s.publishing || s.restoring || s.draftBusy || s.left || s.sessionChanged || s.pendingPublicationId)
        && s.images.size() >= 2;
}

void PublishImageQueue::applyOrder(const QList<qint64> &localIds)
{
    if (!m_page.sameSession() || !canSort())
        return;
    const auto &images = m_page.state().images;
    // The set exposes duplicates: for images 1, 2, 3 the answer [1, 1, 2] has three entries but
    // two distinct ids. An unknown id as in [1, 2, 4] passes here and is caught by the search
    // below.
    if (localIds.size() != images.size() || QSet<qint64>(localIds.cbegin(), localIds.cend()).size() != images.size())
        return;
    // The new order is built aside, so an unknown id leaves the state untouched.
    QList<PublishPickedImage> ordered;
    for (const qint64 id : localIds) {
        const auto found = std::find_if(
            images.cbegin(), images.cend(), [id](const PublishPickedImage &image) { return image.localId == id; });
        if (found == images.cend())
            return;
        ordered << *found;
    }
    m_page.update([&](PublishPostPageFields &s) {
        invalidate(s);
        s.images = ordered;
    });
    startPreparation();
}

bool PublishImageQueue::canEditWatermark() const
{
    return !m_page.editorLocked();
}

// The given policy is what the notice shows until the new preparation has read the policy from the
// repository again and replaced it.
void PublishImageQueue::applyPolicy(const PostWatermarkPolicy &policy)
{
    if (!m_page.sameSession())
        return;
    m_page.update([&](PublishPostPageFields &s) {
        s.policy = policy;
        invalidate(s);
    });
    startPreparation();
}

void PublishImageQueue::startPreparation()
{
    fireAndForget(prepareImages());
}

// Reads the watermark policy, then asks the server for the final images unless the stored preview
// already matches. One run is active at a time. It gives false when it cannot start, fails, or its
// input changed during a wait.
QCoro::Task<bool> PublishImageQueue::prepareImages()
{
    PublishPostPageState *page = &m_page;
    const PublishPostPageFields &s = page->state();
    if (!page->sameSession() || page->editorLocked() || s.images.isEmpty() || s.picking)
        co_return false;
    // One pending or failed image holds back the whole set, since the preview must cover the
    // complete list.
    if (hasPendingImages() || hasFailedImages())
        co_return false;
    // A call during a run is remembered instead of started; the running one starts again when it
    // ends, and so picks up the newer input.
    if (s.preparing) {
        page->update([](PublishPostPageFields &next) { next.prepareAgain = true; });
        co_return false;
    }
    QPointer<PublishPostPageState> self(page);
    // The input is copied before the first wait. Later steps use these copies, and the generation
    // tells whether they still describe the page.
    const int generation = s.imageGeneration;
    const QStringList ids = sourceIds();
    const QString scope = page->scope();
    const std::optional<qint64> communityId = s.communityId;
    page->update([](PublishPostPageFields &next) {
        next.preparing = true;
        next.prepareError.reset();
    });
    const std::shared_ptr<PostPublicationRepository> repository
        = page->m_container.read(postPublicationRepositoryProvider);
    const auto current = [&self, generation] {
        return self && self->sameSession() && self->state().imageGeneration == generation;
    };
    bool complete = false;
    std::optional<QString> failure;
    try {
        auto reading = repository->readPolicy();
        const PostWatermarkPolicy policy = co_await std::move(reading);
        if (current()) {
            // Stored before the availability check, so the page knows the policy even when this
            // run fails.
            self->update([&](PublishPostPageFields &next) { next.policy = policy; });
            if (!policy.available)
                throw publishPreparationFailure(QStringLiteral("图片水印服务暂不可用，请稍后重试"));
            const QString key = fingerprint(ids, scope, communityId, policy.token);
            // The token is part of the key, so a preview made under an earlier policy token does
            // not match and is prepared again.
            if (self->state().prepared && self->state().preparedKey == key) {
                complete = true;
            } else {
                // A new idempotency key is drawn only when the input differs from the last one
                // sent. A retry after an error reuses its key; preparing order A, then B, then A
                // again draws three keys, because one input is remembered.
                if (self->state().prepareKeyInput != key) {
                    self->update([&](PublishPostPageFields &next) {
                        next.prepareKeyInput = key;
                        next.prepareIdempotencyKey = RequestIds::next();
                    });
                }
                const QString idempotencyKey = self->state().prepareIdempotencyKey.value_or(QString());
                auto preparing = repository->prepare(communityId, idempotencyKey, policy.token, scope, ids);
                const PreparedPostImages prepared = co_await std::move(preparing);
                // An edit during the request makes this answer stale. It is dropped without an
                // error, and complete stays false.
                if (current()) {
                    // Every source needs its own result: three ids answered with two addresses
                    // count as a failure even in the "ready" state.
                    if (prepared.state != QLatin1String("ready") || prepared.imageUrls.size() != ids.size())
                        throw publishPreparationFailure(QStringLiteral("图片处理失败，请重试"));
                    self->update([&](PublishPostPageFields &next) {
                        next.prepared = prepared;
                        next.preparedKey = key;
                    });
                    complete = true;
                }
            }
        }
    } catch (const ApiException &error) {
        failure = error.message();
    } catch (const ClientError &error) {
        // This domain and kind are what publishPreparationFailure sets, so its message is shown as
        // written; other client errors get the general text.
        failure = error.is(ClientError::Domain::Posts, ClientError::Kind::State) ? error.message()
                                                                                   : QStringLiteral("图片处理失败，请重试");
    } catch (...) {
        failure = QStringLiteral("图片处理失败，请重试");
    }
    // A failure of outdated input is not shown, as it says nothing about the images now listed.
    if (failure && current())
        self->update([&](PublishPostPageFields &next) { next.prepareError = failure; });
    if (!self || !self->mounted())
        co_return complete;
    bool again = false;
    // The repeat request is taken and cleared in the same change that ends the run. The restart
    // comes afterwards, because with preparing still set it would merely set the flag again.
    self->update([&](PublishPostPageFields &next) {
        next.preparing = false;
        again = next.prepareAgain;
        next.prepareAgain = false;
    });
    if (again)
        self->images().startPreparation();
    co_return complete;
}

// A new run resets prepareError at its start, so the offer disappears as soon as the retry begins.
bool PublishImageQueue::canRetryPreparation() const
{
    const PublishPostPageFields &s = m_page.state();
    return s.prepareError && !s.preparing && !m_page.editorLocked();
}

// The order of the checks is the priority: a changed session hides everything else, an unconfirmed
// publication hides preparation errors, and the policy is described only when nothing is running
// or failed.
QString PublishImageQueue::watermarkNotice() const
{
    const PublishPostPageFields &s = m_page.state();
    if (s.sessionChanged)
        return QStringLiteral("账号已切换，请重新进入发布页");
    if (s.pendingPublicationId)
        return kPendingNotice;
    if (s.prepareError)
        return *s.prepareError;
    if (s.preparing)
        return QStringLiteral("正在生成发布图片预览…");
    if (!s.policy)
        return QStringLiteral("正在读取图片水印设置…");
    const QString scope = m_page.scope();
    if (s.policy->applies(scope))
        return QStringLiteral("图片水印：已开启 · 右下角昵称");
    // Reached when the policy does not apply. Lost eligibility is told apart first, because the
    // next text would wrongly say that the scope is not included.
    if (s.policy->enabled && s.policy->scopes.contains(scope) && !s.policy->eligible)
        return QStringLiteral("创作者身份已失效，请关闭水印后重试");
    if (s.policy->enabled)
        return QStringLiteral("本次不添加水印 · 未包含") + publishScopeLabel(scope);
    return QStringLiteral("图片水印：未开启");
}
