/*
 * Runs the provider workbench page against a test server and checks what it draws for each profile
 * status, for counts, for failed and empty order lists, and while a command runs. The replies live
 * in fixture fields that the server's handlers read at request time, so a test changes a field
 * first and then causes the read that should see it. Provider values are held in one container per
 * test, which is why a second profile in the same test needs an invalidation. Requests finish
 * asynchronously, so the checks follow waits on the page's state or its widgets.
 */
#include "pages/companion/companion_provider_workbench_page.h"

#include "api/client/network_client_fixture.h"
#include "api/client/network_client_providers.h"
#include "components/common/nuvo_list_view.h"
#include "components/common/nuvo_paged_list_base.h"
#include "components/companion/companion_provider_workbench_views.h"
#include "components/companion/companion_scaffold.h"
#include "components/mine/mine_compact_switch.h"
#include "pages/companion/companion_provider_order_tab.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "routes/app_router.h"
#include "stores/paging/paged_list_model.h"
#include "stores/companion/companion_read_providers.h"
#include "stores/paging/paged_store.h"
#include "support/run_task.h"
#include "viewmodels/companion/companion_provider_workbench_state.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

using testsupport::FakeResponse;
using testsupport::RecordedRequest;

namespace {

class CompanionProviderWorkbenchPageTest : public testing::Test {
protected:
    // The handlers capture this and look the reply up on each request, so a field assigned in the
    // middle of a test reaches the next read. The bookings reply is fixed: an empty list in every
    // test.
    void SetUp() override
    {
        net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v2/companion/provider/profile"),
            [this](const RecordedRequest &) { return FakeResponse::envelope(profile); });
        net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/companion/provider/dashboard"),
            [this](const RecordedRequest &) { return dashboard; });
        net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/companion/open-requests"),
            [this](const RecordedRequest &) { return openRequests; });
        net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/companion/bookings"),
            FakeResponse::envelope(Json { { "items", Json::array() } }));
        net.server.onPrefix(QStringLiteral("POST"), QStringLiteral("/api/v1/companion/"),
            [this](const RecordedRequest &) { return write; });
    }

    // Returns once the profile holds a value and neither read is loading. A value alone would not
    // do, as the profile could still be loading again after an invalidation. The dashboard needs
    // no value, so a failed read of it also ends the wait.
    std::unique_ptr<CompanionProviderWorkbenchPage> shownPage()
    {
        auto page = std::make_unique<CompanionProviderWorkbenchPage>(
            std::make_unique<CompanionProviderWorkbenchState>(container, net.clock), nullptr);
        page->resize(440, 844);
        page->show();
        testsupport::runUntil([&page] {
            const CompanionProviderWorkbenchView &view = page->state()->state();
            return view.profile.hasValue() && !view.profile.isLoading() && !view.dashboard.isLoading();
        });
        return page;
    }

    // isVisibleTo(root) leaves out labels hidden somewhere below root, whatever the state of root
    // itself. A text counts as shown when one label holds exactly that text.
    static QStringList shownTexts(QWidget *root)
    {
        QStringList texts;
        for (QLabel *label : root->findChildren<QLabel *>()) {
            if (label->isVisibleTo(root) && !label->text().isEmpty())
                texts.append(label->text());
        }
        return texts;
    }

    Json profile { { "status", "approved" }, { "version", 3 }, { "accepting_orders", true },
        { "introduction", "上海本地向导" }, { "qualification_mode", "permanent" } };
    // The three sorts of count: a number sent as a string, an explicit null, and in_service, which
    // is absent altogether.
    FakeResponse dashboard = FakeResponse::envelope(Json { { "counts", { { "pending_confirmation", "3" }, { "upcoming", nullptr } } } });
    // The open requests fail unless a test replaces this reply before it shows the page.
    FakeResponse openRequests = FakeResponse::json(503, Json { { "code", 50300 }, { "message", "服务繁忙" }, { "data", nullptr } });
    // The delay keeps a command in flight long enough for a test to see the page while it runs.
    FakeResponse write = FakeResponse::envelope(Json::object()).withDelay(200);
    // Must stay above container, whose initializer calls net.client(). Members are destroyed in
    // reverse order, so the container also goes before the server fixture.
    testsupport::NetworkClientFixture net;
    ProviderContainer container {
        { initialAuthTokensProvider.overrideWithValue(AuthTokenSnapshot {
              QStringLiteral("a.b.c"), QStringLiteral("r"), QStringLiteral("entry_home"), QStringLiteral("7") }),
            networkClientProvider.overrideWithValue(net.client()) }
    };
};

TEST_F(CompanionProviderWorkbenchPageTest, SuspendedAndPendingShowTheirLinesWithoutTheForm)
{
    struct Case {
        const char *status;
        const char16_t *label;
        bool form;
    };
    // An empty status stands for one the page does not recognise as a stop: it gets the updating
    // text and still offers the form, as a rejected profile does. The suspended and pending rows
    // get their line and no form.
    for (const Case &item : std::vector<Case> { { "suspended", u"已暂停", false }, { "pending", u"待审核", false },
             { "rejected", u"未通过", true }, { "", u"状态更新中", true } }) {
        SCOPED_TRACE(item.status);
        profile["status"] = item.status;
        // The container outlives each row's page, so without this the next page could be given the
        // profile read for the row before.
        container.invalidate(companionProviderProfileProvider);
        const auto page = shownPage();
        const QStringList texts = shownTexts(page.get());
        EXPECT_TRUE(texts.contains(QString::fromUtf16(item.label))) << texts.join(u'|').toStdString();
        EXPECT_TRUE(texts.contains(QStringLiteral("资格期限：长期，接单以当前审核状态为准")));
        EXPECT_EQ(page->findChild<QWidget *>(QStringLiteral("companion-provider-form")) != nullptr, item.form);
        EXPECT_TRUE(page->findChild<QWidget *>(QStringLiteral("provider-link-history")));
    }
}

