#include "viewmodels/auth/auth_code_form.h"

#include "async/fire_and_forget.h"
#include "utils/clock.h"
#include "utils/input_validators.h"
#include "viewmodels/auth/sms_countdown.h"

#include <QPointer>

#include <exception>

namespace {

// Clears the form's sending flag however a request ends; a form that is gone is not touched.
class AuthCodeSendingScope final {
public:
    explicit AuthCodeSendingScope(std::function<void()> clear)
        : m_clear(std::move(clear))
    {
    }
    ~AuthCodeSendingScope() { m_clear(); }
    Q_DISABLE_COPY_MOVE(AuthCodeSendingScope)

private:
    std::function<void()> m_clear;
};

} // namespace

const QString AuthCodeForm::kInvalidPhoneText = QStringLiteral("请输入正确的手机号");
const QString AuthCodeForm::kInvalidCodeText = QStringLiteral("请输入6位验证码");

AuthCodeForm::AuthCodeForm(Clock &clock, Options options, QObject *parent)
    // The sign-in screens' form: its own success changes the session, so its request follows none.
    : ScreenStateHolder(AuthCodeFormState {}, {}, ActionGuard::kDefaultInterval,
        [clock = &clock] { return clock->now().toMillis(); }, parent)
    , m_options(options)
    , m_countdown(new SmsCountdown(clock, this))
{
    connect(m_countdown, &SmsCountdown::changed, this, &AuthCodeForm::changed);
}

AuthCodeForm::~AuthCodeForm() = default;

void AuthCodeForm::showActionError(const QString &)
{
}

int AuthCodeForm::countdown() const
{
    return m_countdown->seconds();
}

bool AuthCodeForm::counting() const
{
    return m_countdown->running();
}

QString AuthCodeForm::buttonText() const
{
    return m_countdown->buttonText();
}

void AuthCodeForm::setSending(bool sending)
{
    if (state().sending == sending)
        return;
    setState(AuthCodeFormState { sending });
    Q_EMIT changed();
}

void AuthCodeForm::requestCode(const QString &typedPhone, Steps steps)
{
    if (counting() || (steps.allowed && !steps.allowed()))
        return;
    const QString phone = typedPhone.trimmed();
    if (!InputValidators::isMobile(phone)) {
        Q_EMIT message(kInvalidPhoneText);
        return;
    }
    fireAndForget(runRequest(phone, std::move(steps)));
}

QCoro::Task<void> AuthCodeForm::runRequest(QString phone, Steps steps)
{
    // The body reads phone and steps from this frame, which lasts until the request ends.
    auto running = runAction(
        [this, &phone, &steps](ScreenAction &action) { return requestSteps(action, phone, steps); },
        [](const ScreenActionFailure &failure) { std::rethrow_exception(failure.error); });
    (void)co_await std::move(running);
}

// Every step is awaited through the action: the form may go away while one waits, and then no further step runs.
QCoro::Task<void> AuthCodeForm::requestSteps(ScreenAction &action, const QString &phone, const Steps &steps)
{
    setSending(true);
    const QPointer<AuthCodeForm> self(this);
    const AuthCodeSendingScope sending([self] {
        if (self)
            self->setSending(false);
    });
    if (steps.prepare) {
        const bool prepared = co_await action.wait(steps.prepare());
        if (!prepared)
            co_return;
    }
    const bool sent = co_await action.wait(steps.send(phone));
    // The server took the request: the wait starts whatever the user did meanwhile.
    if (!sent)
        co_return;
    if (!m_options.countdownInsideRequest) {
        m_countdown->start();
        co_return;
    }
    co_await action.wait(m_countdown->run());
}

std::optional<QString> AuthCodeForm::phoneAndCodeFailure(const QString &phone, const QString &code)
{
    if (!InputValidators::isMobile(phone))
        return kInvalidPhoneText;
    if (!InputValidators::isSmsCode(code))
        return kInvalidCodeText;
    return std::nullopt;
}

std::optional<QString> AuthCodeForm::passwordFailure(
    const QString &password, const QString &confirmation, const AuthPasswordTexts &texts)
{
    if (!InputValidators::isPassword(password))
        return texts.weak;
    if (confirmation != password)
        return texts.mismatch;
    return std::nullopt;
}
