/*
 * Keeps the state of the creator application form and carries out its uploads and its submission.
 * Each change copies the current state, edits the copy and passes it to setState. The profile and
 * the interest catalogue are followed through container listeners, while the latest application
 * comes from a coroutine whose answer is dropped once a newer read has started or the session has
 * changed. Uploading and submitting both go through runAction and mark themselves in the flags
 * that busy() is asked about beforehand. A filed application is handed to the mine view model and
 * then read back here.
 */
#include "viewmodels/mine/creator_application_view_model.h"

#include "api/interests/interest_catalog_providers.h"
#include "api/mine/mine_account_repository.h"
#include "api/mine/mine_account_repository_providers.h"
#include "api/mine/mine_repository.h"
#include "api/mine/mine_repository_providers.h"
#include "async/fire_and_forget.h"
#include "platform/crypto/crypto.h"
#include "platform/media/image_picker.h"
#include "platform/media/image_picker_provider.h"
#include "platform/session/session_providers.h"
#include "providers/changes/entity_change_bus.h"
#include "providers/changes/entity_change_providers.h"
#include "providers/changes/stale_change.h"
#include "providers/provider_container.h"
#include "utils/text.h"
#include "viewmodels/mine/help_feedback_rules.h"
#include "viewmodels/mine/mine_profile_rules.h"
#include "viewmodels/mine/mine_view_model.h"

#include <QPointer>

#include <chrono>

namespace {

// Both values are only passed on to the picker; pickBody does no scaling of its own and checks
// nothing but the byte size.
constexpr int kPortfolioImageQuality = 88;
constexpr int kPortfolioImageSide = 1600;

} // namespace

CreatorApplicationViewModel::CreatorApplicationViewModel(ProviderContainer &container)
    : ScreenStateHolder(
        CreatorApplicationState {}, [providers = &container] { return providers->read(sessionIdentityProvider); },
        // Uploading and submitting exclude each other while they run; a finished attempt may be retried at once.
        std::chrono::milliseconds(0))
    , m_container(container)
    , m_session(container.read(sessionIdentityProvider))
{
    m_container.listen(this, mineViewModelProvider, [this](const auto &...) { readProfile(); });
    m_container.listen(this, interestCategoriesProvider, [this](const auto &...) { readCatalog(); });
    // The direct reads fill the state from what the providers hold now, without waiting for a
    // first change to be reported.
    readProfile();
    readCatalog();
    reload();
}

CreatorApplicationViewModel::~CreatorApplicationViewModel() = default;

void CreatorApplicationViewModel::readProfile()
{
    const AsyncValue<MineProfile> profile = m_container.read(mineViewModelProvider);
    CreatorApplicationState next = state();
    // Without a profile value both flags are false, so profileKnown is what tells "not known yet"
    // from "may not apply".
    next.profileKnown = profile.hasValue();
    next.canApplyCreator = profile.hasValue() && profile.value().capabilities.canApplyCreator;
    setState(std::move(next));
}

void CreatorApplicationViewModel::readCatalog()
{
    const AsyncValue<QList<InterestCategory>> catalog = m_container.read(interestCategoriesProvider);
    CreatorApplicationState next = state();
    // A refresh in progress counts as loading even if an older value or error is still held, hence
    // the isLoading test in both branches. The categories are written only here, so the former
    // list stays in the state while loading or after a failure.
    if (catalog.hasValue() && !catalog.isLoading()) {
        next.catalogLoad = CreatorApplicationLoad::loaded;
        next.categories = catalog.value();
    } else if (catalog.hasError() && !catalog.isLoading()) {
        next.catalogLoad = CreatorApplicationLoad::failed;
    } else {
        next.catalogLoad = CreatorApplicationLoad::loading;
    }
    setState(std::move(next));
}

void CreatorApplicationViewModel::retryCatalog()
{
    // Nothing is fetched here: the change is announced on the bus, and a new catalogue reaches the
    // state through the constructor's listener. The read afterwards picks up whatever the provider
    // reports right after the announcement.
    StaleChange::publish(*m_container.read(entityChangeBusProvider), kInterestCategoriesKind);
    readCatalog();
}

void CreatorApplicationViewModel::reload()
{
    CreatorApplicationState next = state();
    next.latestLoad = CreatorApplicationLoad::loading;
    // A failed read leaves this false, so the next successful one still fills in the form.
    next.formInitialized = false;
    setState(std::move(next));
    // The number goes up before the read starts. If two reloads take 1 and 2, the answer to read 1
    // finds m_loadGeneration at 2 and is dropped, whichever finishes first.
    fireAndForget(loadLatest(++m_loadGeneration));
}