TEST_F(CompanionProviderWorkbenchPageTest, CountsShowADashForNothingAndAFailedFirstPageShowsNoRow)
{
    const auto page = shownPage();
    // The cells are looked up by object name, and the lines below dereference them unchecked, so
    // the test first waits until one of them exists.
    testsupport::runUntil([&] { return page->findChild<CompanionProviderCountCell *>(QStringLiteral("provider-count:upcoming")); });
    const QStringList numbers {
        page->findChild<CompanionProviderCountCell *>(QStringLiteral("provider-count:pending_confirmation"))->number(),
        page->findChild<CompanionProviderCountCell *>(QStringLiteral("provider-count:upcoming"))->number(),
        page->findChild<CompanionProviderCountCell *>(QStringLiteral("provider-count:in_service"))->number(),
    };
    // The string "3" is drawn as 3, while the null upcoming and the missing in_service both become
    // a dash rather than a zero.
    EXPECT_EQ(numbers, (QStringList { QStringLiteral("3"), QStringLiteral("—"), QStringLiteral("—") }));

    CompanionProviderOrderTab *open = page->orderTab(0);
    ASSERT_TRUE(open && open->list());
    // Waits for the 503 to arrive; before that, a list without rows would prove nothing about the
    // failure.
    testsupport::runUntil([&] { return open->list()->store().firstPageFailed(); });
    // Neither the failure nor the empty text: no row at all.
    EXPECT_EQ(open->list()->model()->rowCount(), 0);
    EXPECT_FALSE(shownTexts(open).contains(QStringLiteral("当前日期暂无可接预约")));
}

TEST_F(CompanionProviderWorkbenchPageTest, TheSwitchIsOffWhileACommandRunsAndTheQualificationUnfolds)
{
    // Set before the page is shown, so that its first read of the open requests succeeds with no
    // items.
    openRequests = FakeResponse::envelope(Json { { "items", Json::array() } });
    const auto page = shownPage();
    auto *accepting = page->findChild<MineCompactSwitch *>(QStringLiteral("provider-accepting-switch"));
    ASSERT_TRUE(accepting);
    EXPECT_TRUE(accepting->isEnabled());
    QTest::mouseClick(accepting, Qt::LeftButton, Qt::NoModifier, accepting->rect().center());
    // The click starts the command, whose delayed reply leaves time for the checks on the disabled
    // switch and the progress display.
    testsupport::runUntil([&] { return page->state()->state().commandRunning; });
    EXPECT_FALSE(accepting->isEnabled());
    // It shows the profile's value until the profile is read again.
    EXPECT_TRUE(accepting->value());
    EXPECT_TRUE(page->scaffold()->progressShown());
    // Changed while the command is still waiting for its reply, so the profile read that follows
    // it finds accepting_orders false and version 4.
    profile["accepting_orders"] = false;
    profile["version"] = 4;
    testsupport::runUntil([&] {
        auto *shown = page->findChild<MineCompactSwitch *>(QStringLiteral("provider-accepting-switch"));
        // The new profile brings a new switch widget. Comparing with the old pointer makes sure
        // the value comes from the replacement; accepting must not be used after this point.
        return !page->state()->state().commandRunning && shown && shown != accepting && !shown->value();
    });

    CompanionProviderOrderTab *open = page->orderTab(0);
    testsupport::runUntil([&] { return open && open->findChild<QWidget *>(QStringLiteral("provider-qualification")); });
    QWidget *block = open->findChild<QWidget *>(QStringLiteral("provider-qualification"));
    auto *indicator = open->findChild<QLabel *>(QStringLiteral("provider-qualification-indicator"));
    // The block exists while folded and is merely hidden, so finding it does not show that it is
    // open.
    EXPECT_FALSE(block->isVisibleTo(open));
    // No wait follows: the page has to unfold the block and update the indicator within this call.
    page->state()->toggleQualification();
    EXPECT_TRUE(block->isVisibleTo(open));
    EXPECT_TRUE(indicator->property("providerExpanded").toBool());
    EXPECT_TRUE(shownTexts(block).contains(QStringLiteral("接单资格长期有效")));
    // An empty first page does show the tab's empty text.
    testsupport::runUntil([&] { return open->list() && open->list()->store().firstPageLoaded(); });
    PagedListModel *rows = open->list()->model();
    // The empty text is itself a row of the model, so zero items give a count of 1, whereas the
    // failed first page gives 0.
    ASSERT_EQ(rows->rowCount(), 1);
    EXPECT_EQ(rows->kindAt(0), PagedListModel::RowKind::Empty);
    EXPECT_EQ(rows->data(rows->index(0)).toString(), QStringLiteral("当前日期暂无可接预约"));
}

} // namespace
