/*
 * Checks the shared building blocks of the sign-in pages as bare widgets: the scaffold's margins,
 * column and footer, the agreement row, the primary button, the line field and the progress bar.
 * Each test builds its widget on the stack, drives it by resizing, clicking or typing, and reads
 * back geometry, signals or text, so nothing carries over between tests. Tests that measure
 * laid-out positions show the scaffold and drain the event loop first, since layout work is
 * delivered through events.
 */
#include "components/auth/auth_agreement.h"
#include "components/auth/auth_line_field.h"
#include "components/auth/auth_primary_button.h"
#include "components/auth/auth_scaffold.h"
#include "components/auth/onboarding_progress_bar.h"

#include "components/common/nuvo_spinner.h"

#include "support/run_task.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using testsupport::drainEvents;

namespace {

TEST(AuthScaffoldTest, NarrowWindowsGetSixteenWhateverThePageAsks)
{
    // Qt holds back the resize event of a hidden widget, and this scaffold is never shown, so
    // contentMargins() has to be right without that event.
    AuthScaffoldOptions options;
    options.title = QStringLiteral("注册账号");
    options.startMargin = 20;
    AuthScaffold scaffold(options);
    scaffold.resize(390, 700);
    EXPECT_EQ(scaffold.contentMargins(), QMargins(20, 0, 32, 0));
    // 239 and 240 lie on either side of the switch. At 239 both sides become 16 and the page's own
    // 20 is ignored; at 240 the 20 returns, together with the 32 on the right that these options
    // never set.
    scaffold.resize(239, 700);
    EXPECT_EQ(scaffold.contentMargins(), QMargins(16, 0, 16, 0));
    scaffold.resize(240, 700);
    EXPECT_EQ(scaffold.contentMargins(), QMargins(20, 0, 32, 0));
}

TEST(AuthScaffoldTest, TheColumnFillsTheWidthUpToItsLimitAndIsCentred)
{
    // A column limit and a window width, with the left edge and width expected from them. With a
    // limit of 480 in a 1600 window the space left over is 1120, and half of it gives the left
    // edge of 560. Without a limit, or in a window narrower than it, the column starts at 0 and
    // takes the whole width.
    struct Case {
        std::optional<int> maxWidth;
        int window;
        int left;
        int width;
    };
    const std::vector<Case> cases {
        { std::nullopt, 390, 0, 390 },
        { std::nullopt, 1600, 0, 1600 },
        { 480, 390, 0, 390 },
        { 480, 1600, 560, 480 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.window);
        AuthScaffoldOptions options;
        options.title = QStringLiteral("注册账号");
        options.maxWidth = c.maxWidth;
        AuthScaffold scaffold(options);
        // A narrow child: the column must not shrink to it.
        scaffold.addChild(new QLabel(QStringLiteral("短")));
        scaffold.resize(c.window, 700);
        scaffold.show();
        drainEvents();
        // Mapped into the scaffold's coordinates, because the content's own position is relative
        // to the scroll area's viewport.
        const QRect column(scaffold.content()->mapTo(&scaffold, QPoint(0, 0)), scaffold.content()->size());
        EXPECT_EQ(column.left(), c.left);
        EXPECT_EQ(column.width(), c.width);
    }
}

TEST(AuthScaffoldTest, FooterSitsAtTheBottomUntilTheChildrenPushIt)
{
    AuthScaffoldOptions options;
    options.title = QStringLiteral("找回密码");
    options.topSpacing = 40;
    options.subtitleGap = 24;
    AuthScaffold scaffold(options);
    scaffold.setSubtitle(QStringLiteral("输入注册手机号，我们将发送验证码"));
    auto *footer = new QLabel(QStringLiteral("footer"));
    scaffold.setFooter(footer);
    auto *first = new QPushButton(QStringLiteral("one"));
    first->setFixedHeight(60);
    scaffold.addChild(first);
    scaffold.resize(390, 700);
    scaffold.show();
    drainEvents();

    const int viewport = scaffold.scrollArea()->viewport()->height();
    // With a single child of 60 the column is stretched to the viewport's height, and the footer
    // ends 28 pixels above its bottom edge.
    EXPECT_EQ(footer->mapTo(scaffold.content(), QPoint(0, 0)).y() + footer->height() + 28, viewport);

    // Together with the first child this makes 13 children of 60, or 780 pixels before any
    // spacing, more than the 700 of the window, so the column has to outgrow the viewport.
    for (int i = 0; i < 12; ++i) {
        auto *child = new QPushButton(QStringLiteral("more"));
        child->setFixedHeight(60);
        scaffold.addChild(child);
    }
    // Children added to a shown page appear on the next turn of the loop, and the column grows after that.
    drainEvents();
    drainEvents();
    EXPECT_GT(scaffold.content()->height(), viewport);
    // The footer follows the last child.
    EXPECT_GT(footer->mapTo(scaffold.content(), QPoint(0, 0)).y(), 13 * 60);
}

TEST(AuthAgreementTest, TapsAskForTheOppositeAndNeverChangeTheView)
{
    AuthAgreement agreement(false);
    QSignalSpy changed(&agreement, &AuthAgreement::changed);
    QSignalSpy userAgreement(&agreement, &AuthAgreement::openUserAgreement);
    QSignalSpy privacy(&agreement, &AuthAgreement::openPrivacyPolicy);
    EXPECT_EQ(agreement.toggle()->accessibleName(), QStringLiteral("同意用户协议和隐私协议"));

    // A tap is a request: the signal carries the wanted value, while the box keeps its state until
    // the owner calls setAgreed(). takeFirst() below also empties the spy, so the next size check
    // counts the second tap alone.
    agreement.toggle()->click();
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed.takeFirst().at(0).toBool(), true);
    EXPECT_FALSE(agreement.agreed());
    EXPECT_FALSE(agreement.toggle()->isChecked());

