// The account's flows in the real app against the local platform: sign-in by password and by SMS code, what a
// wrong password or code shows, registration with the complete-profile step and its avatar, and sign-out.
#include "e2e/platform/flow_journey.h"

#include "components/auth/auth_line_field.h"
#include "components/auth/auth_primary_button.h"
#include "components/auth/onboarding_logout_button.h"
#include "managers/qn_user_manager.h"
#include "managers/qn_user_providers.h"
#include "pages/auth/avatar_picker_tile.h"
#include "pages/auth/complete_profile_page.h"
#include "pages/auth/interest_tag.h"
#include "pages/auth/login_page.h"
#include "pages/auth/register_page.h"
#include "pages/auth/select_interests_page.h"

#include <QLabel>
#include <QPushButton>

namespace e2e {
namespace {

const QString kNewPhone = QStringLiteral("13900001234");
const QString kNewPassword = QStringLiteral("river2026");

class AccountPlatformJourneyTest : public FlowJourneyTest {
protected:
    static void type(AuthLineField *field, const QString &text)
    {
        field->lineEdit()->setFocus();
        field->lineEdit()->clear();
        QTest::keyClicks(field->lineEdit(), text);
    }

    // From the login page through "注册" to the complete-profile page of the new account.
    CompleteProfilePage *registerNewAccount()
    {
        LoginPage *login = reachLogin();
        EXPECT_TRUE(login);
        if (!login)
            return nullptr;
        click(login->registerLink());
        waitFor([&] { return shown<RegisterPage>(window.get()); });
        RegisterPage *page = shown<RegisterPage>(window.get());
        type(page->phoneField(), kNewPhone);
        click(page->agreement()->toggle());
        click(page->codeButton());
        waitForToast(QStringLiteral("验证码已发送，请注意查收"));
        EXPECT_EQ(page->codeButton()->text(), QStringLiteral("%1s").arg(page->countdown()));
        const QString code = platform.lastSmsCode(kNewPhone);
        EXPECT_EQ(code.size(), 6);
        type(page->codeField(), code);
        type(page->passwordField(), kNewPassword);
        type(page->confirmationField(), kNewPassword + QLatin1Char('x'));
        click(page->submitButton());
        waitForToast(QStringLiteral("两次输入的密码不一致"));
        type(page->confirmationField(), kNewPassword);
        click(page->submitButton());
        waitFor([&] { return shown<CompleteProfilePage>(window.get()); });
        return shown<CompleteProfilePage>(window.get());
    }

