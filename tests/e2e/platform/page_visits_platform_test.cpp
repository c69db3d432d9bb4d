// Pages opened and left through the router give back what they took: 林小雨 signs in to the local platform's sample
// world and, once every route was seen once, each of a dozen routes is opened from the shell, shown with its content
// loaded and left again, fifty times in a row. The objects alive after the fiftieth visit may exceed those after the
// first by a small bound only, and the heap in use may not grow by more than a small bound in each half of the
// visits; a route that keeps something of every visit (a widget, a listener on a longer-lived object, a timer, a
// picture in a cache under a name of its own) is named with what grew. No page may ask a font for a point size it
// does not have.
//
// With MAROVANE_PAGE_ROUND_TRIPS set to a number, a second test makes that many round trips through the same routes
// in turn and prints the heap in use after the first, after every route was seen once, and after the last.
#include "e2e/platform/chat_platform_journey.h"

#include "async/fire_and_forget.h"
#include "components/common/nuvo_network_image.h"
#include "components/common/nuvo_spinner.h"
#include "constants/routes/app_routes.h"
#include "pages/membership/membership_module_gate.h"
#include "support/live_objects.h"

#include <QPointer>

#include <cstdio>
#include <mutex>

namespace e2e {
namespace {

// One route of the walk: where the router goes and the page class it shows there.
struct VisitedRoute {
    QString location;
    const char *pageClass;
};

const QList<VisitedRoute> &visitedRoutes()
{
    static const QList<VisitedRoute> routes {
        { AppRoutes::postDetailPath(4), "PostDetailPage" },
        { AppRoutes::creatorDetailPath(10004), "CreatorDetailPage" },
        { AppRoutes::systemMessagesPath(), "NotificationCenterPage" },
        { QStringLiteral("/mine/settings"), "MineSettingsPage" },
        { QStringLiteral("/membership"), "MembershipModuleGate" },
        { QStringLiteral("/companion/bookings"), "CompanionBookingsPage" },
        { AppRoutes::communityDetailPath(201), "CommunityDetailPage" },
        { AppRoutes::publicUserProfilePath(10002), "PublicUserProfilePage" },
        { AppRoutes::chatGroupDetailPath(302), "ChatGroupDetailPage" },
        { AppRoutes::c2cConversationPath(kYizhouImId), "ConversationPage" },
        { AppRoutes::searchResultsPath(QStringLiteral("猫")), "SearchResultsPage" },
        { QStringLiteral("/mine/posts"), "MineCollectionPage" },
    };
    return routes;
}

constexpr int kVisits = 50;
// What fifty visits may leave beyond the first: a few objects that the background work of a signed-in client (the
// social-event poll, the chat socket) makes meanwhile. An object kept per visit is past it.
constexpr qsizetype kObjectBound = 10;
// What the heap may grow by in each half of the visits: the allocator's own slack and the connections the network
// opens and closes as it goes, which come once and not in both halves. A kilobyte and a half kept per visit is past
// it.
constexpr qint64 kHeapBound = 32 * 1024;

// The objects alive and the heap in use at one moment.
struct LiveFigures {
    qsizetype objects = 0;
    QHash<QByteArray, qsizetype> classes;
    qint64 heap = 0;
};

// Warnings of a font asked for a point size it does not have (a pixel-sized font's pointSizeF() is -1), with the
// route that was on screen.
struct FontWarnings {
    std::mutex lock;
    QStringList seen;
    QString route;
    QtMessageHandler previous = nullptr;
};

FontWarnings &fontWarnings()
{
    static FontWarnings warnings;
    return warnings;
}

void recordFontWarning(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    FontWarnings &warnings = fontWarnings();
    if (message.contains(QLatin1String("QFont::setPointSizeF"))) {
        const std::lock_guard guard(warnings.lock);
        warnings.seen.append(warnings.route + QStringLiteral(": ") + message);
    }
    if (warnings.previous)
        warnings.previous(type, context, message);
}

class PageVisitsPlatformJourneyTest : public ChatPlatformJourneyTest {
protected:
    void SetUp() override
    {
        ChatPlatformJourneyTest::SetUp();
        fontWarnings().seen.clear();
        fontWarnings().previous = qInstallMessageHandler(&recordFontWarning);
    }

    void TearDown() override
    {
        ChatPlatformJourneyTest::TearDown();
        qInstallMessageHandler(fontWarnings().previous);
        // Each warning once, with how often it came.
        QStringList distinct;
        for (const QString &warning : std::as_const(fontWarnings().seen)) {
            if (!distinct.contains(warning))
                distinct.append(warning);
        }
        for (QString &warning : distinct)
            warning += QStringLiteral(" (%1 times)").arg(fontWarnings().seen.count(warning));
        EXPECT_TRUE(distinct.isEmpty()) << distinct.join(u'\n').toStdString();
    }

    // Why the page on screen is not yet the route's page at rest with its content, or empty once it is.
    [[nodiscard]] QString notReady(const VisitedRoute &route) const
    {
        QWidget *page = router()->currentPage();
        if (!page || !page->isVisible() || !page->inherits(route.pageClass))
            return QStringLiteral("not the page");
        if (auto *gate = qobject_cast<MembershipModuleGate *>(page); gate && !gate->child())
            return QStringLiteral("gate closed");
        for (NuvoSpinner *spinner : page->findChildren<NuvoSpinner *>())
            if (spinner->isVisible())
                return QStringLiteral("spinner");
        for (NuvoNetworkImage *image : page->findChildren<NuvoNetworkImage *>())
            if (image->isVisible() && image->state() == NuvoNetworkImage::State::Loading)
                return QStringLiteral("picture loading");
        if (HttpTransfer::liveCount() != 0)
            return QStringLiteral("request in flight");
        return {};
    }

