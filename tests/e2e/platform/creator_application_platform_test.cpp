// The creator application in the real app against the local platform: a plain account opens it from the mine
// tab, chooses a tag, writes the introduction, adds a picture and files it, and then sees it pending; an account
// whose application is already under review sees only that state.
#include "e2e/platform/mine_journey.h"

#include "components/mine/creator_application_status_card.h"
#include "components/mine/creator_portfolio_add_tile.h"
#include "components/mine/mine_status_badge.h"
#include "pages/auth/interest_multi_select_sheet.h"
#include "pages/mine/creator_application_page.h"
#include "viewmodels/mine/creator_application_view_model.h"

#include <QDir>
#include <QPlainTextEdit>
#include <QPushButton>

namespace e2e {
namespace {

using namespace std::chrono_literals;

// The second test signs in with this account and files nothing itself, so its application must
// already be under review in the platform's data.
const QString kPendingApplicantPhone = QStringLiteral("13800000003");

// Both tests go through openApplication, which returns the page only after its first read has
// ended, and then use statusCard to tell the two faces of the page apart: the form with no visible
// card, or a visible card with the form hidden.
class CreatorApplicationPlatformJourneyTest : public MineJourneyTest {
protected:
    void SetUp() override
    {
        // Set before the base set-up runs, so that whatever the base does with the platform
        // already has the request log on.
        platform.setRequestLog(true);
        MineJourneyTest::SetUp();
    }

    static void tap(QWidget *widget)
    {
        // A fatal assertion leaves only this helper: a null widget is never clicked, but the
        // calling test goes on to its next line.
        ASSERT_TRUE(widget);
        QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
    }

    // "我的", then the application entry of a plain account, until the application page has read the latest one.
    CreatorApplicationPage *openApplication(const QString &phone)
    {
        start();
        signInToHome(phone, kSamplePassword);
        openMineTab();
        auto *page = tapUntilPage<CreatorApplicationPage>(QStringLiteral("mine-creator-application-entry"));
        // Waits for the end of loading rather than for success, so a read that ends in another
        // state is reported by the expectation below instead of using up the wait.
        waitFor([&] { return page && page->state().latestLoad != CreatorApplicationLoad::loading; });
        EXPECT_EQ(page->state().latestLoad, CreatorApplicationLoad::loaded) << "the latest application is read";
        return page;
    }

    [[nodiscard]] CreatorApplicationStatusCard *statusCard(CreatorApplicationPage *page) const
    {
        // The search also returns hidden cards at any depth, so visibility decides; null therefore
        // means that no card is on screen, even if one exists.
        for (auto *card : page->findChildren<CreatorApplicationStatusCard *>()) {
            if (card->isVisible())
                return card;
        }
        return nullptr;
    }
};

TEST_F(CreatorApplicationPlatformJourneyTest, APlainAccountFilesAnApplicationWithAPictureAndSeesItPending)
{
    const QString picture = writePicture(QStringLiteral("night-city.png"), QColor(0x2c, 0x8f, 0xa3));
    CreatorApplicationPage *page = openApplication(kFirstPhone);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->state().application.status, QStringLiteral("none"));
    waitFor([&] { return page->form()->isVisible() && page->interestButton()->isVisible(); });
    EXPECT_EQ(page->interestButton()->text(), QStringLiteral("选择标签（1～3个）"));
    EXPECT_FALSE(statusCard(page));
    screenshot(QStringLiteral("creator-application-empty"));

    tap(page->interestButton());
    InterestMultiSelectSheet *sheet = nullptr;
    // The condition also stores the sheet it finds, so the pointer used below is the one that
    // ended the wait.
    waitFor([&] { return (sheet = shown<InterestMultiSelectSheet>(window.get())) != nullptr; });
    auto *photography = sheet->findChild<QAbstractButton *>(QStringLiteral("interest-option-photography"));
    ASSERT_TRUE(photography);
    tap(photography);
    // The whole list is compared, so the wait ends only when this tag is the sole selection; a
    // second, preselected tag would keep it from ending.
    waitFor([&] { return sheet->selection() == QStringList { QStringLiteral("photography") }; });
    click(sheet->confirmButton());
    waitFor([&] { return page->interestButton()->text() == QStringLiteral("修改标签（1/3）"); });

    commitWithInputMethod(page->introField(), QStringLiteral("城市夜景与街头摄影，每周更新一组作品。"));
    waitFor([&] { return page->state().intro == QStringLiteral("城市夜景与街头摄影，每周更新一组作品。"); });
    tap(page->addTile());
    chooseFiles({ picture });
    // An asset id alone is not enough: the upload must have ended too before the form is captured
    // and submitted.
    waitFor([&] { return page->state().portfolioAssetIds.size() == 1 && !page->state().uploading; });
    EXPECT_TRUE(page->state().portfolioAssetIds.first().startsWith(QStringLiteral("img_")));
    screenshot(QStringLiteral("creator-application-filled"));

    click(page->submitButton());
    waitForToast(QStringLiteral("申请已提交，等待平台审核"));
    waitFor([&] { return page->state().content() == CreatorApplicationContent::statusOnly; });
    EXPECT_EQ(page->state().application.status, QStringLiteral("pending"));
    // The state can turn to status only before the card is visible, so the card gets its own wait
    // before its badge is read.
    waitFor([&] { return statusCard(page) != nullptr; });
    EXPECT_EQ(statusCard(page)->badge()->label(), QStringLiteral("审核中"));
    EXPECT_FALSE(page->form()->isVisible());
    screenshot(QStringLiteral("creator-application-pending"));
}

TEST_F(CreatorApplicationPlatformJourneyTest, AnAccountUnderReviewSeesOnlyItsPendingApplication)
{
    CreatorApplicationPage *page = openApplication(kPendingApplicantPhone);
    ASSERT_TRUE(page);
    waitFor([&] { return statusCard(page) != nullptr; });
    EXPECT_EQ(page->state().content(), CreatorApplicationContent::statusOnly);
    EXPECT_EQ(statusCard(page)->badge()->label(), QStringLiteral("审核中"));
    EXPECT_FALSE(page->form()->isVisible());
    EXPECT_TRUE(page->findChild<QWidget *>(QStringLiteral("creator-application-pending-notice"))->isVisible());
}

} // namespace
} // namespace e2e
