#include "viewmodels/auth/auth_code_form.h"

#include "async/fire_and_forget.h"
#include "utils/clock.h"
#include "utils/input_validators.h"
#include "viewmodels/auth/sms_countdown.h"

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
    : QObject(parent)
    , m_options(options)
    , m_countdown(new SmsCountdown(clock, this))
    , m_guard(ActionGuard::kDefaultInterval, [clock = &clock] { return clock->now().toMillis(); })
{
    connect(m_countdown, &SmsCountdown::changed, this, &AuthCodeForm::changed);
}

AuthCodeForm::~AuthCodeForm() = default;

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
    if (m_sending == sending)
        return;
    m_sending = sending;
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
    const QPointer<AuthCodeForm> self(this);
    auto guarded = m_guard.run([self, phone, steps = std::move(steps)]() { return runRequest(self, phone, steps); });
    fireAndForget(std::move(guarded));
}

// Static, with everything it needs in its own frame: the form may go away while a step waits.
QCoro::Task<void> AuthCodeForm::runRequest(QPointer<AuthCodeForm> self, QString phone, Steps steps)
{
    if (!self)
        co_return;
    self->setSending(true);
    const AuthCodeSendingScope sending([self] {
        if (self)
            self->setSending(false);
    });
    if (steps.prepare) {
        auto preparing = steps.prepare();
        const bool prepared = co_await std::move(preparing);
        if (!self || !prepared)
            co_return;
    }
    auto sendingRequest = steps.send(phone);
    const bool sent = co_await std::move(sendingRequest);
    // The server took the request: the wait starts whatever the user did meanwhile.
    if (!self || !sent)
        co_return;
    if (!self->m_options.countdownInsideRequest) {
        self->m_countdown->start();
        co_return;
    }
    auto counting = self->m_countdown->run();
    co_await std::move(counting);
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
