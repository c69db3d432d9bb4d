/*
 * Builds the login screen's controls once and then redraws them from the view model's state. Taps
 * and typing go to the view model through signal connections, and a reported state change runs
 * render(), which also updates the outside sign-in section and the authorizing notice. Text
 * travels both ways, so render() writes a field only when its text differs from the state. The
 * constructor creates the controls before it subscribes, because render() uses them without null
 * checks.
 */
#include "pages/auth/login_page.h"

#include "components/auth/auth_agreement.h"
#include "components/auth/auth_line_field.h"
#include "components/auth/auth_primary_button.h"
#include "components/auth/auth_scaffold.h"
#include "components/auth/auth_style.h"
#include "components/auth/social_login_options.h"
#include "components/common/marovane_wordmark.h"
#include "components/common/nuvo_label.h"
#include "components/common/nuvo_toast.h"
#include "components/common/nuvo_toast_message.h"
#include "components/diagnostics/environment_diagnostic_trigger.h"
#include "constants/theme/nuvo_theme.h"
#include "pages/auth/auth_form_fields.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Returned without a parent; the layout it is added to gives it one.
QWidget *dividerLine()
{
    auto *line = new QFrame;
    NuvoTheme::setSurfaceKind(line, NuvoSurfaceKind::Divider);
    line->setFrameShape(QFrame::HLine);
    return line;
}

} // namespace

// The clock is reached through m_viewModel, not through the parameter, which is already empty
// after the move. This works because members are initialised in the order they are declared.
LoginPage::LoginPage(std::unique_ptr<LoginViewModel> screenHolder, QWidget *parent)
    : QWidget(parent)
    , m_viewModel(std::move(screenHolder))
    , m_clock(m_viewModel->clock())
{
    m_viewModel->setRouteAnchor(this);

    auto *scaffold = AuthFormFields::formScaffold(this, QStringLiteral("登录"));

    // Five quick taps on the wordmark turn the environment badge on, as on the about page.
    LoginViewModel *holder = m_viewModel.get();
    scaffold->setSubtitle(AuthFormFields::brandLine(QStringLiteral("欢迎回到 "),
        new EnvironmentDiagnosticTrigger(new MarovaneWordmark(64), [holder] { holder->enableEnvironmentBadge(); }, m_clock)));
    m_scaffold = scaffold;

    m_feedbackLink = new QPushButton(QStringLiteral("登录遇到问题？反馈问题"));
    m_feedbackLink->setFlat(true);
    m_feedbackLink->setVisible(false);
    scaffold->addChild(m_feedbackLink);

    m_phone = AuthFormFields::phone(QStringLiteral("login-phone-field"), QStringLiteral("login-phone-underline"));
    scaffold->addChild(m_phone);

    m_smsButton = AuthFormFields::codeButton();
    m_smsCredential = AuthFormFields::code(QStringLiteral("验证码"), m_smsButton);
    scaffold->addChild(m_smsCredential);
    m_visibility = AuthFormFields::visibilityButton(QStringLiteral("login-password-visibility"));
    m_passwordCredential = AuthFormFields::password(QStringLiteral("请输入密码"), {}, {}, m_visibility);
    AuthFormFields::bindVisibility(
        m_visibility, m_passwordCredential, QStringLiteral("显示密码"), QStringLiteral("隐藏密码"));
    scaffold->addChild(m_passwordCredential);

    auto *modeRow = new QWidget;
    auto *modeLayout = new QHBoxLayout(modeRow);
    modeLayout->setContentsMargins(0, 0, 0, 0);
    // Left without text, since render() sets the label, which names the mode a tap switches to and
    // not the current one.
    m_modeToggle = new QPushButton;
    m_modeToggle->setObjectName(QStringLiteral("login-mode-toggle"));
    m_modeToggle->setFlat(true);
    m_forgot = new QPushButton(QStringLiteral("忘记密码？"));
    m_forgot->setObjectName(QStringLiteral("login-forgot-password"));
    m_forgot->setFlat(true);
    QFont underlined = m_forgot->font();
    underlined.setUnderline(true);
    m_forgot->setFont(underlined);
    modeLayout->addWidget(m_modeToggle);
    modeLayout->addStretch();
    modeLayout->addWidget(m_forgot);
    scaffold->addChild(modeRow);
    scaffold->addSpacing(AuthStyle::standard().formLinkRowGap);

    m_loginButton = new AuthPrimaryButton(QStringLiteral("登录"));
    m_loginButton->setRaised(true);
    scaffold->addChild(m_loginButton);

    m_registerLink = AuthFormFields::footerLink(QStringLiteral("还没有账号？ "), QStringLiteral("注册"));
    scaffold->addChild(m_registerLink);

    m_agreement = new AuthAgreement(false);
    m_agreement->setMaximumWidth(296);
    scaffold->setFooter(m_agreement);

    // The view model is the receiver or context of these connections, so Qt drops them when it is
    // destroyed. That matters on closing: the page's members are destroyed before the QWidget base
    // deletes the child controls, so the view model goes first.
    LoginViewModel *viewModel = m_viewModel.get();
    connect(m_feedbackLink, &QPushButton::clicked, viewModel, &LoginViewModel::openFeedback);
    connect(m_smsButton, &QPushButton::clicked, viewModel, &LoginViewModel::sendSms);
    connect(m_modeToggle, &QPushButton::clicked, viewModel, &LoginViewModel::toggleMode);
    connect(m_forgot, &QPushButton::clicked, viewModel, &LoginViewModel::findPassword);
    connect(m_loginButton, &QAbstractButton::clicked, viewModel, &LoginViewModel::submit);
    connect(m_registerLink, &QPushButton::clicked, viewModel, &LoginViewModel::openRegistration);
    connect(m_agreement, &AuthAgreement::changed, viewModel, &LoginViewModel::setAgreement);
    connect(m_agreement, &AuthAgreement::openUserAgreement, viewModel,
        [viewModel] { viewModel->readAgreement(QStringLiteral("/legal/user-policy")); });
    connect(m_agreement, &AuthAgreement::openPrivacyPolicy, viewModel,
        [viewModel] { viewModel->readAgreement(QStringLiteral("/legal/privacy-agreement")); });
    connect(m_phone, &AuthLineField::textChanged, viewModel, &LoginViewModel::setPhone);
    // Only the visible credential field is the state's credential.
    connect(m_smsCredential, &AuthLineField::textChanged, viewModel, [this](const QString &text) {
        // When the mode changes, render() empties the field that is now hidden, which can signal
        // an empty text. Without this test that signal would overwrite the credential of the new
        // mode.
        if (state().smsMode)
            m_viewModel->setCredential(text);
    });
    connect(m_passwordCredential, &AuthLineField::textChanged, viewModel, [this](const QString &text) {
        if (!state().smsMode)
            m_viewModel->setCredential(text);
    });
    m_viewModel->subscribe(this, [this](const LoginState &) { render(); });
}

