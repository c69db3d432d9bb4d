/*
 * Keeps the draft of the creator's homepage settings, from the cover and links to the featured
 * works and entry community, and saves it under the loaded record's version. readRecord replaces
 * draft and baseline when that version changes, and follows the public detail of the record's
 * creator for the summary card. A picked cover is cropped and held in the draft until saveBody
 * uploads it. The picking and saving flags keep a pick and a save from overlapping. After a save
 * the pages that show the same creator are invalidated and the change is published.
 */
#include "viewmodels/creator/creator_homepage_settings_editor_view_model.h"

#include "api/client/api_exception.h"
#include "api/media/image_upload_providers.h"
#include "api/media/image_upload_repository.h"
#include "platform/media/image_picker.h"
#include "platform/media/image_picker_provider.h"
#include "platform/session/session_providers.h"
#include "providers/changes/entity_change_bus.h"
#include "providers/changes/entity_change_providers.h"
#include "providers/provider_container.h"
#include "stores/creator/creator_profile_change.h"
#include "utils/text.h"
#include "viewmodels/creator/creator_detail_providers.h"
#include "viewmodels/creator/creator_homepage_preview_draft.h"
#include "viewmodels/creator/creator_homepage_providers.h"

#include <QDateTime>
#include <QPointer>

namespace {

// An absent link becomes an empty string, the form the text fields and the baseline use.
QString linkTextOf(const std::optional<QString> &value)
{
    return value.value_or(QString());
}

} // namespace

QList<qint64> CreatorHomepageSettingsEditorState::workIds() const
{
    QList<qint64> ids;
    for (const CreatorFeaturedWork &work : works)
        ids << work.postId;
    return ids;
}

bool CreatorHomepageSettingsEditorState::dirty() const
{
    // Links are trimmed before comparing, so a typed space after a saved link is no change. A
    // pending cover is a change by itself, even with the same ratio, and the order of the works
    // counts.
    return pendingCover || ratio != savedRatio || Text::trim(xiaohongshu) != savedXiaohongshu
        || Text::trim(weibo) != savedWeibo || Text::trim(bilibili) != savedBilibili
        || entryCommunityId != savedEntryCommunityId || workIds() != savedIds;
}

bool CreatorHomepageSettingsEditorState::canSave() const
{
    // A running pick blocks the save because the cover may still change, and a running save blocks
    // a second one.
    return record.hasValue() && !record.isLoading() && !picking && !saving && dirty();
}

int CreatorHomepageSettingsEditorState::socialCount() const
{
    int count = 0;
    // Fields holding nothing but spaces are not counted: a filled link, a blank one and an empty
    // one give 1.
    for (const QString *text : { &xiaohongshu, &weibo, &bilibili })
        count += Text::trim(*text).isEmpty() ? 0 : 1;
    return count;
}

QString CreatorHomepageSettingsEditorState::socialText() const
{
    const int count = socialCount();
    return count > 0 ? QStringLiteral("已设置 %1 个").arg(count) : QStringLiteral("未设置");
}

QString CreatorHomepageSettingsEditorState::entryCommunityName() const
{
    const QList<CreatorHomepageCommunityOption> options
        = record.hasValue() ? record.maybeValue()->availableCommunities : QList<CreatorHomepageCommunityOption>();
    if (options.isEmpty())
        return QStringLiteral("暂无社区");
    // An id that is not among the options, or no id at all, falls through to the first option's
    // name. This is display text; the chosen id itself is not changed.
    for (const CreatorHomepageCommunityOption &option : options) {
        if (entryCommunityId && option.id == *entryCommunityId)
            return option.name;
    }
    return options.front().name;
}

bool CreatorHomepageSettingsEditorState::entryCommunityChoosable() const
{
    // With a single community there is nothing to choose between.
    return record.hasValue() && record.maybeValue()->availableCommunities.size() >= 2;
}