    void signInByPassword(LoginPage *login, const QString &phone, const QString &password)
    {
        type(login->phoneField(), phone);
        type(login->credentialField(), password);
        if (!login->agreement()->agreed())
            click(login->agreement()->toggle());
        click(login->loginButton());
    }
};

// A documented account signs in with its password on a fresh start and lands on the home tab.
TEST_F(AccountPlatformJourneyTest, ADocumentedAccountSignsInWithItsPassword)
{
    start();
    signInToHome(kFirstPhone, kSamplePassword);
    EXPECT_TRUE(showsHome());
}

// A wrong password and a wrong code each show the server's message and keep what was typed; the code the server
// sent then signs in.
TEST_F(AccountPlatformJourneyTest, AWrongPasswordAndAWrongCodeAreRefusedAndTheSentCodeSignsIn)
{
    start();
    LoginPage *login = reachLogin();
    ASSERT_TRUE(login);
    signInByPassword(login, kSecondPhone, QStringLiteral("wrong-password1"));
    waitForToast(QStringLiteral("手机号或密码错误"));
    waitFor([&] { return !login->submitting(); });
    EXPECT_EQ(login->phoneField()->text(), kSecondPhone);
    EXPECT_TRUE(login->feedbackLink()->isVisible());

    click(login->modeToggle());
    ASSERT_TRUE(login->smsMode());
    EXPECT_TRUE(login->credentialField()->text().isEmpty());
    click(login->smsButton());
    waitFor([&] { return !platform.lastSmsCode(kSecondPhone).isEmpty() && login->smsCountdown() > 0; });
    const QString code = platform.lastSmsCode(kSecondPhone);
    EXPECT_FALSE(login->smsButton()->isEnabled()) << "the button counts down";
    const QString wrong = code == QStringLiteral("000000") ? QStringLiteral("111111") : QStringLiteral("000000");
    type(login->credentialField(), wrong);
    click(login->loginButton());
    waitForToast(QStringLiteral("验证码错误或已过期，请重新获取"));
    waitFor([&] { return !login->submitting(); });
    EXPECT_EQ(login->credentialField()->text(), wrong);

    type(login->credentialField(), code);
    click(login->loginButton());
    waitFor([&] { return showsHome(); });
    const auto user = container().read(qnUserManagerProvider)->currentUser();
    ASSERT_TRUE(user);
    EXPECT_EQ(user->nickname, QStringLiteral("陈一舟"));
}

// A new phone registers with the code the server sent, chooses an avatar file and a nickname, picks interests and
// reaches home as that user.
TEST_F(AccountPlatformJourneyTest, ANewPhoneRegistersCompletesItsProfileWithAnAvatarAndReachesHome)
{
    const QString avatar = writePicture(QStringLiteral("avatar.png"), QColor(0x3a, 0x7b, 0xd5));
    start();
    CompleteProfilePage *profile = registerNewAccount();
    ASSERT_TRUE(profile);

    waitFor([&] { return profile->avatarTextButton()->isEnabled(); });
    click(profile->nextButton());
    waitForToast(QStringLiteral("请输入昵称"));
    click(profile->avatarTextButton());
    chooseFiles({ avatar });
    waitFor([&] { return profile->avatarTextButton()->text() == QStringLiteral("上传头像") && profile->nextButton()->isEnabled(); });
    EXPECT_EQ(profile->avatarTile()->accessibleName(), QStringLiteral("更换头像"));
    commitWithInputMethod(profile->nicknameField(), QStringLiteral("小河"));
    EXPECT_EQ(profile->counter()->text(), QStringLiteral("2/12"));
    click(profile->nextButton());

    waitFor([&] { return shown<SelectInterestsPage>(window.get()) && shown<InterestTag>(window.get()); });
    SelectInterestsPage *interests = shown<SelectInterestsPage>(window.get());
    QList<InterestTag *> tags;
    for (InterestTag *tag : interests->findChildren<InterestTag *>()) {
        if (tag->isVisible() && tags.size() < 3)
            tags << tag;
    }
    ASSERT_EQ(tags.size(), 3);
    for (InterestTag *tag : tags)
        click(tag);
    waitFor([&] { return interests->completeButton()->isEnabled(); });
    EXPECT_EQ(interests->completeButton()->text(), SelectInterestsPage::completeLabel(3, false));
    click(interests->completeButton());
    waitFor([&] { return showsHome(); });

    // The app now holds the account as the server keeps it: the nickname and the uploaded avatar.
    waitFor([&] {
        const auto user = container().read(qnUserManagerProvider)->currentUser();
        return user && user->nickname == QStringLiteral("小河") && !user->avatarUrl.value_or(QString()).isEmpty();
    });
}

// Signing out from the complete-profile step leads back to the login page; signing in again with the new password
// comes back to that step.
TEST_F(AccountPlatformJourneyTest, SigningOutDuringOnboardingEndsTheSessionAndTheNextSignInResumesTheStep)
{
    start();
    CompleteProfilePage *profile = registerNewAccount();
    ASSERT_TRUE(profile);
    waitFor([&] { return profile->logoutButton()->isEnabled(); });
    click(profile->logoutButton());
    waitFor([&] { return shownButton(window.get(), QStringLiteral("确认退出")); });
    click(shownButton(window.get(), QStringLiteral("确认退出")));
    waitFor([&] { return shown<LoginPage>(window.get()); });
    EXPECT_FALSE(shown<CompleteProfilePage>(window.get()));

    signInByPassword(shown<LoginPage>(window.get()), kNewPhone, kNewPassword);
    waitFor([&] { return shown<CompleteProfilePage>(window.get()); });
}

} // namespace
} // namespace e2e
