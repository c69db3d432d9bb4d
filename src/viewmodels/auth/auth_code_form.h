#pragma once

#include "viewmodels/common/screen_state_holder.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class Clock;
class SmsCountdown;

// The two texts a password step reports; each screen words the mismatch its own way.
struct AuthPasswordTexts final {
    QString weak; // the password fails the length and letter-and-digit rule
    QString mismatch; // the confirmation differs
};

// How a screen's code request runs.
struct AuthCodeFormOptions final {
    // The countdown runs inside the guarded request: the code counts as being sent until it reaches 0.
    bool countdownInsideRequest = false;
};

struct AuthCodeFormState final {
    // A code request runs.
    bool sending = false;

    friend bool operator==(const AuthCodeFormState &, const AuthCodeFormState &) = default;
};

// The SMS-code form shared by the sign-in, registration, recovery and binding forms: the code button's text and
// state, the 60-second countdown, the guard against a repeated tap (500 ms), the phone check and the order of one
// code request. The screen passes its own checks, the optional consent preparation and the request itself; the
// form keeps nothing of one screen. The password step check is a plain function every password form uses.
class AuthCodeForm final : public ScreenStateHolder<AuthCodeFormState> {
    Q_OBJECT

public:
    using Options = AuthCodeFormOptions;

    // What one code request does beyond the form's own steps, in this order: allowed (the screen's busy flags,
    // agreement or expiry; it reports its own refusal), then the phone check, then under the guard: prepare
    // (optional; false ends quietly), then send, which answers whether the server took the request and reports
    // a refusal itself. A step that throws ends the request; the failure passes on to the caller. No step is
    // called once the form is gone, so a form owned by its screen never calls into a screen that went away.
    struct Steps {
        std::function<bool()> allowed;
        std::function<QCoro::Task<bool>()> prepare;
        std::function<QCoro::Task<bool>(QString phone)> send;
    };

    static const QString kInvalidPhoneText; // "请输入正确的手机号"
    static const QString kInvalidCodeText; // "请输入6位验证码"

    explicit AuthCodeForm(Clock &clock, Options options = {}, QObject *parent = nullptr);
    ~AuthCodeForm() override;

    [[nodiscard]] int countdown() const;
    [[nodiscard]] bool counting() const;
    [[nodiscard]] bool sending() const { return state().sending; }
    // "获取验证码" when idle, else the remaining seconds followed by "s".
    [[nodiscard]] QString buttonText() const;
    // Disabled while the countdown runs or a code request runs.
    [[nodiscard]] bool buttonEnabled() const { return !counting() && !sending(); }

    // Runs one code request for the typed phone (trimmed before it is checked and sent). Nothing happens while
    // the countdown runs; a start while a request runs or within 500 ms of the last start is dropped.
    void requestCode(const QString &typedPhone, Steps steps);

    // The first failing check of a submitted phone and code (both already trimmed), or none.
    [[nodiscard]] static std::optional<QString> phoneAndCodeFailure(const QString &phone, const QString &code);
    // The first failing check of a new password and its confirmation, both as typed, or none.
    [[nodiscard]] static std::optional<QString> passwordFailure(
        const QString &password, const QString &confirmation, const AuthPasswordTexts &texts);

Q_SIGNALS:
    // The countdown, the sending flag or both changed.
    void changed();
    // A short message for the user (a toast).
    void message(const QString &text);

protected:
    // Unused: a failing step's error passes on to the caller (see Steps).
    void showActionError(const QString &message) override;

private:
    QCoro::Task<void> runRequest(QString phone, Steps steps);
    QCoro::Task<void> requestSteps(ScreenAction &action, const QString &phone, const Steps &steps);
    void setSending(bool sending);

    Options m_options;
    SmsCountdown *m_countdown = nullptr;
};
