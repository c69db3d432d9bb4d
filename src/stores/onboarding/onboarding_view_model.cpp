/*
 * Carries an account's onboarding from a restored or drawn avatar, through upload, to the final
 * submission. The draft is the holder's state; it is replaced whole and saved to the avatar store
 * at the avatar steps. Completing ensures the upload, which in turn ensures initialisation, then
 * submits, removes the stored draft, updates the user and advances the session. Since the account
 * or the holder can change during any wait, the flows take a guarded self pointer and the
 * generation at their start and call checkOwner after waiting, before touching the state again.
 */
#include "stores/onboarding/onboarding_view_model.h"

#include "api/client/api_exception.h"
#include "api/media/image_upload_repository.h"
#include "api/mine/network_mine_repository.h"
#include "api/onboarding/onboarding_repository.h"
#include "managers/qn_user_manager.h"
#include "platform/session/session_store.h"
#include "stores/onboarding/onboarding_avatar_presets.h"
#include "stores/onboarding/onboarding_avatar_store.h"
#include "utils/client_error.h"
#include "utils/json_read.h"
#include "utils/text.h"

namespace {

constexpr QStringView kAccountChanged = u"登录账号已变化，请重新进入完善资料页";
constexpr QStringView kSignInFirst = u"请先登录";

bool hasDraftText(const std::optional<QString> &value)
{
    return value && !value->isEmpty();
}

// The replies by which the server says the uploaded avatar asset is gone or not yet confirmed.
bool isRejectedAsset(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const ApiException &failure) {
        // Code and message must both match; the same code with another text is passed on as an
        // ordinary failure.
        return (failure.code() == 40401 && failure.message() == QStringLiteral("头像资产不存在或不属于当前用户"))
            || (failure.code() == 40901 && failure.message() == QStringLiteral("媒体资产尚未完成上传确认"));
    } catch (...) {
        return false;
    }
}

} // namespace

OnboardingViewModel::OnboardingViewModel(OnboardingViewModelDependencies dependencies)
    : m_dependencies(std::move(dependencies))
{
}

OnboardingViewModel::~OnboardingViewModel() = default;

// Raising the generation outdates the number each running flow took at its start, so its next
// checkOwner with that number throws.
void OnboardingViewModel::dispose()
{
    m_disposed = true;
    ++m_generation;
}

std::optional<QString> OnboardingViewModel::currentUserId() const
{
    const auto user = m_dependencies.userManager ? m_dependencies.userManager->currentUser() : std::nullopt;
    return user ? std::optional<QString>(user->id) : std::nullopt;
}

// Members are reached through self, and self is tested first, because the holder may be gone after
// a wait. Without a generation that one comparison is skipped. When this returns, a user is signed
// in and equals the owner, so callers may dereference m_ownerUserId.
void OnboardingViewModel::checkOwner(const Self &self, std::optional<quint64> generation)
{
    if (!self || self->m_disposed || (generation && *generation != self->m_generation))
        throw ClientError::onboardingState(kAccountChanged.toString());
    const std::optional<QString> current = self->currentUserId();
    if (!current || current != self->m_ownerUserId)
        throw ClientError::onboardingState(kAccountChanged.toString());
}

// Another account's draft is wiped whole, interests included. With no owner yet, or the same one,
// what was already entered stays.
void OnboardingViewModel::adoptCurrentUser(const QString &userId)
{
    if (m_ownerUserId && *m_ownerUserId != userId)
        setState(OnboardingDraft {});
    m_ownerUserId = userId;
}

// Builds the JSON form that runInitialize reads back. Absent fields become null, and the interests
// are left out, so a restored draft starts without them.
Json OnboardingViewModel::storedObject() const
{
    const OnboardingDraft &draft = state();
    Json object = Json::object();
    object["default_avatar_id"] = JsonRead::textOrNull(draft.presetAvatarId);
    // A built-in avatar is stored by its id alone and read back from the shipped image.
    object["bytes"] = !draft.presetAvatarId && draft.avatarBytes
        ? Json(draft.avatarBytes->toBase64().toStdString())
        : Json();
    object["nickname"] = JsonRead::textOrNull(draft.nickname);
    object["file_name"] = JsonRead::textOrNull(draft.avatarFileName);
    object["mime_type"] = JsonRead::textOrNull(draft.avatarMimeType);
    object["asset_id"] = JsonRead::textOrNull(draft.avatarAssetId);
    object["url"] = JsonRead::textOrNull(draft.avatarUrl);
    return object;
}

