#pragma once

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class AsyncBody;
class AuthPrimaryButton;
class OnboardingLogoutButton;
class OnboardingLogoutViewModel;
class ProviderContainer;
class QVBoxLayout;

// The second onboarding screen ("/onboarding/interests"): at least three interests from the catalogue, then
// the onboarding is submitted. On success the page stays: the session moves on and the router leaves.
class SelectInterestsPage final : public QWidget {
    Q_OBJECT

public:
    // The sign-out button draws the logout holder.
    SelectInterestsPage(
        ProviderContainer &container, std::shared_ptr<OnboardingLogoutViewModel> logout, QWidget *parent = nullptr);
    ~SelectInterestsPage() override;

    // What the back button does (the router pops this page).
    void setBackAction(std::function<void()> back) { m_back = std::move(back); }

    [[nodiscard]] bool submitting() const { return m_submitting; }
    [[nodiscard]] AuthPrimaryButton *completeButton() const { return m_complete; }
    // Overlaid at the top centre, level with the back button.
    [[nodiscard]] OnboardingLogoutButton *logoutButton() const { return m_logout; }
    // "完成 (已选 n/3)", or "提交中…" while submitting.
    [[nodiscard]] static QString completeLabel(int selected, bool submitting);

    QCoro::Task<void> complete();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void placeLogoutButton();
    void renderCatalogue();
    void renderSelection();

    ProviderContainer &m_container;
    std::function<void()> m_back;
    bool m_submitting = false;
    // Loading, failure with its retry, or the catalogue's scroll area.
    AsyncBody *m_catalogueBody = nullptr;
    QWidget *m_catalogue = nullptr;
    QVBoxLayout *m_catalogueLayout = nullptr;
    AuthPrimaryButton *m_complete = nullptr;
    QWidget *m_backButton = nullptr;
    OnboardingLogoutButton *m_logout = nullptr;
};