LoginPage::~LoginPage() = default;

AuthLineField *LoginPage::credentialField() const
{
    // Chosen by the state and not by visibility, so the answer is right even before render() has
    // swapped the fields.
    return state().smsMode ? m_smsCredential : m_passwordCredential;
}

NuvoToastMessage *LoginPage::authorizingNotice() const
{
    return m_authorizingNotice;
}

void LoginPage::render()
{
    const LoginState &shown = state();
    const bool sms = shown.smsMode;
    m_smsCredential->setVisible(sms);
    m_passwordCredential->setVisible(!sms);
    // The element keys follow the visible credential field.
    m_smsCredential->setObjectName(sms ? QStringLiteral("login-credential-field") : QString());
    m_passwordCredential->setObjectName(sms ? QString() : QStringLiteral("login-credential-field"));
    m_smsCredential->underlineBox()->setObjectName(sms ? QStringLiteral("login-credential-underline") : QString());
    m_passwordCredential->underlineBox()->setObjectName(
        sms ? QString() : QStringLiteral("login-credential-underline"));
    // Compared first, so text that came from this field is not set on it again, which could move
    // the cursor or signal another change.
    if (m_phone->text() != shown.phone)
        m_phone->setText(shown.phone);
    // The hidden field is kept empty: switching the mode clears the credential.
    AuthLineField *hidden = sms ? m_passwordCredential : m_smsCredential;
    if (!hidden->text().isEmpty())
        hidden->setText({});
    // By now the other field is empty, so the credential stands in one field at a time.
    if (credentialField()->text() != shown.credential)
        credentialField()->setText(shown.credential);
    // A running countdown replaces the label, so 42 is shown as "42s", and keeps the button
    // disabled. At 0 the button is enabled again unless a request is still being sent.
    m_smsButton->setText(shown.smsCountdown > 0 ? QStringLiteral("%1s").arg(shown.smsCountdown)
                                                : QStringLiteral("获取验证码"));
    m_smsButton->setEnabled(shown.smsCountdown == 0 && !shown.sendingSms);
    m_modeToggle->setText(sms ? QStringLiteral("密码登录") : QStringLiteral("验证码登录"));
    m_loginButton->setLoading(shown.submitting);
    m_feedbackLink->setVisible(shown.showFeedbackLink);
    m_agreement->setAgreed(shown.agreed);
    renderSocial();
    renderAuthorizingNotice();
    // Each render sees the last message again, so the serial decides whether it is new: the same
    // text under a new serial is shown again, while a render for another reason repeats nothing.
    // The serial is stored before the toast is shown.
    if (shown.messageSerial != m_shownMessageSerial) {
        m_shownMessageSerial = shown.messageSerial;
        NuvoToast::show(this, shown.message);
    }
}

