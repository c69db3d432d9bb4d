/*
 * Checks what the replacement offer's detail page and the list of offers draw from given server
 * replies. Each row or count sets the reply, invalidates the provider that caches it, builds a
 * fresh page and waits for the read to end before looking at labels and buttons. The order
 * matters: a page built before the invalidation could show the previous row's data. Both tests
 * share one fixture, with the detail reply in record and the list reply in offers.
 */
#include "pages/companion/companion_replacement_detail_page.h"
#include "pages/companion/companion_replacement_page.h"

#include "api/client/network_client_fixture.h"
#include "api/client/network_client_providers.h"
#include "components/common/nuvo_paged_list_base.h"
#include "components/companion/companion_record_async.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "routes/app_router.h"
#include "stores/companion/companion_replacement_providers.h"
#include "stores/paging/paged_store.h"
#include "support/run_task.h"
#include "viewmodels/companion/companion_replacement_detail_state.h"
#include "viewmodels/companion/companion_replacement_state.h"

#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>

#include <gtest/gtest.h>

using testsupport::FakeResponse;
using testsupport::RecordedRequest;

namespace {

// The pages read from the loopback server and are shown without a router: what they draw.
class CompanionReplacementPagesTest : public testing::Test {
protected:
    void SetUp() override
    {
        net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/companion/status"),
            FakeResponse::envelope({ { "enabled", true }, { "history_enabled", true } }));
        // Registered by prefix, so the same record answers for whatever offer id ends the path.
        // Both offer handlers read their field at request time, which lets one test serve several
        // replies in turn.
        net.server.onPrefix(QStringLiteral("GET"), QStringLiteral("/api/v1/companion/replacement-offers/"),
            [this](const RecordedRequest &) { return FakeResponse::envelope(record); });
        net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/companion/provider/replacement-offers"),
            [this](const RecordedRequest &) { return FakeResponse::envelope({ { "items", offers } }); });
    }
    // Runs after the test body, when its pages are already gone, and before the container and the
    // server fixture are destroyed.
    void TearDown() override { net.endRequests(); }

    // Collects whole label texts, so contains() on the result matches a complete label and not a
    // part of one. A date range drawn on two lines must therefore be expected with its line break.
    static QStringList texts(QWidget *page)
    {
        QStringList shown;
        for (QLabel *label : page->findChildren<QLabel *>())
            if (label->isVisibleTo(page) && !label->text().isEmpty())
                shown.append(label->text());
        return shown;
    }
    // Gives null when no visible button has exactly this text, so callers test the pointer before
    // asking whether it is enabled.
    static QPushButton *button(QWidget *page, const QString &text)
    {
        for (QPushButton *candidate : page->findChildren<QPushButton *>())
            if (candidate->isVisibleTo(page) && candidate->text() == text)
                return candidate;
        return nullptr;
    }
    // Waits for the record to leave loading, which an outcome other than content would also do;
    // the caller asserts content itself.
    std::unique_ptr<CompanionReplacementDetailPage> detailPage()
    {
        auto page = std::make_unique<CompanionReplacementDetailPage>(
            std::make_unique<CompanionReplacementDetailState>(container, QStringLiteral("r1"), net.clock), nullptr, net.clock);
        page->resize(440, 844);
        page->show();
        testsupport::runUntil([&] { return page->record()->shown() != CompanionRecordAsync::Shown::loading; });
        return page;
    }

    Json record;
    Json offers = Json::array();
    // Declared before container because the container's initializer takes its client from here.
    testsupport::NetworkClientFixture net;
    ProviderContainer container {
        { initialAuthTokensProvider.overrideWithValue(AuthTokenSnapshot {
              QStringLiteral("a.b.c"), QStringLiteral("r"), QStringLiteral("entry_home"), QStringLiteral("6") }),
            networkClientProvider.overrideWithValue(net.client()) }
    };
};