CreatorSocialLinks CreatorHomepageSettingsEditorState::links() const
{
    // The texts go out as typed, and an emptied field is a present empty string, not an absent
    // link. The order of the initialisers must match the fields of the struct.
    return CreatorSocialLinks { xiaohongshu, weibo, bilibili };
}

CreatorHomepagePreviewDraft CreatorHomepageSettingsEditorState::previewDraft() const
{
    CreatorHomepagePreviewDraft draft;
    // The new cover's bytes travel beside the saved cover's URL, since a cover that is not
    // uploaded has no URL yet.
    draft.coverBytes = pendingCover;
    if (record.hasValue())
        draft.coverUrl = record.maybeValue()->coverUrl;
    for (const CreatorFeaturedWork &work : works)
        draft.pinnedWorks << CreatorPinnedWork { work.postId, work.title, work.coverUrl, work.viewCount, work.likeCount };
    draft.contacts.weibo = Text::trim(weibo);
    draft.contacts.xiaohongshu = Text::trim(xiaohongshu);
    draft.contacts.bilibili = Text::trim(bilibili);
    // The id has to be found among the record's communities to get its name. Without a match the
    // draft keeps none, and the preview then shows no entry community.
    if (record.hasValue() && entryCommunityId) {
        for (const CreatorHomepageCommunityOption &option : record.maybeValue()->availableCommunities) {
            if (option.id == *entryCommunityId) {
                // Marked as joined, so the preview shows the creator's community in its joined
                // form.
                EntryCommunity entry;
                entry.id = option.id;
                entry.name = option.name;
                entry.isJoined = true;
                draft.entryCommunity = entry;
            }
        }
    }
    return draft;
}

CreatorHomepageSettingsEditorViewModel::CreatorHomepageSettingsEditorViewModel(ProviderContainer &container, ActionGuard::TimeSource now)
    : ScreenStateHolder({}, [providers = &container] { return providers->read(sessionIdentityProvider); },
          ActionGuard::kDefaultInterval, std::move(now))
    , m_container(container)
{
    // The listener ignores the value it is given and lets readRecord fetch the current one; the
    // call after it fills the first state.
    m_container.listen(this, creatorHomepageSettingsViewModelProvider, [this](const auto &...) { readRecord(); });
    readRecord();
}

CreatorHomepageSettingsEditorViewModel::~CreatorHomepageSettingsEditorViewModel() = default;

void CreatorHomepageSettingsEditorViewModel::readRecord()
{
    CreatorHomepageSettingsEditorState next = state();
    next.record = m_container.read(creatorHomepageSettingsViewModelProvider);
    const std::optional<CreatorHomepageSettings> &record = next.record.maybeValue();
    // A record of a new version replaces the draft, pending cover included; the same version leaves it alone.
    if (record && next.syncedVersion != record->version) {
        // Draft and baseline are set together, so a freshly loaded record is not dirty. savedIds
        // is computed from the works and must come after them.
        next.syncedVersion = record->version;
        next.works = record->featuredWorks;
        next.savedIds = next.workIds();
        next.ratio = next.savedRatio = record->coverCropRatio;
        next.xiaohongshu = next.savedXiaohongshu = linkTextOf(record->socialLinks.xiaohongshu);
        next.weibo = next.savedWeibo = linkTextOf(record->socialLinks.weibo);
        next.bilibili = next.savedBilibili = linkTextOf(record->socialLinks.bilibili);
        // The asset id belongs to the pending cover, so the two are dropped together.
        next.pendingCover.reset();
        next.pendingAssetId.reset();
        next.entryCommunityId = next.savedEntryCommunityId = record->entryCommunityId;
    }
    setState(std::move(next));
    if (record && record->creatorId > 0 && record->creatorId != m_summaryCreatorId)
        followSummary(record->creatorId);
}

void CreatorHomepageSettingsEditorViewModel::followSummary(qint64 creatorId)
{
    // Set before anything is read, because readSummary takes the creator id from this field. The
    // callback compares its own id with it, so news about a creator followed earlier is ignored.
    m_summaryCreatorId = creatorId;
    m_container.listen(this, creatorPublicDetailProvider(creatorId), [this, creatorId](const auto &...) {
        if (creatorId == m_summaryCreatorId)
            readSummary();
    });
    readSummary();
}