void LoginPage::renderSocial()
{
    const QStringList shown = state().shownProviders;
    // A section that was already built is only hidden, so it can be shown again later without
    // rebuilding it.
    if (shown.isEmpty()) {
        if (m_social)
            m_social->hide();
        return;
    }
    // Built when the first provider has to be shown and then kept. The section is handed to the
    // scaffold only here, after the children the constructor added.
    if (!m_social) {
        m_social = new QWidget;
        auto *column = new QVBoxLayout(m_social);
        column->setContentsMargins(0, 0, 0, 0);
        auto *divider = new QWidget;
        divider->setObjectName(QStringLiteral("login-social-divider"));
        auto *dividerRow = new QHBoxLayout(divider);
        dividerRow->setContentsMargins(0, 0, 0, 0);
        auto *either = new NuvoLabel(QStringLiteral("或"));
        const NuvoTheme theme = NuvoTheme::light();
        const NuvoTextStyle &eitherStyle = theme.text(NuvoTextRole::BodySmall);
        either->setFont(eitherStyle.font);
        either->setStyleSheet(eitherStyle.styleSheet());
        // Both rules get the same stretch, which keeps the word centred between them.
        dividerRow->addWidget(dividerLine(), 1);
        dividerRow->addWidget(either);
        dividerRow->addWidget(dividerLine(), 1);
        column->addWidget(divider);
        m_socialOptions = new SocialLoginOptions;
        connect(m_socialOptions, &SocialLoginOptions::selected, m_viewModel.get(), &LoginViewModel::providerLogin);
        column->addWidget(m_socialOptions);
        m_scaffold->addChild(m_social);
    }
    m_social->show();
    // Once the user came back without an answer, the pending tile may be tapped again.
    m_socialOptions->setProviders(shown, state().authorizationReturned ? std::nullopt : state().pendingProvider);
}

void LoginPage::renderAuthorizingNotice()
{
    const std::optional<quint64> &interaction = state().providerInteraction;
    const bool wanted = state().showAuthorizingNotice && interaction;
    // A notice belongs to one interaction. If interaction 3 gives way to 4, the notice of 3 is
    // removed here and the next block builds a new one for 4, with its own full duration, in the
    // same pass.
    if (!wanted || m_authorizingNoticeKey != interaction) {
        // The notice may itself be the sender of the signal that led to this render, through its
        // dismissal, so it is deleted later and not at once. The pointer is cleared right away so
        // that the block below can build a replacement.
        if (m_authorizingNotice)
            m_authorizingNotice->deleteLater();
        m_authorizingNotice = nullptr;
        m_authorizingNoticeKey.reset();
    }
    // The pointer also turns null when the notice was destroyed elsewhere; if the state still asks
    // for a notice, a new one is built.
    if (wanted && !m_authorizingNotice) {
        // Copied for the lambda, so a late dismissal reports the interaction its notice was built
        // for and not the current one.
        const quint64 key = *interaction;
        auto *notice = new NuvoToastMessage(QString::fromUtf8(kAuthorizingText), NuvoToastType::Loading,
            kAuthorizingNoticeDuration, this, &m_clock);
        notice->setObjectName(QStringLiteral("login-authorizing-notice"));
        LoginViewModel *viewModel = m_viewModel.get();
        connect(notice, &NuvoToastMessage::dismissed, viewModel,
            [viewModel, key] { viewModel->authorizingNoticeExpired(key); });
        m_authorizingNotice = notice;
        m_authorizingNoticeKey = key;
    }
    // Runs on each render, for a kept notice as well as a new one, so its visibility is as recent
    // as the last render.
    if (m_authorizingNotice) {
        // Shown above the page only while the page is the one on top.
        m_authorizingNotice->setVisible(m_viewModel->onTop());
        m_authorizingNotice->raise();
    }
}