    // Opens the route from where the router stands, waits for its content, and leaves it again; the page is gone
    // once this returns. Both steps run from the event loop, as a tap's would: a page that the test itself dropped
    // outside any event would wait for an explicit deferred delete, which the app never sends.
    void visit(const VisitedRoute &route)
    {
        {
            const std::lock_guard guard(fontWarnings().lock);
            fontWarnings().route = route.location;
        }
        const std::shared_ptr<AppRouter> shown = router();
        QMetaObject::invokeMethod(
            shown.get(), [shown, location = route.location] { fireAndForget(shown->push(location)); },
            Qt::QueuedConnection);
        const bool ready = reached([&] { return notReady(route).isEmpty(); }, 30s);
        ASSERT_TRUE(ready) << route.location.toStdString() << ": " << notReady(route).toStdString() << " on "
                           << (router()->currentPage() ? router()->currentPage()->metaObject()->className() : "no page");
        QPointer<QWidget> page = router()->currentPage();
        bool popped = false;
        QMetaObject::invokeMethod(shown.get(), [shown, &popped] { popped = shown->pop(); }, Qt::QueuedConnection);
        ASSERT_TRUE(reached([&] { return popped && page.isNull(); }))
            << route.location.toStdString() << (popped ? " was not destroyed" : " was not popped");
    }

    // Every route once, so what a client keeps for good after a first visit (pictures, fonts, the tab pages, the
    // sign-in's own loads) is in place before anything is counted.
    void warmUp()
    {
        for (const VisitedRoute &route : visitedRoutes())
            ASSERT_NO_FATAL_FAILURE(visit(route));
    }

    // Once the client is quiet (nothing posted or due, deferred deletes run, no request in flight), with the live
    // objects by class when asked. The classes are taken before the heap is read: held on to, they are in every
    // later reading as well, so only what the client keeps tells the readings apart.
    [[nodiscard]] LiveFigures figures(bool withClasses = false) const
    {
        testsupport::runUntilSettled(30s);
        LiveFigures figures;
        figures.objects = census.count();
        if (withClasses)
            figures.classes = census.byClass();
        figures.heap = testsupport::heapInUse();
        return figures;
    }

    testsupport::LiveObjectCensus census;
};

TEST_F(PageVisitsPlatformJourneyTest, FiftyVisitsOfEachRouteKeepNoMoreThanTheFirst)
{
    signInAs(kFirstPhone);
    ASSERT_NO_FATAL_FAILURE(warmUp());
    for (const VisitedRoute &route : visitedRoutes()) {
        SCOPED_TRACE(route.location.toStdString());
        ASSERT_NO_FATAL_FAILURE(visit(route));
        const LiveFigures first = figures(true);
        for (int visitNumber = 2; visitNumber <= kVisits / 2; ++visitNumber)
            ASSERT_NO_FATAL_FAILURE(visit(route));
        const LiveFigures half = figures();
        for (int visitNumber = kVisits / 2 + 1; visitNumber <= kVisits; ++visitNumber)
            ASSERT_NO_FATAL_FAILURE(visit(route));
        LiveFigures last = figures();
        last.classes = census.byClass();
        std::printf("%s: objects %lld, %lld, %lld; heap %lld, %lld, %lld bytes after visits 1, %d, %d\n",
            route.location.toUtf8().constData(), qlonglong(first.objects), qlonglong(half.objects),
            qlonglong(last.objects), qlonglong(first.heap), qlonglong(half.heap), qlonglong(last.heap), kVisits / 2,
            kVisits);
        EXPECT_LE(last.objects - first.objects, kObjectBound)
            << route.location.toStdString()
            << " keeps objects: " << testsupport::censusGrowth(first.classes, last.classes).toStdString();
        // Kept by every visit, the heap grows in both halves; what came once grows in one.
        const qint64 steadyGrowth = std::min(half.heap - first.heap, last.heap - half.heap);
        EXPECT_LE(steadyGrowth, kHeapBound) << route.location.toStdString() << " keeps at least " << steadyGrowth
                                            << " bytes of heap in each " << kVisits / 2 << " visits";
    }
}

TEST_F(PageVisitsPlatformJourneyTest, RoundTripsPrintTheHeapInUse)
{
    const int roundTrips = qEnvironmentVariableIntValue("MAROVANE_PAGE_ROUND_TRIPS");
    if (roundTrips < 1)
        GTEST_SKIP() << "MAROVANE_PAGE_ROUND_TRIPS is not set";
    signInAs(kFirstPhone);
    testsupport::runUntilSettled(30s);
    const QList<VisitedRoute> &routes = visitedRoutes();
    LiveFigures first;
    LiveFigures afterCycle;
    for (int trip = 1; trip <= roundTrips; ++trip) {
        ASSERT_NO_FATAL_FAILURE(visit(routes[(trip - 1) % routes.size()]));
        if (trip == 1)
            first = figures();
        if (trip == routes.size())
            afterCycle = figures(true);
    }
    LiveFigures last = figures();
    last.classes = census.byClass();
    std::printf("heap in use after round trip 1: %.2f MiB; after %lld (every route once): %.2f MiB; after %d: %.2f MiB\n"
                "objects alive after round trip 1: %lld; after %lld: %lld; after %d: %lld\n"
                "grown since every route was seen once: %s\n",
        first.heap / 1048576.0, qlonglong(routes.size()), afterCycle.heap / 1048576.0, roundTrips,
        last.heap / 1048576.0, qlonglong(first.objects), qlonglong(routes.size()), qlonglong(afterCycle.objects),
        roundTrips, qlonglong(last.objects), testsupport::censusGrowth(afterCycle.classes, last.classes).constData());
}

} // namespace
} // namespace e2e
