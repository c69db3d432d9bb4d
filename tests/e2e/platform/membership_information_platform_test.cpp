// The membership information pages in the running app: the introduction and the full benefits, their rows (each
// opens its page once, also when tapped twice) and the membership terms, shown once their digest checked out.

#include "e2e/platform/membership_screens_journey.h"

#include "async/fire_and_forget.h"
#include "components/common/nuvo_secondary_app_bar.h"
#include "components/membership/membership_navigation_row.h"
#include "pages/membership/membership_information_pages.h"
#include "pages/membership/membership_legal_document_page.h"
#include "pages/membership/membership_price_list_page.h"

#include <QCoreApplication>
#include <QToolButton>

namespace {

using namespace e2e;

// Drives the two information pages through the running app's router and compares their title,
// notices and rows with literal texts, in order. Each test signs in, opens its page by location
// with openPage and passes it to tapTwiceOpensOnce, which taps a row, checks the page behind it
// and pops back, so calls can follow one another on the same page object. The terms are the
// exception: they are looked up as a child of the window, not as the router's current page, and
// are closed with their own leading button.
class MembershipInformationJourneyTest : public MembershipScreensJourneyTest {
protected:
    template<class Page> Page *openPage(const QString &location)
    {
        // Nothing awaits the push, so the page is found by polling the router. The location must
        // lead to a Page, or the condition below never becomes true; with any other page current
        // the result is null, which callers assert against.
        fireAndForget(router()->push(location));
        waitFor([&] { return dynamic_cast<Page *>(router()->currentPage()) != nullptr; });
        return dynamic_cast<Page *>(router()->currentPage());
    }

    // Taps the row twice at once; the page it leads to opens once.
    template<class Page> void tapTwiceOpensOnce(MembershipInformationPage *from, const QString &title)
    {
        SCOPED_TRACE(title.toStdString());
        MembershipNavigationRow *row = from->row(title);
        // A failed ASSERT leaves only this helper, which has to return void for it; the calling
        // test carries on.
        ASSERT_NE(row, nullptr);
        const int pagesBefore = int(router()->rootPages().size());
        row->activate();
        row->activate();
        waitFor([&] { return dynamic_cast<Page *>(router()->currentPage()) != nullptr; });
        // The wait above ends with the first page that arrives. A page from the second tap could
        // still follow, so everything settles before the count: from 2 pages, one push gives 3 and
        // a double push 4.
        testsupport::runUntilSettled();
        EXPECT_EQ(int(router()->rootPages().size()), pagesBefore + 1);
        ASSERT_TRUE(router()->pop());
        waitFor([&] { return router()->currentPage() == from; });
        testsupport::runUntilSettled(); // the guard lets the next tap through once the page closed
    }
};

TEST_F(MembershipInformationJourneyTest, TheIntroductionLeadsOnAndShowsTheVerifiedTerms)
{
    start();
    signInToHome(kFirstPhone, kSamplePassword);
    auto *introduction = openPage<MembershipServiceIntroductionPage>(QStringLiteral("/membership/introduction"));
    ASSERT_NE(introduction, nullptr);
    EXPECT_EQ(introduction->scaffold()->appBar()->title(), QStringLiteral("会员服务介绍"));
    EXPECT_EQ(introduction->scaffold()->refreshButton(), nullptr);
    QStringList titles;
    // A notice holds its heading on the first line, and section 0 to 0 keeps just the text before
    // the first line break.
    for (const QString &notice : introduction->notices())
        titles.append(notice.section(u'\n', 0, 0));
    EXPECT_EQ(titles, (QStringList { QStringLiteral("个性展示与收藏整理"), QStringLiteral("展示个人风格"),
                          QStringLiteral("整理喜欢的内容"), QStringLiteral("购买与账号"), QStringLiteral("使用条件"),
                          QStringLiteral("各平台说明") }));
    EXPECT_EQ(introduction->notices().last().count(u'\n'), 6) << "six paragraphs, one line break apart";
    QStringList rows;
    for (MembershipNavigationRow *row : introduction->rows())
        rows.append(row->title());
    EXPECT_EQ(rows, (QStringList { QStringLiteral("查看完整权益"), QStringLiteral("查看价目表"), QStringLiteral("自动续费与退订"),
                        QStringLiteral("会员咨询与投诉"), QStringLiteral("会员服务协议") }));
    screenshot(QStringLiteral("membership-introduction"));

    tapTwiceOpensOnce<MembershipPriceListPage>(introduction, QStringLiteral("查看价目表"));
    tapTwiceOpensOnce<MembershipBenefitsInformationPage>(introduction, QStringLiteral("查看完整权益"));

    // The terms open over the page once their digest matched the shipped manifest.
    introduction->row(QStringLiteral("会员服务协议"))->activate();
    introduction->row(QStringLiteral("会员服务协议"))->activate();
    // The layer may exist before its document does, so the wait asks for the document view as well
    // as visibility.
    waitFor([&] {
        auto *terms = window->findChild<MembershipLegalDocumentPage *>();
        return terms && terms->isVisible() && terms->documentView();
    });
    EXPECT_EQ(window->findChildren<MembershipLegalDocumentPage *>().size(), 1) << "opened once";
    auto *terms = window->findChild<MembershipLegalDocumentPage *>();
    EXPECT_EQ(terms->appBar()->title(), QStringLiteral("会员服务协议"));
    EXPECT_NE(terms->eulaButton(), nullptr);
    screenshot(QStringLiteral("membership-terms"));
    terms->appBar()->leadingButton()->click();
    waitFor([&] {
        // An object given to deleteLater() stays a child of the window until its DeferredDelete
        // event is delivered, so each round delivers those events itself. The terms pointer must
        // not be used after this wait.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the closed layer goes
        return window->findChild<MembershipLegalDocumentPage *>() == nullptr;
    });
    EXPECT_EQ(router()->currentPage(), introduction);

    introduction->scaffold()->appBar()->leadingButton()->click();
    waitFor([&] { return router()->currentPage() != introduction; });
}

TEST_F(MembershipInformationJourneyTest, TheBenefitsListEveryBenefitAndLeadToTheirPreviews)
{
    start();
    signInToHome(kFirstPhone, kSamplePassword);
    auto *benefits = openPage<MembershipBenefitsInformationPage>(QStringLiteral("/membership/benefits"));
    ASSERT_NE(benefits, nullptr);
    EXPECT_EQ(benefits->scaffold()->appBar()->title(), QStringLiteral("完整会员权益"));
    // This has to be an ASSERT, because the next check indexes the list and would read past the
    // end of a shorter one.
    ASSERT_EQ(benefits->notices().size(), 5);
    EXPECT_TRUE(benefits->notices()[1].startsWith(QStringLiteral("会员标识与静态头像框\n会员可选择 6 款静态头像框")));
    QStringList rows;
    for (MembershipNavigationRow *row : benefits->rows())
        rows.append(row->title());
    EXPECT_EQ(rows, (QStringList { QStringLiteral("查看头像装扮与预览"), QStringLiteral("查看主页主题与预览"),
                        QStringLiteral("查看价目表"), QStringLiteral("会员服务协议与到期规则") }));
    screenshot(QStringLiteral("membership-benefits"));
    tapTwiceOpensOnce<MembershipPriceListPage>(benefits, QStringLiteral("查看价目表"));
}

} // namespace
