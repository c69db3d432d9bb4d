#pragma once

#include "async/single_flight.h"
#include "providers/state_holder.h"
#include "stores/onboarding/onboarding_draft.h"
#include "utils/json.h"

#include <QByteArray>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class ImageUploadRepository;
class OnboardingAvatarStore;
class OnboardingRepository;
class QNUserManager;
class SessionStore;

// What the holder works with; the repositories and the session store are looked up at each use, because the
// holder lives for the whole process while the network client may be rebuilt.
struct OnboardingViewModelDependencies final {
    QNUserManager *userManager = nullptr;
    std::shared_ptr<OnboardingAvatarStore> avatarStore;
    std::function<std::shared_ptr<ImageUploadRepository>()> imageUploads;
    std::function<std::shared_ptr<OnboardingRepository>()> repository;
    std::function<std::shared_ptr<SessionStore>()> sessionStore;
    // Makes the interest options read again once the account has its interests.
    std::function<void()> refreshInterestOptions;
    // An index below the bound, for drawing a built-in avatar.
    std::function<int(int bound)> randomIndex;
};

// The state behind the two onboarding screens: the draft of one account, its stored avatar and the completion.
// Every step notes the generation it started in and, after each wait, fails with "登录账号已变化，请重新进入完善资料页"
// once the holder was disposed (the session ended) or another account is current, so nothing of one account
// reaches the next. Failures reach the screens as exceptions whose message they show.
class OnboardingViewModel final : public StateHolder<OnboardingDraft> {
    Q_OBJECT

public:
    explicit OnboardingViewModel(OnboardingViewModelDependencies dependencies);
    ~OnboardingViewModel() override;

    // The session ended: every running step fails its next owner check.
    void dispose();

    // Loads the signed-in account's draft (stored avatar, its own avatar, or a random built-in one). Shared while
    // one runs.
    [[nodiscard]] QCoro::Task<void> initialize();
    [[nodiscard]] QCoro::Task<void> saveDraft();
    void updateProfile(const QString &nickname);
    // Removes the id if selected, else appends it.
    void toggleInterest(const QString &id);
    // Makes the picked image the avatar and uploads it.
    [[nodiscard]] QCoro::Task<void> uploadAvatar(QByteArray bytes, QString fileName, QString mimeType);
    // Uploads the kept image unless the draft already has an asset id and an address. Shared while one runs.
    [[nodiscard]] QCoro::Task<void> ensureAvatarUploaded();
    // Submits the onboarding and moves the session on to "entry_home". A second call while one runs does nothing.
    [[nodiscard]] QCoro::Task<void> complete();

    [[nodiscard]] std::optional<QString> ownerUserId() const { return m_ownerUserId; }
    [[nodiscard]] bool isCompleting() const { return m_completing; }

private:
    using Self = QPointer<OnboardingViewModel>;

    // Throws unless the holder lives, is not disposed, its generation is still `generation` (when given) and the
    // current user is the owner.
    static void checkOwner(const Self &self, std::optional<quint64> generation = std::nullopt);
    [[nodiscard]] std::optional<QString> currentUserId() const;
    [[nodiscard]] Json storedObject() const;
    void adoptCurrentUser(const QString &userId);

    [[nodiscard]] QCoro::Task<void> runInitialize();
    [[nodiscard]] QCoro::Task<void> runUpload();
    [[nodiscard]] QCoro::Task<void> runComplete(quint64 generation);
    // The server no longer takes the uploaded asset: forget it (keeping the image) and ask for a retry.
    [[nodiscard]] QCoro::Task<void> dropRejectedAsset(quint64 generation);

    OnboardingViewModelDependencies m_dependencies;
    std::optional<QString> m_ownerUserId;
    bool m_disposed = false;
    quint64 m_generation = 1;
    bool m_completing = false;
    SingleFlight<void> m_initialization;
    SingleFlight<void> m_upload;
};
