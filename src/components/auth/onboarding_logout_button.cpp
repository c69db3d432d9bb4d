/*
 * Runs the confirmation and the sign-out as one coroutine, started by a click. The label and the
 * enabled state follow the view model's running flag, whoever started the run. m_confirming covers
 * the time the dialog is open, when the model need not be running yet, so a second call opens no
 * second dialog. The button can be destroyed during either wait, so a QPointer is checked before
 * members are used again.
 */
#include "components/auth/onboarding_logout_button.h"

#include "async/fire_and_forget.h"
#include "components/common/nuvo_alert_dialog.h"
#include "constants/theme/nuvo_theme.h"
#include "viewmodels/auth/onboarding_logout_view_model.h"

#include <QPointer>

OnboardingLogoutButton::OnboardingLogoutButton(std::shared_ptr<OnboardingLogoutViewModel> model, QWidget *parent)
    : QPushButton(parent)
    , m_model(std::move(model))
{
    setObjectName(QStringLiteral("onboarding-logout-button"));
    setCursor(Qt::PointingHandCursor);
    NuvoTheme::setButtonKind(this, NuvoButtonKind::Text);
    connect(this, &QPushButton::clicked, this, [this] { fireAndForget(confirmAndLogout()); });
    connect(m_model.get(), &StateHolderBase::stateChanged, this, &OnboardingLogoutButton::render);
    // stateChanged reports only later changes, so a sign-out already running has to be picked up
    // here.
    render();
}

OnboardingLogoutButton::~OnboardingLogoutButton() = default;

void OnboardingLogoutButton::render()
{
    const bool running = m_model->isRunning();
    setText(running ? QStringLiteral("退出中…") : QStringLiteral("退出账号"));
    setEnabled(!running);
}

QCoro::Task<void> OnboardingLogoutButton::confirmAndLogout()
{
    if (m_confirming || m_model->isRunning())
        co_return;
    const QPointer<OnboardingLogoutButton> self(this);
    m_confirming = true;
    auto *dialog = new NuvoAlertDialog(this);
    dialog->setObjectName(QStringLiteral("onboarding-logout-dialog"));
    dialog->setDestructive(true);
    dialog->setTitle(QStringLiteral("退出当前账号？"));
    dialog->setMessage(QStringLiteral("头像选择将保留在本机，重新登录同一账号可继续使用；未提交的兴趣选择会清除。"));
    dialog->addAction(QStringLiteral("继续填写"), NuvoAlertDialog::kCancelled);
    dialog->addAction(QStringLiteral("确认退出"), NuvoAlertDialog::kConfirmed);
    auto choosing = dialog->choose();
    const std::optional<int> choice = co_await std::move(choosing);
    if (!self)
        co_return;
    m_confirming = false;
    // The choice is an optional, and an empty one equals no value, so a dialog that ends without a
    // choice counts as cancelled.
    if (choice != NuvoAlertDialog::kConfirmed)
        co_return;
    // This copy keeps the model alive until logout has finished, even if the button and its own
    // reference are gone by then.
    const std::shared_ptr<OnboardingLogoutViewModel> model = m_model;
    auto ending = model->logout();
    co_await std::move(ending);
    // The end of the session usually takes this screen (and its router) away; then there is nothing to leave.
    if (self && m_go)
        m_go(QStringLiteral("/login"));
}
