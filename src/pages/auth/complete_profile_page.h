#pragma once

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class AuthPrimaryButton;
class AvatarPickerTile;
class ImageLoader;
class OnboardingLogoutButton;
class OnboardingLogoutViewModel;
class ProviderContainer;
class QAbstractButton;
class QLabel;
class QLineEdit;
class QPushButton;
class RouteNavigator;

// A picture the user picked for the avatar.
struct PickedImage final {
    QByteArray bytes;
    QString fileName;
    QString mimeType; // empty when the picker reported none
};

// The first onboarding screen ("/onboarding/profile"): an avatar and a nickname, then "下一步" pushes the
// interest selection. The draft lives in the onboarding view model; the page keeps only its text and a
// busy flag.
class CompleteProfilePage final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kNicknameLimit = 12; // user-perceived characters

    using ImagePicker = std::function<QCoro::Task<std::optional<PickedImage>>(QWidget *parent)>;
    using NavigatorLookup = std::function<RouteNavigator *(QWidget *page)>;

    // The sign-out button draws the logout holder.
    CompleteProfilePage(
        ProviderContainer &container, std::shared_ptr<OnboardingLogoutViewModel> logout, QWidget *parent = nullptr);
    ~CompleteProfilePage() override;

    // "image/png" for ".png", "image/webp" for ".webp" (any case), else "image/jpeg".
    [[nodiscard]] static QString mimeType(const QString &fileName);

    // The platform picker of imagePickerProvider by default (scaled to at most 1024 x 1024); tests pass their own.
    void setImagePicker(ImagePicker picker) { m_picker = std::move(picker); }
    void setNavigatorLookup(NavigatorLookup lookup) { m_navigatorOf = std::move(lookup); }
    // The avatar address loads through the shared image loader unless a test hands in its own.
    void setImageLoader(ImageLoader *loader);

    [[nodiscard]] bool busy() const { return m_busy; }
    [[nodiscard]] AvatarPickerTile *avatarTile() const { return m_avatar; }
    [[nodiscard]] QPushButton *avatarTextButton() const { return m_avatarText; }
    [[nodiscard]] QLineEdit *nicknameField() const { return m_nickname; }
    [[nodiscard]] QLabel *counter() const { return m_counter; }
    [[nodiscard]] AuthPrimaryButton *nextButton() const { return m_next; }
    // Overlaid at the top right, level with the progress bar.
    [[nodiscard]] OnboardingLogoutButton *logoutButton() const { return m_logout; }

    // The three operations of the page; each runs only while it is not busy.
    QCoro::Task<void> restore();
    QCoro::Task<void> pickAvatar();
    QCoro::Task<void> next();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void setBusy(bool busy);
    void render();
    void limitNickname();
    void placeLogoutButton();
    [[nodiscard]] QCoro::Task<std::optional<PickedImage>> pickWithPlatformPicker(QWidget *parent);

    ProviderContainer &m_container;
    ImagePicker m_picker;
    NavigatorLookup m_navigatorOf;
    bool m_busy = false;
    bool m_restoreStarted = false;
    AvatarPickerTile *m_avatar = nullptr;
    QPushButton *m_avatarText = nullptr;
    QLineEdit *m_nickname = nullptr;
    QLabel *m_counter = nullptr;
    AuthPrimaryButton *m_next = nullptr;
    QWidget *m_progress = nullptr;
    OnboardingLogoutButton *m_logout = nullptr;
};
