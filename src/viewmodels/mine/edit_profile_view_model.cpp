/*
 * Keeps the edit page's state: the profile as the shared mine view model holds it, a draft that
 * the setters edit, and busy flags that decide which actions may start. Profile changes arrive
 * through a container listener, which refreshes the profile but fills the draft just once. State
 * changes go through update(), which edits a copy and publishes it whole. The loading, avatar and
 * save coroutines raise a flag before they wait and check a QPointer to themselves afterwards,
 * since the page can close meanwhile. save() checks the draft, then sends it with the version of
 * the profile currently held.
 */
#include "viewmodels/mine/edit_profile_view_model.h"

#include "api/media/image_upload_providers.h"
#include "api/media/image_upload_repository.h"
#include "api/media/uploaded_image.h"
#include "api/mine/mine_account_repository.h"
#include "api/mine/mine_account_repository_providers.h"
#include "api/profile/cobo_id_repository_providers.h"
#include "api/profile/cobo_id_settings.h"
#include "async/fire_and_forget.h"
#include "platform/media/image_picker.h"
#include "platform/media/image_picker_provider.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "utils/text.h"
#include "viewmodels/creator/creator_settings_providers.h"
#include "viewmodels/mine/mine_profile_rules.h"
#include "viewmodels/mine/mine_view_model.h"

#include <QWidget>

namespace {

// The avatar fields stay unset, so save() sends an avatar only after an upload on this page. A
// missing bio becomes empty text and a missing gender "unknown", as those draft fields have no
// "none" of their own.
EditProfileDraft editProfileDraftOf(const MineProfile &profile)
{
    EditProfileDraft draft;
    draft.filled = true;
    draft.nickname = profile.nickname;
    draft.bio = profile.bio.value_or(QString());
    draft.gender = profile.gender.value_or(QStringLiteral("unknown"));
    draft.birthday = MineProfileRules::parseBirthday(profile.birthday);
    draft.occupationCode = profile.occupationCode;
    draft.occupationName = profile.occupationName;
    draft.region = profile.region;
    return draft;
}

QString certificationNameOf(const AsyncValue<CreatorSettings> &settings)
{
    if (settings.isLoading())
        return QStringLiteral("加载中…");
    // No value and a blank name end in the same text, so a failed read of the settings shows up in
    // the row as not available, not as an error.
    const QString name = settings.hasValue() ? Text::trim(settings.maybeValue()->certificationName) : QString();
    return name.isEmpty() ? QStringLiteral("暂未获取") : name;
}

} // namespace

EditProfileViewModel::EditProfileViewModel(ProviderContainer &container)
    : ScreenStateHolder({}, [providers = &container] { return providers->read(sessionIdentityProvider); })
    , m_container(container)
{
    // The listener ignores the value it is handed and reads the provider again, so the first fill
    // below and later changes take the same path.
    m_container.listen(this, mineViewModelProvider, [this](const auto &...) { readProfile(); });
    readProfile();
}

EditProfileViewModel::~EditProfileViewModel() = default;

// Fields changed in one callback are published by one setState, so observers don't see a half-made
// change such as a new region code beside an old flag. The callback must work on its argument:
// anything it publishes itself would be overwritten by the copy taken before it ran.
void EditProfileViewModel::update(const std::function<void(EditProfileState &)> &change)
{
    EditProfileState next = state();
    change(next);
    setState(std::move(next));
}

void EditProfileViewModel::readProfile()
{
    update([this](EditProfileState &next) {
        next.profile = m_container.read(mineViewModelProvider);
        // Filled once: later values of the profile leave the working copy alone.
        if (!next.draft.filled && next.profile.hasValue())
            next.draft = editProfileDraftOf(*next.profile.maybeValue());
    });
    const std::optional<MineProfile> &profile = state().profile.maybeValue();
    // Runs on every profile change, so the creator listener is added late if the status turns
    // "active" while the page is open.
    if (m_readsCreatorSettings || !profile || profile->creatorStatus != QStringLiteral("active"))
        return;
    // Raised before listening and not lowered again: this keeps it to one listener, which stays
    // even if the status later stops being "active".
    m_readsCreatorSettings = true;
    m_container.listen(this, creatorSettingsViewModelProvider, [this](const auto &...) { readCreatorSettings(); });
    readCreatorSettings();
}