void CreatorHomepageSettingsEditorViewModel::readSummary()
{
    const AsyncValue<CreatorDetail> detail = m_container.read(creatorPublicDetailProvider(m_summaryCreatorId));
    CreatorHomepageSettingsEditorState next = state();
    // The value is tested before the error: a detail that holds both, as after a failed reload,
    // keeps showing its summary. The error reaches the card when there is no value to show.
    if (detail.hasValue())
        next.summary = AsyncValue<CreatorSummary>::data(detail.maybeValue()->summary);
    else if (detail.hasError())
        next.summary = AsyncValue<CreatorSummary>::error(detail.error());
    else
        next.summary = AsyncValue<CreatorSummary>::loading();
    setState(std::move(next));
}

void CreatorHomepageSettingsEditorViewModel::retrySummary()
{
    // Until a record has named a creator there is no detail to load. Invalidating makes the detail
    // load again, and the listener from followSummary passes the result on.
    if (m_summaryCreatorId > 0)
        m_container.invalidate(creatorPublicDetailProvider(m_summaryCreatorId));
}

void CreatorHomepageSettingsEditorViewModel::setLinks(const CreatorSocialLinks &links)
{
    CreatorHomepageSettingsEditorState next = state();
    // An absent link empties its field. Nothing is trimmed here; dirty() and the preview trim when
    // they read the fields.
    next.xiaohongshu = links.xiaohongshu.value_or(QString());
    next.weibo = links.weibo.value_or(QString());
    next.bilibili = links.bilibili.value_or(QString());
    setState(std::move(next));
}

void CreatorHomepageSettingsEditorViewModel::setWorks(QList<CreatorFeaturedWork> works)
{
    CreatorHomepageSettingsEditorState next = state();
    next.works = std::move(works);
    setState(std::move(next));
}

void CreatorHomepageSettingsEditorViewModel::setEntryCommunity(qint64 id)
{
    CreatorHomepageSettingsEditorState next = state();
    // The id is taken without looking it up among the record's communities.
    next.entryCommunityId = id;
    setState(std::move(next));
}

void CreatorHomepageSettingsEditorViewModel::discardChanges()
{
    CreatorHomepageSettingsEditorState next = state();
    // A pending cover alone makes the draft dirty, so it has to go; the other edits stay and
    // become the baseline.
    next.pendingCover.reset();
    next.pendingAssetId.reset();
    next.savedRatio = next.ratio;
    // The baseline takes the trimmed text because dirty() trims the typed side. Storing "abc "
    // untrimmed would leave the draft dirty against "abc".
    next.savedXiaohongshu = Text::trim(next.xiaohongshu);
    next.savedWeibo = Text::trim(next.weibo);
    next.savedBilibili = Text::trim(next.bilibili);
    next.savedEntryCommunityId = next.entryCommunityId;
    next.savedIds = next.workIds();
    setState(std::move(next));
}

void CreatorHomepageSettingsEditorViewModel::setFlags(std::optional<bool> picking, std::optional<bool> saving)
{
    CreatorHomepageSettingsEditorState next = state();
    // None leaves a flag as it is, so a pick and a save can each set their own without touching
    // the other's.
    next.picking = picking.value_or(next.picking);
    next.saving = saving.value_or(next.saving);
    setState(std::move(next));
}

void CreatorHomepageSettingsEditorViewModel::useCroppedCover(const CroppedCover &cover)
{
    CreatorHomepageSettingsEditorState next = state();
    next.pendingCover = cover.png;
    // The old asset id stands for the previous picture. If it stayed, the next save would skip the
    // upload and send that one.
    next.pendingAssetId.reset();
    next.ratio = cover.ratio;
    setState(std::move(next));
}

