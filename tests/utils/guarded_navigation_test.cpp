#include "utils/guarded_navigation.h"

#include "async/event_loop.h"
#include "support/run_task.h"

#include <QFuture>
#include <QPromise>
#include <QStringList>

#include <qcoro/qcorofuture.h>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

namespace {

using namespace Qt::Literals::StringLiterals;

// Records pushes; each pushed page stays until the test pops it with a result.
class FakeNavigator final : public RouteNavigator {
public:
    QCoro::Task<QVariant> push(QString location, QVariant extra) override
    {
        pushed.append(location);
        extras.append(extra);
        auto page = std::make_shared<QPromise<QVariant>>();
        page->start();
        pages.push_back(page);
        const QFuture<QVariant> result = page->future();
        co_return co_await result;
    }

    void pop(qsizetype index, const QVariant &result)
    {
        pages.at(index)->addResult(result);
        pages.at(index)->finish();
    }

    QStringList pushed;
    QVariantList extras;
    std::vector<std::shared_ptr<QPromise<QVariant>>> pages;
};

// A modal that stays open until the test closes it.
struct Modal {
    std::shared_ptr<QPromise<int>> promise;
    int opened = 0;

    [[nodiscard]] auto show()
    {
        return [this]() -> QCoro::Task<int> {
            ++opened;
            promise = std::make_shared<QPromise<int>>();
            promise->start();
            const QFuture<int> closed = promise->future();
            co_return co_await closed;
        };
    }
    void close(int value)
    {
        promise->addResult(value);
        promise->finish();
    }
};

TEST(GuardedNavigationTest, DoubleTapPushesOnceAndGoingBackFreesTheGuard)
{
    FakeNavigator navigator;
    auto first = GuardedNavigation::pushGuarded(&navigator, u"/posts/1"_s, 42);
    auto second = GuardedNavigation::pushGuarded(&navigator, u"/posts/1"_s);
    EXPECT_TRUE(second.isReady());
    EXPECT_FALSE(testsupport::runTask(std::move(second)).isValid());
    EXPECT_EQ(navigator.pushed, QStringList { u"/posts/1"_s });
    EXPECT_EQ(navigator.extras.value(0), QVariant(42));
    EXPECT_FALSE(navigator.navigationGuard().isRunning()) << "the guarded action only starts the push";

    navigator.pop(0, u"done"_s);
    EXPECT_EQ(testsupport::runTask(std::move(first)), QVariant(u"done"_s));

    // Back on the first page: the next push works at once, without waiting for the interval.
    auto again = GuardedNavigation::pushGuarded(&navigator, u"/posts/2"_s);
    EXPECT_EQ(navigator.pushed.size(), 2);
    navigator.pop(1, {});
    EXPECT_FALSE(testsupport::runTask(std::move(again)).isValid());
}

TEST(GuardedNavigationTest, ModalRefusesTapsWhileOpenAndFreesOnClose)
{
    FakeNavigator navigator;
    Modal modal;
    auto open = GuardedNavigation::runGuardedModal(&navigator, modal.show());
    for (int tap = 0; tap < 3; ++tap)
        EXPECT_EQ(testsupport::runTask(GuardedNavigation::runGuardedModal(&navigator, modal.show())), std::nullopt);
    EXPECT_EQ(modal.opened, 1);

    // Pushes use their own guard, so a page may open while the modal is shown.
    auto page = GuardedNavigation::pushGuarded(&navigator, u"/search"_s);
    EXPECT_EQ(navigator.pushed.size(), 1);

    modal.close(3);
    EXPECT_EQ(testsupport::runTask(std::move(open)), std::optional(3));
    auto reopened = GuardedNavigation::runGuardedModal(&navigator, modal.show());
    EXPECT_EQ(modal.opened, 2);
    modal.close(4);
    EXPECT_EQ(testsupport::runTask(std::move(reopened)), std::optional(4));

    navigator.pop(0, {});
    (void)testsupport::runTask(std::move(page));
}

TEST(GuardedNavigationTest, FailingModalFreesTheGuard)
{
    FakeNavigator navigator;
    auto failing = GuardedNavigation::runGuardedModal(&navigator, []() -> QCoro::Task<int> {
        co_await afterCurrentEvent();
        throw std::runtime_error("dialog failed");
    });
    EXPECT_THROW(testsupport::runTask(std::move(failing)), std::runtime_error);
    Modal modal;
    auto next = GuardedNavigation::runGuardedModal(&navigator, modal.show());
    EXPECT_EQ(modal.opened, 1);
    modal.close(1);
    EXPECT_EQ(testsupport::runTask(std::move(next)), std::optional(1));
}

TEST(GuardedNavigationTest, GoneNavigatorDoesNothing)
{
    QPointer<RouteNavigator> gone;
    {
        FakeNavigator navigator;
        gone = &navigator;
    }
    EXPECT_FALSE(testsupport::runTask(GuardedNavigation::pushGuarded(gone, u"/home"_s)).isValid());
    Modal modal;
    EXPECT_EQ(testsupport::runTask(GuardedNavigation::runGuardedModal(gone, modal.show())), std::nullopt);
    bool ran = false;
    testsupport::runTask(GuardedNavigation::runGuardedNavigation(gone, [&ran] { ran = true; }));
    EXPECT_FALSE(ran);
    EXPECT_EQ(modal.opened, 0);
}

TEST(GuardedNavigationTest, RunGuardedNavigationSharesThePushGuard)
{
    FakeNavigator navigator;
    int runs = 0;
    testsupport::runTask(GuardedNavigation::runGuardedNavigation(&navigator, [&runs] { ++runs; }));
    testsupport::runTask(GuardedNavigation::runGuardedNavigation(&navigator, [&runs] { ++runs; }));
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(testsupport::runTask(GuardedNavigation::pushGuarded(&navigator, u"/home"_s)).isValid());
    EXPECT_TRUE(navigator.pushed.isEmpty());
}

} // namespace
