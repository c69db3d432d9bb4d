/*
 * Checks how a home banner's target is turned into an action. HomeOperationTarget::of() is tried
 * on its own with a table of banners. HomeOperationOpening::open() is then run with a recording
 * navigator and a launcher that only counts, so a push, a launched address and a refused address
 * can be told apart without leaving the test.
 */
#include "viewmodels/home/home_operation_target.h"
#include "components/home/home_operation_opening.h"

#include "api/home/home_content.h"
#include "components/common/nuvo_toast.h"
#include "components/common/nuvo_toast_message.h"
#include "services/home/banner_url_opener.h"
#include "utils/route_navigator.h"

#include "support/run_task.h"

#include <QPromise>
#include <QWidget>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

HomeBanner homeTarget(std::optional<QString> type, std::optional<qint64> creatorId = {},
    std::optional<qint64> activityId = {}, std::optional<QString> url = {})
{
    HomeBanner banner;
    banner.targetType = std::move(type);
    banner.creatorId = creatorId;
    banner.activityId = activityId;
    banner.targetUrl = std::move(url);
    return banner;
}

TEST(HomeOperationTargetTest, EachTargetTypeOpensItsPlace)
{
    using Kind = HomeOperationTarget::Kind;
    struct Row {
        HomeBanner banner;
        Kind kind;
        QString location;
    };
    // The type decides and the ids only fill it in: an activity without an id falls back to the
    // general activity page, a creator without one opens nothing, and ids given with the type post
    // or with no type are ignored.
    const QList<Row> rows {
        { homeTarget(QStringLiteral("creator"), 15), Kind::Push, QStringLiteral("/creators/15") },
        { homeTarget(QStringLiteral("creator")), Kind::Nothing, {} },
        { homeTarget(QStringLiteral("activity"), {}, 8), Kind::Push, QStringLiteral("/activities/8") },
        { homeTarget(QStringLiteral("activity")), Kind::Push, QStringLiteral("/home/activity") },
        { homeTarget(QStringLiteral("url"), {}, {}, QStringLiteral("https://marovane.com/a")), Kind::ExternalUrl, {} },
        { homeTarget(QStringLiteral("post"), 3, 4), Kind::Nothing, {} },
        { homeTarget(std::nullopt, 3), Kind::Nothing, {} },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.banner.targetType.value_or(QStringLiteral("<none>")).toStdString());
        const HomeOperationTarget target = HomeOperationTarget::of(row.banner);
        EXPECT_EQ(target.kind, row.kind);
        EXPECT_EQ(target.location, row.location);
    }
    // Row 4 is the url row. Its location stays empty, so the address is checked apart from the
    // table.
    EXPECT_EQ(HomeOperationTarget::of(rows.at(4).banner).url, QStringLiteral("https://marovane.com/a"));
}

// Records the location and finishes at once with an empty result, so a push is not left waiting
// for a page to close.
class RecordingHomeNavigator final : public RouteNavigator {
public:
    QCoro::Task<QVariant> push(QString location, QVariant) override
    {
        pushed << location;
        co_return QVariant();
    }
    QStringList pushed;
};

TEST(HomeOperationTargetTest, ARefusedAddressShowsTheToastAndAPushGoesThroughTheGuard)
{
    RecordingHomeNavigator navigator;
    QWidget context;
    context.resize(390, 600);
    context.show();
    int launches = 0;
    // Returning true stands for a successful launch. The count stays at zero when an address is
    // refused before the launcher is reached.
    auto opener = std::make_shared<BannerUrlOpener>(QStringLiteral("marovane.com"), [&](const QUrl &) {
        ++launches;
        return true;
    });
    const HomeOperationOpening::Launch launch = [opener](std::optional<QString> url) { return opener->open(std::move(url)); };
    testsupport::runTask(HomeOperationOpening::open(&navigator, &context, launch,
        homeTarget(QStringLiteral("url"), {}, {}, QStringLiteral("http://marovane.com/a"))));
    EXPECT_EQ(launches, 0);
    ASSERT_TRUE(NuvoToast::current());
    EXPECT_EQ(NuvoToast::current()->message(), HomeOperationOpening::kCannotOpenLink);

    // Reset so that the opening before cannot make the guard hold back the next one, which follows
    // at once.
    navigator.navigationGuard().reset();
    testsupport::runTask(HomeOperationOpening::open(&navigator, &context, launch,
        homeTarget(QStringLiteral("url"), {}, {}, QStringLiteral("https://www.marovane.com/a"))));
    EXPECT_EQ(launches, 1);

    navigator.navigationGuard().reset();
    testsupport::runTask(HomeOperationOpening::open(&navigator, &context, launch, homeTarget(QStringLiteral("creator"), 5)));
    // One entry only: neither url opening pushed a route.
    EXPECT_EQ(navigator.pushed, QStringList { QStringLiteral("/creators/5") });
}

} // namespace