QCoro::Task<void> OnboardingViewModel::initialize()
{
    return m_initialization.run([this] { return runInitialize(); });
}

QCoro::Task<void> OnboardingViewModel::runInitialize()
{
    const Self self(this);
    const quint64 generation = m_generation;
    const std::optional<QString> userId = currentUserId();
    if (!userId)
        throw ClientError::onboardingState(kSignInFirst.toString());
    // An account whose draft already has an image or an asset id is done. Loading again would
    // replace the draft in memory and lose the selected interests.
    if (m_ownerUserId == userId && (state().avatarBytes || state().avatarAssetId))
        co_return;
    // The owner must be set before the first wait, since checkOwner compares the signed-in user
    // with it.
    adoptCurrentUser(*userId);
    const auto user = m_dependencies.userManager->currentUser();

    auto loading = m_dependencies.avatarStore->load(*userId);
    const std::optional<Json> stored = co_await std::move(loading);
    checkOwner(self, generation);

    OnboardingDraft draft;
    if (!stored) {
        // Both texts are needed to reuse the profile's avatar. This draft has no image bytes, and
        // runUpload skips the upload because id and URL are present.
        if (user && hasDraftText(user->avatarAssetId) && hasDraftText(user->avatarUrl)) {
            draft.avatarAssetId = user->avatarAssetId;
            draft.avatarUrl = user->avatarUrl;
        } else {
            const QStringList &presets = OnboardingAvatarPresets::ids();
            // randomIndex must return a value from 0 to size minus 1, as at() does not accept an
            // index outside the list.
            const QString preset = presets.at(self->m_dependencies.randomIndex(int(presets.size())));
            QByteArray bytes = OnboardingAvatarPresets::read(preset);
            checkOwner(self, generation);
            draft.nickname = self->state().nickname;
            draft.avatarBytes = std::move(bytes);
            draft.presetAvatarId = preset;
            draft.avatarFileName = OnboardingAvatarPresets::fileName(preset);
            draft.avatarMimeType = OnboardingAvatarPresets::mimeType();
        }
    } else {
        // Stored values are text or null; another type (JsonTypeError) means the draft was not written by us.
        const std::optional<QString> preset = JsonRead::typedOptionalString(*stored, "default_avatar_id");
        // Throws before the state is set, so the draft in memory is not replaced by a
        // half-restored one.
        if (preset && !OnboardingAvatarPresets::contains(*preset))
            throw ClientError::onboardingState(QStringLiteral("默认头像资源不存在，请重新选择头像"));
        const std::optional<QString> encoded = JsonRead::typedOptionalString(*stored, "bytes");
        // A preset id wins over stored bytes. With neither, the draft has no image and depends on
        // its asset id and URL.
        if (preset)
            draft.avatarBytes = OnboardingAvatarPresets::read(*preset);
        else if (encoded)
            draft.avatarBytes = QByteArray::fromBase64(encoded->toLatin1());
        checkOwner(self, generation);
        draft.nickname = JsonRead::typedOptionalString(*stored, "nickname");
        draft.avatarAssetId = JsonRead::typedOptionalString(*stored, "asset_id");
        draft.avatarUrl = JsonRead::typedOptionalString(*stored, "url");
        draft.presetAvatarId = preset;
        draft.avatarFileName = JsonRead::typedOptionalString(*stored, "file_name");
        draft.avatarMimeType = JsonRead::typedOptionalString(*stored, "mime_type");
    }
    self->setState(std::move(draft));
    // A drawn built-in avatar is kept, so the account sees the same one on its next visit.
    auto saving = self->saveDraft();
    co_await std::move(saving);
}

QCoro::Task<void> OnboardingViewModel::saveDraft()
{
    const Self self(this);
    // Checked before the dereference below, which needs an owner. The object to store is built
    // before the wait, so changes made while the save is pending are not part of it.
    checkOwner(self);
    const quint64 generation = m_generation;
    auto saving = m_dependencies.avatarStore->save(*m_ownerUserId, storedObject());
    co_await std::move(saving);
    checkOwner(self, generation);
}