QCoro::Task<void> CreatorApplicationViewModel::loadLatest(quint64 generation)
{
    QPointer<CreatorApplicationViewModel> self(this);
    // Stays empty when the fetch throws, which is how the code after the await recognises a
    // failure.
    std::optional<MineCreatorApplication> read;
    try {
        const std::shared_ptr<MineAccountRepository> repository = m_container.read(mineAccountRepositoryProvider);
        auto reading = repository->fetchLatestCreatorApplication();
        read = co_await std::move(reading);
    } catch (...) {
        // Shown as the failed read with its reload.
    }
    // The holder may have been destroyed during the await, so self is tested before the members
    // are touched.
    if (!self || generation != m_loadGeneration || m_container.read(sessionIdentityProvider) != m_session)
        co_return;
    CreatorApplicationState next = state();
    if (!read) {
        // Only the load status changes on failure; an application from an earlier read stays in
        // the state.
        next.latestLoad = CreatorApplicationLoad::failed;
        setState(std::move(next));
        co_return;
    }
    next.latestLoad = CreatorApplicationLoad::loaded;
    next.application = *read;
    if (!next.formInitialized) {
        // Once per read: what the user edits afterwards stays. The portfolio is not taken from the application.
        next.formInitialized = true;
        for (const MineInterest &interest : read->mainInterests) {
            if (!next.selectedInterestIds.contains(interest.id))
                next.selectedInterestIds << interest.id;
        }
        next.intro = read->intro.value_or(QString());
    }
    setState(std::move(next));
}

void CreatorApplicationViewModel::showMessage(const QString &text)
{
    CreatorApplicationState next = state();
    next.message = text;
    // Makes the state differ even when the same text is shown twice in a row.
    ++next.messageSerial;
    setState(std::move(next));
}

void CreatorApplicationViewModel::showActionError(const QString &message)
{
    showMessage(message);
}

// Writes both flags in one state change. A caller ending its own work passes the other flag's
// current value, as in setFlags(false, state().submitting) after an upload.
void CreatorApplicationViewModel::setFlags(bool uploading, bool submitting)
{
    CreatorApplicationState next = state();
    next.uploading = uploading;
    next.submitting = submitting;
    setState(std::move(next));
}

// Replaces the whole selection, keeping the order and the first of any duplicates: 4, 7, 4 becomes
// 4, 7. The number of interests is not limited here but checked in submitBody.
void CreatorApplicationViewModel::chooseInterests(const QStringList &ids)
{
    CreatorApplicationState next = state();
    next.selectedInterestIds.clear();
    for (const QString &id : ids) {
        if (!next.selectedInterestIds.contains(id))
            next.selectedInterestIds << id;
    }
    setState(std::move(next));
}

void CreatorApplicationViewModel::setIntro(const QString &text)
{
    // The comparison uses the cut text, so typing past the limit of a full field causes no state
    // change.
    const QString kept = text.left(CreatorApplicationState::kMaxIntro);
    if (kept == state().intro)
        return;
    CreatorApplicationState next = state();
    next.intro = kept;
    setState(std::move(next));
}

QCoro::Task<bool> CreatorApplicationViewModel::pickPortfolio(QWidget *parent)
{
    const CreatorApplicationState &current = state();
    // A refused call answers false without entering runAction and without a message. The small
    // coroutine captures nothing, because its lambda object is gone before the caller awaits the
    // task.
    if (current.busy() || current.portfolioAssetIds.size() >= CreatorApplicationState::kMaxPortfolio)
        return []() -> QCoro::Task<bool> { co_return false; }();
    return runAction([this, parent](ScreenAction &action) { return pickBody(action, parent); },
        QStringLiteral("作品上传失败，请稍后重试"));
}