QCoro::Task<void> CreatorHomepageSettingsEditorViewModel::pickCover(QWidget *parent, CropOpener crop)
{
    // A second pick is refused while one runs, and so is a pick during a save, which would replace
    // the cover being uploaded.
    if (state().picking || state().saving)
        co_return;
    QPointer<CreatorHomepageSettingsEditorViewModel> self(this);
    // Set before the action starts, so canSave is already false while the picker is open.
    setFlags(true, std::nullopt);
    auto running = runSideAction(
        [this, parent, crop](ScreenAction &action) -> QCoro::Task<void> {
            const std::shared_ptr<ImagePicker> picker = m_container.read(imagePickerProvider);
            ImagePickRequest request;
            request.limit = 1;
            request.imageQuality = kPickQuality;
            request.maxSize = QSize(kPickWidth, kPickWidth * 4);
            request.title = QStringLiteral("选择封面图片");
            QList<PickedImageFile> picked;
            try {
                picked = co_await action.wait(picker->pickImages(parent, request));
            } catch (const ScreenActionAbandoned &) {
                // An abandoned action is no picker failure. Passing it on before the general
                // handler avoids a toast about album access.
                throw;
            } catch (...) {
                showMessage(QStringLiteral("无法读取所选图片，请检查相册权限"));
                co_return;
            }
            // Nothing picked ends the action without a toast and leaves the draft as it was.
            if (picked.isEmpty())
                co_return;
            const QByteArray bytes = picked.front().readBytes();
            // Unreadable content is raised as an error, so it ends in the failure handler's toast
            // about processing the picture.
            if (bytes.isEmpty())
                throw std::runtime_error("picked picture is empty");
            // Cropping starts from the draft's current ratio. No result leaves the cover, its
            // asset id and the ratio unchanged.
            const std::optional<CroppedCover> cropped = co_await action.wait(crop(bytes, state().ratio));
            if (cropped)
                useCroppedCover(*cropped);
        },
        [self](const ScreenActionFailure &) {
            if (self)
                self->showMessage(QStringLiteral("图片处理失败，请重试"));
        });
    // The flag is cleared after the action has ended, whether a cover was taken, the pick came
    // back empty or a failure was reported. The holder may be gone by then, hence the check.
    co_await std::move(running);
    if (self)
        self->setFlags(false, std::nullopt);
}

QCoro::Task<bool> CreatorHomepageSettingsEditorViewModel::save()
{
    if (!state().canSave())
        co_return false;
    QPointer<CreatorHomepageSettingsEditorViewModel> self(this);
    // From here until the end canSave is false and pickCover refuses to start, so the cover and
    // its asset id stay paired during the upload.
    setFlags(std::nullopt, true);
    auto running = runAction([this](ScreenAction &action) { return saveBody(action); },
        [self](const ScreenActionFailure &failure) {
            if (!self)
                return;
            try {
                std::rethrow_exception(failure.error);
            } catch (const ApiException &error) {
                // Status 409, or a message that contains the word for version, counts as a
                // conflict and raises the serial without a toast. Other API errors show their own
                // message, and the draft is kept either way.
                if (error.message().contains(QStringLiteral("版本")) || error.statusCode() == 409) {
                    CreatorHomepageSettingsEditorState next = self->state();
                    ++next.conflictSerial;
                    self->setState(std::move(next));
                    return;
                }
                self->showMessage(error.message());
            } catch (...) {
                self->showMessage(QStringLiteral("保存失败，请稍后重试"));
            }
        });
    const bool saved = co_await std::move(running);
    // The saving flag is cleared after failures as well, so that the user can try again.
    if (self)
        self->setFlags(std::nullopt, false);
    co_return saved;
}