void EditProfileViewModel::readCreatorSettings()
{
    const QString label = certificationNameOf(m_container.read(creatorSettingsViewModelProvider));
    update([&label](EditProfileState &next) { next.certificationName = label; });
}

void EditProfileViewModel::showActionError(const QString &message)
{
    toast(message);
}

// The serial makes two equal messages in a row two different states; without it the second would
// compare equal to the first and could not be told apart.
void EditProfileViewModel::toast(const QString &message, bool success)
{
    update([&](EditProfileState &next) {
        next.toast = message;
        next.toastSuccess = success;
        ++next.toastSerial;
    });
}

void EditProfileViewModel::retryProfile()
{
    // Nothing waits for the refresh here; its outcome comes back through the listener set up in
    // the constructor.
    fireAndForget(m_container.read(mineViewModelProvider.notifier())->refresh());
}

void EditProfileViewModel::setNickname(const QString &nickname)
{
    update([&](EditProfileState &next) { next.draft.nickname = nickname; });
}

void EditProfileViewModel::setBio(const QString &bio)
{
    update([&](EditProfileState &next) { next.draft.bio = bio; });
}

void EditProfileViewModel::setGender(const QString &gender)
{
    update([&](EditProfileState &next) { next.draft.gender = gender; });
}

void EditProfileViewModel::setBirthday(const QDate &birthday)
{
    update([&](EditProfileState &next) { next.draft.birthday = birthday; });
}

void EditProfileViewModel::setRegion(const MineRegion &region)
{
    update([&](EditProfileState &next) { next.draft.region = region; });
}

// Code and name change in one update, so the label on show belongs to the code that save() will
// send.
void EditProfileViewModel::setOccupation(const QString &code, const std::optional<QString> &name)
{
    update([&](EditProfileState &next) {
        next.draft.occupationCode = code;
        next.draft.occupationName = name;
    });
}

// chooseAvatar() keeps choosing raised during the upload too, so the two flags overlap; save()
// tests the same three before it starts.
bool EditProfileViewModel::avatarEnabled() const
{
    return !state().uploading && !state().choosing && !state().saving;
}

QCoro::Task<std::optional<ChinaRegionCatalog>> EditProfileViewModel::regionCatalog()
{
    // A call during a load or a save gets none without a toast, so a second tap neither starts
    // another request nor reports an error.
    if (state().loadingRegions || state().saving)
        co_return std::nullopt;
    std::optional<ChinaRegionCatalog> catalog = state().catalog;
    if (!catalog) {
        update([](EditProfileState &next) { next.loadingRegions = true; });
        const QPointer<EditProfileViewModel> self(this);
        const auto repository = m_container.read(mineAccountRepositoryProvider);
        // The failure is kept until after the try block, so success and failure share one check of
        // self and one reset of loadingRegions.
        std::exception_ptr failure;
        try {
            auto request = repository->fetchChinaRegions();
            catalog = co_await std::move(request);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self)
            co_return std::nullopt;
        // After a failure catalog is still none, so nothing is held and the next call fetches
        // again.
        self->update([&](EditProfileState &next) {
            next.loadingRegions = false;
            if (catalog)
                next.catalog = catalog;
        });
        if (failure) {
            self->toast(ScreenActionRunner::messageOf(failure, QString::fromUtf16(kRegionsFailed)));
            co_return std::nullopt;
        }
    }
    if (catalog->provinces.isEmpty()) {
        toast(QString::fromUtf16(kNoRegions));
        co_return std::nullopt;
    }
    co_return catalog;
}