QCoro::Task<void> CreatorApplicationViewModel::pickBody(ScreenAction &action, QWidget *parent)
{
    QPointer<CreatorApplicationViewModel> self(this);
    // Fixed before the picker opens: with a limit of 6 and 4 images held it is 2, and removing an
    // image during the upload does not raise it.
    const int remaining = CreatorApplicationState::kMaxPortfolio - int(state().portfolioAssetIds.size());
    setFlags(true, false);
    try {
        const std::shared_ptr<ImagePicker> picker = m_container.read(imagePickerProvider);
        ImagePickRequest request;
        request.limit = remaining;
        request.imageQuality = kPortfolioImageQuality;
        request.maxSize = QSize(kPortfolioImageSide, kPortfolioImageSide);
        request.title = QStringLiteral("选择代表作品");
        auto picking = picker->pickImages(parent, request);
        const QList<PickedImageFile> picked = co_await action.wait(std::move(picking));
        const std::shared_ptr<MineAccountRepository> repository = m_container.read(mineAccountRepositoryProvider);
        // Cutting the list again keeps the limit even if the picker returns more files than were
        // asked for.
        for (const PickedImageFile &file : picked.mid(0, remaining)) {
            // The name alone: the folders of a local path stay on this machine.
            const QString name = HelpFeedbackRules::fileNameOf(file.path.isEmpty() ? file.name : file.path);
            // An empty result means the file is over the limit; it is skipped with a message and
            // the rest of the batch goes on.
            const std::optional<QByteArray> within = file.readBytesWithin(CreatorApplicationState::kMaxImageBytes);
            if (!within) {
                showMessage(name + QStringLiteral(" 超过 10 MB，已跳过"));
                continue;
            }
            const QByteArray bytes = *within;
            const QString type = file.mimeType.isEmpty() ? MineProfileRules::imageMimeType(name) : file.mimeType;
            auto uploading = repository->prepareImageAsset(bytes, name, type, QString::fromLatin1(kPortfolioPurpose));
            const QString assetId = co_await action.wait(std::move(uploading));
            // The state is copied afresh after each await, since removePortfolio may have changed
            // it meanwhile. Images added before a later failure stay in the form.
            CreatorApplicationState next = state();
            next.portfolioAssetIds << assetId;
            next.portfolioBytes << bytes;
            setState(std::move(next));
        }
    } catch (...) {
        // The flag must be cleared on failure too, or busy() would block further attempts. The
        // exception is then passed on for runAction to report.
        if (self)
            setFlags(false, state().submitting);
        throw;
    }
    setFlags(false, state().submitting);
}

void CreatorApplicationViewModel::removePortfolio(int index)
{
    const CreatorApplicationState &current = state();
    // Covers an index that no longer exists, such as 2 when two images are left.
    if (index < 0 || index >= current.portfolioAssetIds.size())
        return;
    CreatorApplicationState next = current;
    // The two lists are matched by position, so an entry has to leave both in the same state
    // change.
    next.portfolioAssetIds.removeAt(index);
    next.portfolioBytes.removeAt(index);
    setState(std::move(next));
}

QCoro::Task<bool> CreatorApplicationViewModel::submit()
{
    if (state().busy())
        return []() -> QCoro::Task<bool> { co_return false; }();
    return runAction(
        [this](ScreenAction &action) { return submitBody(action); }, QStringLiteral("提交失败，请稍后重试"));
}

QCoro::Task<void> CreatorApplicationViewModel::submitBody(ScreenAction &action)
{
    // The trimmed text is both measured and sent, so the minimum length applies to what is really
    // filed.
    const QString intro = Text::trim(state().intro);
    const QStringList interests = state().selectedInterestIds;
    // Both checks come before the submitting flag is set and end the action normally, so the user
    // sees the specific message instead of the general failure text.
    if (interests.isEmpty() || interests.size() > CreatorApplicationState::kMaxInterests) {
        showMessage(QStringLiteral("请选择 1～3 个主营行业标签"));
        co_return;
    }
    if (intro.size() < CreatorApplicationState::kMinIntro) {
        showMessage(QStringLiteral("创作简介至少填写 10 个字"));
        co_return;
    }
    QPointer<CreatorApplicationViewModel> self(this);
    setFlags(state().uploading, true);
    try {
        const std::shared_ptr<MineRepository> repository = m_container.read(mineRepositoryProvider);
        auto filing
            = repository->createCreatorApplication(Crypto::uuidV4(), interests, intro, state().portfolioAssetIds);
        const MineCreatorApplication filed = co_await action.wait(std::move(filing));
        // The profile stops offering the application at once; its refresh runs on without the page.
        const auto mine = m_container.read(mineViewModelProvider.notifier());
        mine->applyCreatorApplication(filed);
        fireAndForget(mine->refresh());
        setFlags(state().uploading, false);
        showMessage(QStringLiteral("申请已提交，等待平台审核"));
        // Started without being awaited: the submission is finished even if this read fails, which
        // then shows only as a failed load.
        reload();
    } catch (...) {
        if (self)
            setFlags(state().uploading, false);
        throw;
    }
}