QCoro::Task<void> CreatorHomepageSettingsEditorViewModel::saveBody(ScreenAction &action)
{
    // A snapshot of the draft: edits made during the upload or the request do not change what is
    // sent.
    const CreatorHomepageSettingsEditorState start = state();
    // Relies on save() having checked canSave, which requires a record value.
    const CreatorHomepageSettings record = *start.record.maybeValue();
    std::optional<QString> assetId = start.pendingAssetId;
    // The upload runs for a pending cover that has no asset id yet. Without a pending cover no
    // asset id is sent, and after a failed update the id from the earlier upload is used.
    if (start.pendingCover && !assetId) {
        const std::shared_ptr<ImageUploadRepository> uploads = m_container.read(imageUploadRepositoryProvider);
        // The current time in milliseconds gives uploads made at different moments different
        // names.
        const QString name
            = QStringLiteral("creator-cover-%1.png").arg(QDateTime::currentMSecsSinceEpoch());
        const UploadedImage uploaded = co_await action.wait(uploads->uploadImage(
            *start.pendingCover, name, QStringLiteral("image/png"), QString::fromLatin1(kCoverPurpose)));
        assetId = uploaded.requireAssetId();
        // Kept for a retry: a failed update sends the same asset again without uploading.
        CreatorHomepageSettingsEditorState next = state();
        // Written into the current state rather than the snapshot, so edits made during the upload
        // are kept.
        next.pendingAssetId = assetId;
        setState(std::move(next));
    }
    // The version sent is the one the snapshot was made from, which lets an update against a newer
    // record be refused as a conflict.
    const std::shared_ptr<CreatorHomepageSettingsViewModel> holder
        = m_container.read(creatorHomepageSettingsViewModelProvider.notifier());
    (void)co_await action.wait(holder->save(assetId, start.ratio, start.entryCommunityId, record.version,
        start.workIds(), start.links()));
    // Reached after a successful save. The homepage record, the public detail and the creator's
    // page may still hold the old settings, so they are invalidated before the change is
    // announced.
    m_container.invalidate(creatorHomepageViewModelProvider);
    m_container.invalidate(creatorPublicDetailProvider(record.creatorId));
    m_container.invalidate(creatorDetailViewModelProvider(record.creatorId));
    m_container.read(entityChangeBusProvider)->publish(CreatorProfileChange::homepageChanged());
    showMessage(QStringLiteral("保存成功"));
}

QCoro::Task<void> CreatorHomepageSettingsEditorViewModel::reload()
{
    // Held in a local variable so that the record's holder lives through the await.
    const std::shared_ptr<CreatorHomepageSettingsViewModel> holder
        = m_container.read(creatorHomepageSettingsViewModelProvider.notifier());
    try {
        co_await holder->refresh();
    } catch (...) {
        // The record shows the failure itself.
    }
}

QCoro::Task<void> CreatorHomepageSettingsEditorViewModel::refresh()
{
    // A newer record would replace the draft, pending cover included, so unsaved edits have to be
    // settled first.
    if (state().dirty()) {
        showMessage(QStringLiteral("请先保存或放弃当前修改"));
        co_return;
    }
    QPointer<CreatorHomepageSettingsEditorViewModel> self(this);
    co_await reload();
    // The editor can be destroyed during the reload, so it is checked before a member is read. The
    // creator id is read after the reload because a new record may name another creator.
    if (!self || m_summaryCreatorId <= 0)
        co_return;
    // Invalidated before the future is taken, so that the wait is for a fresh load and not for the
    // detail already held.
    m_container.invalidate(creatorPublicDetailProvider(m_summaryCreatorId));
    try {
        auto loading = m_container.future(creatorPublicDetailProvider(m_summaryCreatorId));
        (void)co_await std::move(loading);
    } catch (...) {
        // The card may go on showing the earlier summary after a failed reload, so the failure is
        // told in a toast.
        if (self)
            self->showMessage(QStringLiteral("主页资料刷新失败，请重试"));
    }
}

void CreatorHomepageSettingsEditorViewModel::showActionError(const QString &message)
{
    // Action failures reported through the base class use the same toast as the editor's own
    // messages.
    showMessage(message);
}

void CreatorHomepageSettingsEditorViewModel::showMessage(const QString &text)
{
    CreatorHomepageSettingsEditorState next = state();
    next.message = text;
    // The serial marks a new message even when its text equals the last one.
    ++next.messageSerial;
    setState(std::move(next));
}