QCoro::Task<std::optional<QList<MineOccupationOption>>> EditProfileViewModel::occupationOptions()
{
    // Unlike regionCatalog(), nothing is held between calls: the answer goes straight to the
    // caller, and the state carries just the loading flag.
    if (state().loadingOccupations || state().saving)
        co_return std::nullopt;
    update([](EditProfileState &next) { next.loadingOccupations = true; });
    const QPointer<EditProfileViewModel> self(this);
    const auto repository = m_container.read(mineAccountRepositoryProvider);
    std::optional<QList<MineOccupationOption>> options;
    std::exception_ptr failure;
    try {
        auto request = repository->fetchOccupationOptions();
        options = co_await std::move(request);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return std::nullopt;
    self->update([](EditProfileState &next) { next.loadingOccupations = false; });
    if (failure) {
        self->toast(ScreenActionRunner::messageOf(failure, QString::fromUtf16(kOccupationsFailed)));
        co_return std::nullopt;
    }
    // The options are surely set here, because a throw has already returned above.
    if (options->isEmpty()) {
        self->toast(QString::fromUtf16(kNoOccupations));
        co_return std::nullopt;
    }
    co_return options;
}

QCoro::Task<void> EditProfileViewModel::chooseAvatar(QWidget *parent)
{
    if (state().choosing || state().saving)
        co_return;
    // Stays raised until the last update of this method, through picking and uploading, and so
    // keeps out both a second choice and save().
    update([](EditProfileState &next) { next.choosing = true; });
    const QPointer<EditProfileViewModel> self(this);
    const QPointer<QWidget> anchor(parent);
    // Picker and uploader are both read before the first wait; after a wait m_container may be
    // touched only once self has been checked.
    const auto picker = m_container.read(imagePickerProvider);
    const auto uploads = m_container.read(imageUploadRepositoryProvider);
    std::optional<PickedImageFile> file;
    bool pickFailed = false;
    try {
        ImagePickRequest request;
        request.limit = 1;
        request.maxSize = QSize(1024, 1024);
        request.imageQuality = 88;
        auto picking = picker->pickImages(anchor, request);
        const QList<PickedImageFile> files = co_await std::move(picking);
        // An empty list leaves file unset: no upload and no toast, just the flags lowered at the
        // end.
        if (!files.isEmpty())
            file = files.first();
    } catch (...) {
        pickFailed = true;
    }
    if (!self)
        co_return;
    // Falls through instead of returning, so that choosing is lowered below.
    if (pickFailed)
        self->toast(QString::fromUtf16(kPickFailed));
    if (file) {
        self->update([](EditProfileState &next) { next.uploading = true; });
        std::exception_ptr failure;
        QByteArray bytes;
        QString url;
        QString assetId;
        try {
            bytes = file->readBytes();
            // The path stands in for a missing name, and the type is worked out from that name
            // when the picker gave none.
            const QString name = MineProfileRules::baseFileName(file->name.isEmpty() ? file->path : file->name);
            const QString mime = file->mimeType.isEmpty() ? MineProfileRules::imageMimeType(name) : file->mimeType;
            auto uploading = uploads->uploadImage(bytes, MineProfileRules::avatarFileName(name, mime), mime, QStringLiteral("avatar"));
            const UploadedImage uploaded = co_await std::move(uploading);
            // Both values are taken inside the try block, before the draft is touched: if either
            // throws, the avatar chosen earlier stays.
            url = uploaded.requireUrl();
            assetId = uploaded.requireAssetId();
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self)
            co_return;
        if (failure) {
            self->toast(ScreenActionRunner::messageOf(failure, QString::fromUtf16(kUploadFailed)));
        } else {
            self->update([&](EditProfileState &next) {
                next.draft.newAvatarPreview = bytes;
                next.draft.newAvatarUrl = url;
                next.draft.newAvatarAssetId = assetId;
            });
        }
    }
    self->update([](EditProfileState &next) {
        next.uploading = false;
        next.choosing = false;
    });
}

QCoro::Task<void> EditProfileViewModel::save()
{
    // A copy, so the checks and the request below see one and the same draft.
    const EditProfileState current = state();
    if (current.saving || current.choosing || current.uploading || !current.profile.hasValue())
        co_return;
    // Trimmed before the test, so a nickname of three spaces counts as missing. The draft itself
    // keeps the text as typed.
    const QString nickname = Text::trim(current.draft.nickname);
    if (nickname.isEmpty()) {
        toast(QString::fromUtf16(kNicknameMissing));
        co_return;
    }
    // Strictly later: a birthday of today passes.
    if (current.draft.birthday && *current.draft.birthday > QDate::currentDate()) {
        toast(QString::fromUtf16(kBirthdayInFuture));
        co_return;
    }
    MineProfileUpdate request;
    request.nickname = nickname;
    request.bio = Text::trim(current.draft.bio);
    request.gender = current.draft.gender;
    request.avatarAssetId = current.draft.newAvatarAssetId;
    request.avatarUrl = current.draft.newAvatarUrl;
    // An unset birthday or region leaves the request's fields at their defaults.
    if (current.draft.birthday)
        request.birthday = MineProfileRules::dateValue(*current.draft.birthday);
    request.occupationCode = current.draft.occupationCode;
    if (current.draft.region) {
        request.regionProvinceCode = current.draft.region->provinceCode;
        request.regionCityCode = current.draft.region->cityCode;
        request.regionDistrictCode = current.draft.region->districtCode;
    }
    // Taken from the profile held now, not from the time the draft was filled, so a version
    // brought in by applyCoboId() is the one sent.
    request.expectedProfileVersion = current.profile.maybeValue()->profileVersion;
    const QPointer<EditProfileViewModel> self(this);
    auto running = runAction(
        [this, request](ScreenAction &action) -> QCoro::Task<void> {
            update([](EditProfileState &next) { next.saving = true; });
            const auto holder = m_container.read(mineViewModelProvider.notifier());
            // If this throws, neither the success toast nor saved is reached, so the page stays
            // open with its draft.
            co_await action.wait(holder->updateProfileDetails(request));
            toast(QString::fromUtf16(kSaved), true);
            update([](EditProfileState &next) { next.saved = true; });
        },
        QString::fromUtf16(kSaveFailed));
    (void)co_await std::move(running);
    // Lowered outside the action, so that it is reached after a refused update as well; otherwise
    // the page would stay locked.
    if (self)
        self->update([](EditProfileState &next) { next.saving = false; });
}

SessionIdentity EditProfileViewModel::coboIdSessionKey() const
{
    return m_container.read(mineSessionKeyProvider);
}

bool EditProfileViewModel::isCoboIdSessionCurrent(const SessionIdentity &key) const
{
    return m_container.read(mineSessionKeyProvider) == key;
}

// The view model keeps no pointer to the sheet's holder: the caller shares in its ownership and
// decides how long it lives.
std::shared_ptr<CoboIdSheetViewModel> EditProfileViewModel::makeCoboIdSheet(
    std::function<bool()> isActive, CoboIdSheetViewModel::Confirm confirm) const
{
    return std::make_shared<CoboIdSheetViewModel>(CoboIdSheetViewModel::Dependencies {
        m_container.read(coboIdRepositoryProvider), std::move(isActive), std::move(confirm) });
}

void EditProfileViewModel::applyCoboId(const CoboIdSettings &changed, const SessionIdentity &key)
{
    // The key was taken when the sheet opened. After a change of account the result belongs to
    // someone else's profile, so it is dropped without a toast.
    if (!isCoboIdSessionCurrent(key))
        return;
    // The change goes to the shared view model, not to this state, and returns through
    // readProfile(), where draft.filled protects the edits.
    m_container.read(mineViewModelProvider.notifier())->applyCoboId(changed.coboId, changed.profileVersion, key);
    toast(QString::fromUtf16(kCoboIdChanged), true);
}
