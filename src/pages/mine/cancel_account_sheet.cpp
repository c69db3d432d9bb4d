/*
 * Builds the bottom sheet that confirms an account cancellation and carries the outcome back to
 * its caller. Consent, password and reason go into the view model, and its state comes back
 * through one subscription that enables the buttons, shows the error and locks the sheet during a
 * request. ask() opens the sheet and waits for its integer result: finish(0) comes from the cancel
 * button, finish(1) from submit() after an accepted request. A rejected request leaves the sheet
 * open.
 */
#include "pages/mine/cancel_account_sheet.h"

#include "async/fire_and_forget.h"
#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_label.h"
#include "components/mine/mine_style.h"
#include "constants/theme/nuvo_css.h"
#include "constants/theme/nuvo_theme.h"
#include "utils/text.h"
// The agreement page's header hands out its web view as a plain pointer: it needs the complete type.
#include "components/legal/legal_web_view.h"
#include "pages/legal/account_termination_agreement_page.h"
#include "viewmodels/mine/cancel_account_view_model.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Upper bound for the reason in graphemes, also shown as the right-hand number of the counter.
// Exactly 240 passes, 241 is turned back.
constexpr int kCancellationReasonLimit = 240;

} // namespace

CancelAccountSheet::CancelAccountSheet(QWidget *anchor, std::unique_ptr<CancelAccountViewModel> viewModel)
    : MineBottomSheet(anchor, QStringLiteral("注销账号"))
    , m_viewModel(std::move(viewModel))
{
    const MineStyle &style = MineStyle::standard();
    auto *icon = new NuvoLabel;
    icon->setPixmap(NuvoIcons::icon(NuvoIconShape::Warning, style.danger, style.account.avatarSize / 2).pixmap(style.account.avatarSize / 2));
    body()->addWidget(icon, 0, Qt::AlignHCenter);
    auto *notice = new NuvoLabel(QStringLiteral("注销成功后，您发布的帖子将不再向其他用户展示；已发布评论正文仍会保留，评论作者及被回复"
                                             "作者的昵称和头像将显示为“已注销用户”。账号和登录会话立即失效。"));
    notice->setWordWrap(true);
    notice->setAlignment(Qt::AlignCenter);
    notice->setFont(style.account.caption.font);
    notice->setStyleSheet(QStringLiteral("color: %1;").arg(nuvoCssColor(style.muted)));
    body()->addWidget(notice);
    body()->addSpacing(style.account.rowGap);
    m_password = new QLineEdit;
    m_password->setObjectName(QStringLiteral("account-cancellation-password"));
    m_password->setPlaceholderText(QStringLiteral("登录密码"));
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setStyleSheet(style.account.fieldStyleSheet(QStringLiteral("QLineEdit"), style.hairline, style.brand));
    body()->addWidget(m_password);
    body()->addSpacing(style.account.rowGap);
    m_reason = new QPlainTextEdit;
    m_reason->setObjectName(QStringLiteral("account-cancellation-reason"));
    m_reason->setPlaceholderText(QStringLiteral("注销原因（选填）"));
    m_reason->setStyleSheet(style.account.fieldStyleSheet(QStringLiteral("QPlainTextEdit"), style.hairline, style.brand));
    // Room for three text lines plus the padding above and below: a line spacing of 20 and a
    // padding of 10 give 3 * 20 + 2 * 10 = 80 pixels.
    m_reason->setFixedHeight(m_reason->fontMetrics().lineSpacing() * 3 + 2 * style.account.fieldPadding);
    body()->addWidget(m_reason);
    auto *counter = new NuvoLabel(QStringLiteral("0/%1").arg(kCancellationReasonLimit));
    counter->setFont(style.account.counter.font);
    counter->setAlignment(Qt::AlignRight);
    body()->addWidget(counter);
    // Seed for the lambda's own copy, which survives between calls because the lambda is mutable.
    // That copy holds the last text within the limit; this local is not updated.
    QString accepted;
    connect(m_reason, &QPlainTextEdit::textChanged, this, [this, counter, accepted]() mutable {
        const QString text = m_reason->toPlainText();
        // An edit that goes over is rolled back whole, not trimmed: with 238 graphemes in the box,
        // pasting 5 gives 243, so the text returns to the earlier 238.
        if (Text::graphemeLength(text) > kCancellationReasonLimit) {
            // Without the blocker, setPlainText would emit textChanged and enter this handler
            // again from inside itself.
            const QSignalBlocker blocker(m_reason);
            m_reason->setPlainText(accepted);
            // setPlainText puts the cursor back at the start, so it is moved to where typing goes
            // on.
            m_reason->moveCursor(QTextCursor::End);
        } else {
            accepted = text;
        }
        counter->setText(QStringLiteral("%1/%2").arg(Text::graphemeLength(accepted)).arg(kCancellationReasonLimit));
    });
    auto *consentRow = new QHBoxLayout;
    m_consent = new QCheckBox(QStringLiteral("我已阅读并同意"));
    m_consent->setObjectName(QStringLiteral("account-termination-consent-toggle"));
    auto *agreement = new QPushButton(QStringLiteral("《账号注销协议》"));
    agreement->setObjectName(QStringLiteral("account-termination-agreement"));
    NuvoTheme::setButtonKind(agreement, NuvoButtonKind::Text);
    consentRow->addWidget(m_consent);
    consentRow->addWidget(agreement);
    consentRow->addStretch();
    body()->addLayout(consentRow);
    m_error = new NuvoLabel;
    m_error->setObjectName(QStringLiteral("account-cancellation-error"));
    m_error->setFont(style.account.error.font);
    m_error->setStyleSheet(QStringLiteral("color: %1;").arg(nuvoCssColor(style.account.error.color)));
    m_error->setWordWrap(true);
    m_error->hide();
    body()->addWidget(m_error);
    body()->addSpacing(style.account.rowGap);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(style.account.buttonGap);
    m_back = new QPushButton(QStringLiteral("取消"));
    m_back->setObjectName(QStringLiteral("account-cancellation-cancel"));
    NuvoTheme::setButtonKind(m_back, NuvoButtonKind::Outlined);
    m_submit = new QPushButton(QStringLiteral("确认注销"));
    m_submit->setObjectName(QStringLiteral("account-cancellation-submit"));
    NuvoTheme::setButtonKind(m_submit, NuvoButtonKind::Filled);
    m_submit->setStyleSheet(QStringLiteral("QPushButton { background: %1; }").arg(nuvoCssColor(style.danger)));
    buttons->addWidget(m_back, 1);
    buttons->addWidget(m_submit, 1);
    body()->addLayout(buttons);

    CancelAccountViewModel *model = m_viewModel.get();
    connect(m_consent, &QCheckBox::toggled, model, &CancelAccountViewModel::setConsented);
    connect(agreement, &QPushButton::clicked, this, [this] { fireAndForget(showAccountTerminationAgreement(this)); });
    connect(m_back, &QPushButton::clicked, this, [this] {
        if (!m_viewModel->state().submitting)
            finish(0);
    });
    connect(m_submit, &QPushButton::clicked, this, [this] { fireAndForget(submit()); });
    // Comes after the widgets are built, since the callback dereferences the buttons and the error
    // label. Submit needs both consent and an idle model, the back button only the latter.
    model->subscribe(this, [this](const CancelAccountState &state) {
        m_submit->setEnabled(state.consented && !state.submitting);
        m_back->setEnabled(!state.submitting);
        m_error->setVisible(state.error.has_value());
        m_error->setText(state.error.value_or(QString()));
        // While the request runs the sheet stays: a tap outside or Escape would let an accepted cancellation
        // go unobserved, the device still signed in to a removed account.
        setDismissible(!state.submitting);
    });
}

// Defaulted here because the header only forward-declares CancelAccountViewModel, and the
// unique_ptr needs the complete type to delete it.
CancelAccountSheet::~CancelAccountSheet() = default;

QCoro::Task<void> CancelAccountSheet::submit()
{
    // The sheet may be destroyed during the await, so it is reached afterwards only through this
    // pointer, which is null in that case.
    const QPointer<CancelAccountSheet> self(this);
    auto submitting = m_viewModel->submit(m_password->text(), m_reason->toPlainText());
    const bool accepted = co_await std::move(submitting);
    if (self && accepted)
        self->finish(1);
}

QCoro::Task<std::optional<bool>> CancelAccountSheet::ask(QWidget *anchor, ProviderContainer &container)
{
    auto *sheet = new CancelAccountSheet(anchor, std::make_unique<CancelAccountViewModel>(container));
    const std::optional<int> result = co_await sheet->result();
    // Dismissal is kept apart from a refusal: no value gives nullopt, 0 gives false, 1 gives true.
    if (!result)
        co_return std::nullopt;
    co_return *result == 1;
}
