#pragma once

#include "auth_page_fixture.h"

#include "components/auth/auth_line_field.h"
#include "pages/auth/login_page.h"
#include "viewmodels/auth/login_view_model.h"

#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>
#include <type_traits>
#include <vector>

namespace authpagetest {

inline const QString kLoginUnticked = QStringLiteral("请先阅读并同意《用户协议》和《隐私协议》");

// The sign-in actions a refusal is checked on.
enum class LoginAction { submit, sendSms, findPassword };

// One action on the sign-in screen that stops at a check before any request, with the message it shows.
struct LoginRefusal {
    const char *name;
    bool agreed;
    QString phone;
    QString credential;
    bool sms;
    LoginAction action;
    QString message;
};

// Every refusal of the sign-in screen, for the holder and for the page alike.
inline std::vector<LoginRefusal> loginRefusals()
{
    const QString secret = QStringLiteral("Secret123");
    return {
        { "sign-in unticked", false, kPhone, secret, false, LoginAction::submit, kLoginUnticked },
        { "code unticked", false, kPhone, QString(), true, LoginAction::sendSms, kLoginUnticked },
        { "recovery unticked", false, kPhone, QString(), false, LoginAction::findPassword, kLoginUnticked },
        { "sign-in ten digits", true, QStringLiteral("1380013800"), secret, false, LoginAction::submit,
            QStringLiteral("请输入正确的手机号") },
        { "code ten digits", true, QStringLiteral(" 1380013800 "), QString(), true, LoginAction::sendSms,
            QStringLiteral("请输入正确的手机号") },
        { "five digit code", true, kPhone, QStringLiteral("12345"), true, LoginAction::submit,
            QStringLiteral("请输入6位验证码") },
        { "empty password", true, kPhone, QString(), false, LoginAction::submit, QStringLiteral("请输入密码") },
    };
}

// Types the input into the screen the way its user does: into the holder's setters, or into the page's fields.
inline void typeLogin(LoginViewModel &holder, const QString &phone, const QString &credential, bool sms)
{
    if (holder.state().smsMode != sms)
        holder.toggleMode();
    holder.setPhone(phone);
    holder.setCredential(credential);
}

inline void typeLogin(LoginPage &page, const QString &phone, const QString &credential, bool sms)
{
    if (page.smsMode() != sms)
        page.modeToggle()->click();
    page.phoneField()->setText(phone);
    page.credentialField()->setText(credential);
}

// The sign-in screen (its holder alone, or its page) over the fixture's loopback server and scripted navigator.
template<class Screen> class LoginScreenTest : public ::testing::Test {
protected:
    AuthPageFixture f;
    std::unique_ptr<Screen> screen = made();

    // The page takes its holder, as its route gives it.
    std::unique_ptr<Screen> made()
    {
        if constexpr (std::is_same_v<Screen, LoginPage>)
            return std::make_unique<LoginPage>(std::make_unique<LoginViewModel>(f.context()));
        else
            return std::make_unique<Screen>(f.context());
    }

    void fill(const QString &phone, const QString &credential, bool sms) { typeLogin(*screen, phone, credential, sms); }
};

} // namespace authpagetest