void OnboardingViewModel::updateProfile(const QString &nickname)
{
    OnboardingDraft draft = state();
    draft.nickname = nickname;
    setState(std::move(draft));
}

void OnboardingViewModel::toggleInterest(const QString &id)
{
    OnboardingDraft draft = state();
    // removeOne reports whether it found the id, which keeps the list free of duplicates. From [a,
    // b], toggling a gives [b], and toggling it again gives [b, a].
    if (!draft.interestIds.removeOne(id))
        draft.interestIds.append(id);
    setState(std::move(draft));
}

QCoro::Task<void> OnboardingViewModel::uploadAvatar(QByteArray bytes, QString fileName, QString mimeType)
{
    const Self self(this);
    const quint64 generation = m_generation;
    const std::optional<QString> userId = currentUserId();
    if (!userId)
        throw ClientError::onboardingState(kSignInFirst.toString());
    adoptCurrentUser(*userId);
    checkOwner(self);
    // A running upload writes its asset id into whatever draft is current when it ends. Swapping
    // the image now would pair the new picture with the old asset.
    if (m_upload.isRunning())
        throw ClientError::onboardingState(QStringLiteral("头像上传中，请稍后"));
    // The new draft carries over nickname and interests but no asset id, URL or preset. Otherwise
    // runUpload would take the old asset as finished and never send these bytes.
    OnboardingDraft draft;
    draft.nickname = state().nickname;
    draft.interestIds = state().interestIds;
    draft.avatarBytes = std::move(bytes);
    draft.avatarFileName = std::move(fileName);
    draft.avatarMimeType = std::move(mimeType);
    setState(std::move(draft));
    // Saved before the upload, so the chosen image is still stored if the upload fails.
    auto saving = saveDraft();
    co_await std::move(saving);
    checkOwner(self, generation);
    auto uploading = self->ensureAvatarUploaded();
    co_await std::move(uploading);
}

QCoro::Task<void> OnboardingViewModel::ensureAvatarUploaded()
{
    const Self self(this);
    const quint64 generation = m_generation;
    // Makes sure there is a draft to upload from. After uploadAvatar this returns early, because
    // the owner matches and the bytes are set.
    auto initializing = initialize();
    co_await std::move(initializing);
    checkOwner(self, generation);
    // The check above has shown self to be alive, so the raw pointer can be used to start the
    // upload.
    auto uploading = self->m_upload.run([raw = self.data()] { return raw->runUpload(); });
    co_await std::move(uploading);
}

QCoro::Task<void> OnboardingViewModel::runUpload()
{
    const Self self(this);
    const quint64 generation = m_generation;
    auto saving = saveDraft();
    co_await std::move(saving);
    checkOwner(self, generation);
    const OnboardingDraft draft = self->state();
    // Makes a repeated call cheap: once id and URL are both in the draft, nothing is sent. If
    // either is missing, the image is uploaded again.
    if (hasDraftText(draft.avatarAssetId) && hasDraftText(draft.avatarUrl))
        co_return;
    // Reached, for example, when the avatar came from the user's profile and its asset was then
    // rejected: id and URL are cleared and there were never any bytes to send again.
    if (!draft.avatarBytes)
        throw ClientError::onboardingState(QStringLiteral("原头像文件不在本机，请返回完善资料页重新选择头像"));
    const auto uploads = self->m_dependencies.imageUploads();
    auto uploading = uploads->uploadImage(*draft.avatarBytes, draft.avatarFileName.value_or(QString()),
        draft.avatarMimeType.value_or(QString()), QStringLiteral("avatar"));
    const UploadedImage image = co_await std::move(uploading);
    const QString url = image.requireUrl();
    const QString assetId = image.requireAssetId();
    checkOwner(self, generation);
    // The state is read afresh instead of reusing the copy from before the upload, so a nickname
    // or interest changed meanwhile is kept.
    OnboardingDraft uploaded = self->state();
    uploaded.avatarAssetId = assetId;
    uploaded.avatarUrl = url;
    self->setState(std::move(uploaded));
    // Stores the id and URL too, so a later start can submit without uploading again.
    auto storing = self->saveDraft();
    co_await std::move(storing);
}

