/*
 * Checks how a signed-in user's password is changed on a ResetPasswordPage. SetUp stores a session
 * and then builds the page; the tests fill three fields, click submit and read the toast, the
 * requests, the session and the navigator. Failed input checks send nothing, a refusal keeps the
 * session, and a success ends it and leads to the login route.
 */
#include "auth_page_fixture.h"

#include "components/auth/auth_line_field.h"
#include "components/auth/auth_primary_button.h"
#include "pages/auth/reset_password_page.h"

#include <QAbstractButton>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace authpagetest;

namespace {

// The full path under which the server records the request; the answers are installed with the
// shorter "/me/password".
const QString kPasswordPath = QStringLiteral("/api/v1/me/password");

struct ResetCase {
    const char *name;
    QString current;
    QString password;
    QString confirmation;
    QString message;
};

class ResetPasswordPageTest : public testing::Test {
protected:
    // The session is stored before the page is built, so the page starts out signed in and the
    // tests can see whether that session survives.
    void SetUp() override
    {
        f.store()->setSession(QStringLiteral("acc"), QStringLiteral("entry_home"), QStringLiteral("ref"),
            { .persist = false, .userId = QStringLiteral("42") });
        page = std::make_unique<ResetPasswordPage>(f.context());
    }

    void fill(const QString &current, const QString &password, const QString &confirmation)
    {
        page->currentPasswordField()->setText(current);
        page->newPasswordField()->setText(password);
        page->confirmationField()->setText(confirmation);
    }

    // Counts PUT requests to the password path, so other traffic would not affect the result.
    [[nodiscard]] int changes() { return f.server().requestCount(QStringLiteral("PUT"), kPasswordPath); }

    AuthPageFixture f;
    std::unique_ptr<ResetPasswordPage> page;
};

TEST_F(ResetPasswordPageTest, ChecksInOrderAndSendsNothingOnAFailure)
{
    // A row gets past the checks before the one it names. "12345678" is eight characters long but
    // has no letter, and "Secret123 " differs from "Secret123" by its trailing space, so the
    // confirmation is compared without trimming.
    const std::vector<ResetCase> cases = {
        { "current empty", QString(), QStringLiteral("Secret123"), QStringLiteral("Secret123"),
            QStringLiteral("请输入当前密码") },
        // One space is a current password: the strength check is next.
        { "current is a space", QStringLiteral(" "), QStringLiteral("12345678"), QStringLiteral("12345678"),
            QStringLiteral("新密码至少8位，且必须包含字母和数字") },
        { "mismatch", QStringLiteral("Old12345"), QStringLiteral("Secret123"), QStringLiteral("Secret123 "),
            QStringLiteral("两次输入的新密码不一致") },
        // Equal to the current one, reported only after strength and confirmation passed.
        { "unchanged", QStringLiteral("Secret123"), QStringLiteral("Secret123"), QStringLiteral("Secret123"),
            QStringLiteral("新密码不能与当前密码相同") },
    };
    for (const ResetCase &c : cases) {
        SCOPED_TRACE(c.name);
        fill(c.current, c.password, c.confirmation);
        AuthPageFixture::resetToast(page.get());
        page->submitButton()->click();
        EXPECT_EQ(AuthPageFixture::toast(), c.message);
        // A failed check must leave the page ready for the next attempt, which the following row
        // relies on.
        EXPECT_FALSE(page->submitting());
    }
    EXPECT_TRUE(f.server().requests().isEmpty());
}

TEST_F(ResetPasswordPageTest, EachEyeShowsOnlyItsOwnField)
{
    // Index 1 belongs to the new password; the fields before and after it must stay hidden.
    page->visibilityButton(1)->click();
    EXPECT_TRUE(page->currentPasswordField()->obscured());
    EXPECT_FALSE(page->newPasswordField()->obscured());
    EXPECT_TRUE(page->confirmationField()->obscured());
}

TEST_F(ResetPasswordPageTest, ChangesThePasswordOnceThenEndsTheSession)
{
    f.answer(QStringLiteral("/me/password"), Json());
    // The leading space is deliberate input: it has to reach "old_password" unchanged, as the body
    // below shows.
    fill(QStringLiteral(" Old12345"), QStringLiteral("Secret123"), QStringLiteral("Secret123"));
    page->submitButton()->click();
    // Sent before the first change has finished, and expected to be ignored.
    page->submitButton()->click();
    AuthPageFixture::waitFor([&] { return !page->submitting(); });
    ASSERT_EQ(changes(), 1);
    const Json body = f.server().requests().front().json.value();
    // The whole body is compared, so an extra key would fail too; the confirmation, for one, is
    // not sent.
    EXPECT_EQ(body, (Json { { "verification_method", "password" }, { "old_password", " Old12345" },
                        { "new_password", "Secret123" } }));
    // Success signs the user out on this device, which is why the toast asks for a new login and
    // the route is replaced.
    EXPECT_FALSE(f.store()->state().isAuthenticated());
    EXPECT_EQ(AuthPageFixture::toast(), QStringLiteral("密码修改成功，请重新登录"));
    EXPECT_EQ(f.navigator.replaced, QStringList { QStringLiteral("/login") });
}

TEST_F(ResetPasswordPageTest, ARefusalShowsTheServerMessageAndKeepsTheSession)
{
    // The message in this refusal is shown word for word, and a wrong current password costs the
    // user neither the session nor the page.
    f.refuse(QStringLiteral("/me/password"), Json { { "code", 40003 }, { "message", "当前密码错误" } });
    fill(QStringLiteral("Wrong1234"), QStringLiteral("Secret123"), QStringLiteral("Secret123"));
    page->submitButton()->click();
    AuthPageFixture::waitFor([&] { return !page->submitting(); });
    EXPECT_EQ(AuthPageFixture::toast(), QStringLiteral("当前密码错误"));
    EXPECT_TRUE(f.store()->state().isAuthenticated());
    EXPECT_TRUE(f.navigator.replaced.isEmpty());
}

} // namespace