// What the detail draws for an offer: rows, notes and actions by status, flags and allowed actions; times in
// Beijing time whatever the machine's zone (this test runs under two zones).
TEST_F(CompanionReplacementPagesTest, TheDetailDrawsWhatTheOfferHolds)
{
    // Times are sent in UTC and expected eight hours later: 09:30Z becomes 17:30, and a service
    // from 02:00Z to 10:00Z reads 10:00 to 18:00. The rows also cover a flag sent as the string
    // "1", missing start and end times, a count of zero adults, and a status the page does not
    // know. The hidden texts matter as much as the shown ones, since the same expiry has a
    // different caption when ready than when pending, and none for the unknown status.
    const struct {
        const char *what;
        Json fields;
        QStringList shown;
        QStringList hidden;
        QStringList buttons; // enabled
        QStringList disabled;
    } cases[] = {
        { "ready, under way",
            { { "status", "ready" }, { "booking_status", "IN_SERVICE" }, { "expires_at", "2027-03-05T09:30:00Z" },
                { "start_at", "2027-03-05T02:00:00Z" }, { "end_at", "2027-03-05T10:00:00Z" }, { "adults", 2 },
                { "children", 1 }, { "buyer_accepted", true }, { "provider_accepted", "1" },
                { "allowed_actions", Json::array({ "handover", "reject" }) } },
            { QStringLiteral("等待现场交接"), QStringLiteral("现场交接有效至"), QStringLiteral("2027-03-05 17:30（北京时间）"),
                QStringLiteral("2027-03-05 10:00（北京时间）\n至 2027-03-05 18:00（北京时间）"), QStringLiteral("2位成人 · 1位儿童"),
                QStringLiteral("到约定交接时间后请刷新状态，在新人员到场后核验交接码；提前确认方案不会结束当前服务。") },
            { QStringLiteral("方案确认有效至"), QStringLiteral("当前记录暂无可操作事项，可刷新查看最新进度。") },
            { QStringLiteral("验证并接续服务"), QStringLiteral("撤回人员替换") }, {} },
        { "pending, a code without the booking's version",
            { { "status", "pending" }, { "expires_at", "2027-03-05T09:30:00Z" }, { "adults", 0 }, { "children", 2 },
                { "new_provider_name", "阿青" }, { "allowed_actions", Json::array({ "handover_code", "accept", "reject" }) } },
            { QStringLiteral("方案确认有效至"), QStringLiteral("阿青"), QStringLiteral("待确认\n至 待确认"), QStringLiteral("待同步") },
            { QStringLiteral("服务人数"), QStringLiteral("现场交接有效至") },
            { QStringLiteral("接受人员替换"), QStringLiteral("拒绝人员替换") }, { QStringLiteral("出示现场交接码") } },
        { "an unknown status and no actions",
            { { "status", "moved" }, { "expires_at", "2027-03-05T09:30:00Z" }, { "booking_version", 4 } },
            { QStringLiteral("替换状态待核验"), QStringLiteral("请刷新确认最新替换状态。"), QStringLiteral("服务人员替换"),
                QStringLiteral("当前记录暂无可操作事项，可刷新查看最新进度。") },
            { QStringLiteral("方案确认有效至"), QStringLiteral("本次承接报酬"), QStringLiteral("本次服务约定") }, {}, {} },
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.what);
        // Rebuilt for each row so that no field of the row before survives. The version here is
        // the offer's own; booking_version is left out, which is why the handover code button in
        // the second row is expected to be disabled.
        record = Json { { "id", "r1" }, { "booking_id", "b1" }, { "version", 2 } };
        for (auto it = row.fields.begin(); it != row.fields.end(); ++it)
            record[it.key()] = it.value();
        // The container is shared by all rows, and without this the page could draw the record
        // cached for the previous one.
        container.invalidate(companionReplacementDetailProvider);
        const auto page = detailPage();
        // Stops the test here when the read failed, rather than reporting every missing text of
        // the row.
        ASSERT_EQ(page->record()->shown(), CompanionRecordAsync::Shown::content);
        const QStringList shown = texts(page.get());
        for (const QString &text : row.shown)
            EXPECT_TRUE(shown.contains(text)) << text.toStdString();
        for (const QString &text : row.hidden)
            EXPECT_FALSE(shown.contains(text)) << text.toStdString();
        QStringList offered;
        // Picks the action buttons by the prefix of their object names, so other buttons on the
        // page do not enter the count.
        for (QPushButton *candidate : page->findChildren<QPushButton *>(QRegularExpression(QStringLiteral("^companion-replacement-"))))
            if (candidate->isVisibleTo(page.get()))
                offered.append(candidate->text());
        // Catches an action that no list of the row names. The second row, for example, expects 2
        // enabled and 1 disabled, so a fourth button fails it even though the three named ones are
        // right.
        EXPECT_EQ(offered.size(), row.buttons.size() + row.disabled.size()) << offered.join(u',').toStdString();
        for (const QString &text : row.buttons)
            EXPECT_TRUE(button(page.get(), text) && button(page.get(), text)->isEnabled()) << text.toStdString();
        // A disabled action has to be present and visible; a button that is missing altogether
        // fails as well.
        for (const QString &text : row.disabled)
            EXPECT_TRUE(button(page.get(), text) && !button(page.get(), text)->isEnabled()) << text.toStdString();
    }
}

// No offers show the empty panel; from 100 offers on, the list says older ones are not shown.
TEST_F(CompanionReplacementPagesTest, TheListNotesAnEmptyAndALongPage)
{
    // 99 and 100 sit on either side of the limit for the long list note, while 0 and 1 do the same
    // for the empty panel.
    for (const int count : { 0, 1, 99, 100 }) {
        SCOPED_TRACE(count);
        offers = Json::array();
        // Each offer gets an id of its own, r0 to r99 in the longest list.
        for (int i = 0; i < count; ++i)
            offers.push_back(Json { { "id", "r" + std::to_string(i) }, { "status", "pending" } });
        container.invalidate(companionReplacementsProvider);
        // Lives on the stack for one count, so it is destroyed before offers and the provider
        // change for the next.
        CompanionReplacementsPage page(
            std::make_unique<CompanionReplacementsState>(container, std::nullopt, net.clock), nullptr);
        page.resize(440, 844);
        page.show();
        // Both conditions are needed. With a count of 0 the store already matches before anything
        // has loaded, so the count alone could end the wait too early.
        testsupport::runUntil([&] { return page.list()->store().firstPageLoaded() && page.list()->store().count() == count; });
        // At 99 the note must stay hidden and at 100 it must show. Visibility is asked relative to
        // the page, so a hidden parent in between counts as hidden too.
        EXPECT_EQ(page.longListNote()->isVisibleTo(&page), count >= CompanionReplacementsState::kLongList);
        EXPECT_EQ(page.emptyPanel()->isVisibleTo(&page), count == 0);
    }
}

} // namespace