QCoro::Task<void> OnboardingViewModel::complete()
{
    // A second call during a running completion returns at once, without an error and without
    // waiting for the first.
    if (m_completing)
        co_return;
    m_completing = true;
    const Self self(this);
    const quint64 generation = m_generation;
    std::exception_ptr failure;
    try {
        auto completing = runComplete(generation);
        co_await std::move(completing);
    } catch (...) {
        failure = std::current_exception();
    }
    // No co_await inside a handler: the translation of a rejected asset runs out here.
    if (failure && isRejectedAsset(failure)) {
        // dropRejectedAsset does not return normally, so the server's error is replaced here by
        // its request to retry, or by the error that stopped it.
        try {
            auto dropping = dropRejectedAsset(generation);
            co_await std::move(dropping);
        } catch (...) {
            failure = std::current_exception();
        }
    }
    // self may be gone after the waits. In a disposed holder the flag stays set, so further calls
    // to complete() do nothing.
    if (self && self->m_generation == generation)
        self->m_completing = false;
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<void> OnboardingViewModel::runComplete(quint64 generation)
{
    const Self self(this);
    const OnboardingDraft start = state();
    // Trimmed before the test, so a nickname of spaces counts as missing. This trimmed text is
    // also the one submitted.
    const QString nickname = Text::trim(start.nickname.value_or(QString()));
    if (nickname.isEmpty() || start.interestIds.size() < 3)
        throw ClientError::onboardingState(QStringLiteral("请完成昵称和至少 3 个兴趣标签"));

    auto uploading = ensureAvatarUploaded();
    co_await std::move(uploading);
    checkOwner(self, generation);

    // The interests checked above are the ones sent: a first initialisation inside the upload step starts the
    // draft afresh and would otherwise send an empty list past the check.
    const OnboardingDraft draft = self->state();
    const auto repository = self->m_dependencies.repository();
    auto submitting = repository->complete(nickname, start.interestIds, draft.avatarAssetId.value_or(QString()),
        draft.avatarUrl.value_or(QString()));
    const MineProfile profile = co_await std::move(submitting);
    checkOwner(self, generation);

    const QString owner = *self->m_ownerUserId;
    try {
        // Comes after the server has accepted the submission; a failed submission therefore leaves
        // the draft stored for another try.
        auto removing = self->m_dependencies.avatarStore->remove(owner);
        co_await std::move(removing);
    } catch (...) {
        // A draft left behind is only read by another onboarding of this account.
    }
    // Needed even when the removal failed, because the account may have changed during that wait.
    checkOwner(self, generation);
    auto updating = self->m_dependencies.userManager->updateUser(qnUserFromMineProfile(profile));
    co_await std::move(updating);
    checkOwner(self, generation);
    if (self->m_dependencies.refreshInterestOptions)
        self->m_dependencies.refreshInterestOptions();

    // Read after all the waits, so the tokens passed on are the session's present ones and not
    // copies from the start of the flow.
    const auto store = self->m_dependencies.sessionStore();
    const SessionState session = store->state();
    if (!session.accessToken || !session.refreshToken)
        throw ClientError::onboardingState(kSignInFirst.toString());
    // The last step: both tokens go back as read, with "entry_home" as the new value between them.
    // An exception in any earlier step leaves the session as it was.
    store->setSession(*session.accessToken, QStringLiteral("entry_home"), *session.refreshToken);
}

// Clears only the asset id and URL and keeps the image, so the next attempt passes the early
// return in runUpload and uploads again. The cleared draft is saved first, so a restart does not
// bring the rejected asset back. It ends by throwing: the retry message, or the error of a failed
// check or save.
QCoro::Task<void> OnboardingViewModel::dropRejectedAsset(quint64 generation)
{
    const Self self(this);
    checkOwner(self, generation);
    OnboardingDraft draft = state();
    draft.avatarAssetId.reset();
    draft.avatarUrl.reset();
    setState(std::move(draft));
    auto saving = saveDraft();
    co_await std::move(saving);
    throw ClientError::onboardingState(QStringLiteral("头像资产已不可用，请重试以重新上传原头像"));
}
