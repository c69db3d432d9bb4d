#include "auth_page_fixture.h"

#include "components/auth/auth_agreement.h"
#include "components/auth/auth_line_field.h"
#include "components/auth/auth_primary_button.h"
#include "components/auth/auth_scaffold.h"
#include "pages/auth/login_page.h"

#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace authpagetest;

namespace {

// The geometry of a widget in the page's coordinates.
QRect inPage(const QWidget *page, const QWidget *widget)
{
    return QRect(widget->mapTo(page, QPoint(0, 0)), widget->size());
}

TEST(LoginPageLayoutTest, KeepsItsColumnFooterAndLinksInPlaceAtTheDefaultAndAWideWindow)
{
    for (const QSize size : { QSize(390, 844), QSize(1600, 1000) }) {
        SCOPED_TRACE(size.width());
        AuthPageFixture f;
        LoginPage page(std::make_unique<LoginViewModel>(f.context()));
        page.resize(size);
        page.show();
        testsupport::drainEvents();
        auto *column = page.findChild<QWidget *>(QStringLiteral("auth-scaffold-content"));
        ASSERT_TRUE(column);
        const int expectedColumn = std::min(size.width(), 480);
        EXPECT_EQ(column->width(), expectedColumn);

        // The agreement takes the width of its sentence (at most 296) and stays on one line.
        AuthAgreement *agreement = page.agreement();
        EXPECT_EQ(agreement->width(), std::min(296, agreement->sizeHint().width()));
        EXPECT_EQ(inPage(&page, agreement).center().x(), inPage(&page, column).center().x());
        const QLabel *sentence = agreement->textLabel();
        EXPECT_LT(sentence->height(), 2 * sentence->fontMetrics().height());

        // "还没有账号？ 注册" sits in the middle of the column.
        const QLabel *registerText = page.registerLink()->findChild<QLabel *>();
        ASSERT_TRUE(registerText);
        const QRect textBox = inPage(&page, registerText);
        const int textCentre = textBox.left() + (textBox.width() + 1) / 2;
        const int textWidth = registerText->fontMetrics().boundingRect(registerText->text()).width();
        EXPECT_LE(std::abs(textCentre - inPage(&page, column).center().x()), 1);
        EXPECT_GE(textBox.width(), textWidth);

        // The row of the mode switch and "忘记密码？" keeps its distance from the login button.
        EXPECT_GE(inPage(&page, page.loginButton()).top() - inPage(&page, page.modeToggle()).bottom(), 24);

        // Switching to the code and back does not move the column.
        for (int toggle = 0; toggle < 2; ++toggle) {
            page.modeToggle()->click();
            testsupport::drainEvents();
            EXPECT_EQ(column->width(), expectedColumn);
            EXPECT_EQ(inPage(&page, page.credentialField()).width(), inPage(&page, page.phoneField()).width());
        }
    }
}

} // namespace