    agreement.setAgreed(true);
    EXPECT_TRUE(agreement.toggle()->isChecked());
    agreement.toggle()->click();
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed.takeFirst().at(0).toBool(), false);
    EXPECT_TRUE(agreement.toggle()->isChecked());

    // Emitting the label's signal with each link's target tests the routing without having to hit
    // the link text with the mouse.
    Q_EMIT agreement.textLabel()->linkActivated(QStringLiteral("user-agreement"));
    Q_EMIT agreement.textLabel()->linkActivated(QStringLiteral("privacy-policy"));
    EXPECT_EQ(userAgreement.size(), 1);
    EXPECT_EQ(privacy.size(), 1);
    // The titles carry word joiners, which keep each one on one line and show nothing.
    const QString text = agreement.textLabel()->text().remove(QChar(0x2060));
    EXPECT_TRUE(text.contains(QStringLiteral("我已同意并阅读")));
    EXPECT_TRUE(text.contains(QStringLiteral("《用户协议》")));
    EXPECT_TRUE(text.contains(QStringLiteral("《隐私协议》")));
}

TEST(AuthPrimaryButtonTest, LoadingIgnoresTapsAndShowsOnlyTheSpinner)
{
    AuthPrimaryButton button(QStringLiteral("创建账号"));
    button.resize(300, 52);
    // The spinner's isVisible() can be true only while its ancestors are shown too, so the button
    // needs to be on screen.
    button.show();
    QSignalSpy clicked(&button, &QAbstractButton::clicked);

    button.setLoading(true);
    button.setActionEnabled(true); // the page enabling it meanwhile does not let taps through
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(clicked.size(), 0);
    EXPECT_FALSE(button.isEnabled());
    EXPECT_TRUE(button.spinner()->isVisible());

    // The enabled state set during loading takes effect now, so the same click that was dropped
    // before raises the count from 0 to 1.
    button.setLoading(false);
    EXPECT_FALSE(button.spinner()->isVisible());
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(clicked.size(), 1);

    button.setActionEnabled(false);
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(clicked.size(), 1);
}

TEST(AuthLineFieldTest, DigitsLimitsAndObscuring)
{
    AuthLineFieldOptions phoneOptions;
    phoneOptions.hintText = QStringLiteral("手机号码");
    phoneOptions.maxLength = 11;
    phoneOptions.digitsOnly = true;
    phoneOptions.underlined = true;
    phoneOptions.underlineKey = QStringLiteral("find-password-phone-underline");
    AuthLineField phone(phoneOptions);
    // The letter and the space are dropped without using up the limit: the 13 digits typed are
    // 1380013800099, and the first 11 of them remain.
    QTest::keyClicks(phone.lineEdit(), QStringLiteral("138a0013 800099"));
    EXPECT_EQ(phone.text(), QStringLiteral("13800138000"));
    EXPECT_EQ(phone.underlineBox()->objectName(), QStringLiteral("find-password-phone-underline"));
    EXPECT_EQ(phone.underlineBox()->height(), 48);
    EXPECT_EQ(phone.height(), 68);

    AuthLineFieldOptions passwordOptions;
    passwordOptions.hintText = QStringLiteral("输入新密码");
    passwordOptions.obscureText = true;
    passwordOptions.maxLength = 64;
    AuthLineField password(passwordOptions);
    EXPECT_TRUE(password.obscured());
    EXPECT_EQ(password.lineEdit()->echoMode(), QLineEdit::Password);
    password.setObscured(false);
    EXPECT_EQ(password.lineEdit()->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(password.lineEdit()->maxLength(), 64);
}

TEST(OnboardingProgressBarTest, EachSegmentHasItsKeyAndIsLitUpToTheStep)
{
    for (int step : { 1, 2 }) {
        SCOPED_TRACE(step);
        OnboardingProgressBar bar(step);
        EXPECT_EQ(bar.size(), QSize(76, 4));
        for (int k = 1; k <= 2; ++k) {
            auto *segment = bar.findChild<QWidget *>(QStringLiteral("onboarding-progress-step-%1").arg(k));
            ASSERT_TRUE(segment) << k;
            // Segments are 36 wide and start 40 apart, at 0 and 40, which leaves a gap of 4 and
            // ends at the bar's width of 76. Step 1 lights the first one, step 2 both.
            EXPECT_EQ(segment->geometry(), QRect((k - 1) * 40, 0, 36, 4));
            EXPECT_EQ(segment->property("reached").toBool(), k <= step);
        }
    }
}

} // namespace
