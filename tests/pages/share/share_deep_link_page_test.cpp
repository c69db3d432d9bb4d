/*
 * Checks that the page for a share token recovers from a failed lookup: the first resolve throws,
 * the failure view appears, and a click on retry resolves the target and replaces the location
 * with the post's route. The repository fake picks the outcome by call count, so no network is
 * involved. The work runs on the event loop, which is why the test waits for conditions instead of
 * reading results straight away.
 */
#include "pages/share/share_deep_link_page.h"

#include "api/share/share_repository.h"
#include "stores/navigation/pending_share_link.h"
#include "support/run_task.h"
#include "viewmodels/share/share_deep_link_view_model.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

class FlakyShareRepository final : public ShareRepository {
public:
    int calls = 0;

    QCoro::Task<ShareLink> createLink(ShareTarget) override { co_return ShareLink {}; }
    QCoro::Task<void> recordEvent(qint64, QString, QString) override { co_return; }
    QCoro::Task<ShareTarget> resolveTarget(QString) override
    {
        // Thrown inside the coroutine, so it surfaces where the task is awaited. Call 1 fails;
        // call 2 yields post 7, expected below as /posts/7.
        if (++calls == 1)
            throw std::runtime_error("offline");
        co_return ShareTarget { QStringLiteral("post"), 7 };
    }
};

TEST(ShareDeepLinkPageTest, AFailureShowsRetryAndTheRetryOpensTheTarget)
{
    auto repository = std::make_shared<FlakyShareRepository>();
    QStringList replaced;
    ShareDeepLinkViewModel::Dependencies deps;
    deps.repository = repository;
    deps.session = [] {
        SessionState state = SessionState::empty(1);
        state.accessToken = QStringLiteral("a");
        state.refreshToken = QStringLiteral("r");
        return state;
    };
    deps.pendingShareLink = std::make_shared<PendingShareLink>();
    deps.go = [](const QString &) {};
    // Captures the list by reference; the list is declared before the page and so outlives it.
    deps.replace = [&replaced](const QString &location, const QVariant &) { replaced.append(location); };
    ShareDeepLinkPage page(new ShareDeepLinkViewModel(QStringLiteral("tok"), std::move(deps)));
    page.resize(400, 700);
    EXPECT_FALSE(page.showsFailure());
    page.show();
    testsupport::runUntil([&] { return page.showsFailure(); });
    const auto labels = page.findChildren<QLabel *>();
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [](QLabel *label) { return label->text() == QStringLiteral("内容暂不可用"); }));

    auto *retry = page.findChild<QPushButton *>(QStringLiteral("share-deep-link-retry"));
    ASSERT_TRUE(retry);
    EXPECT_EQ(retry->text(), "重试");
    QTest::mouseClick(retry, Qt::LeftButton);
    testsupport::runUntil([&] { return !replaced.isEmpty(); });
    EXPECT_EQ(replaced, QStringList { QStringLiteral("/posts/7") });
    EXPECT_TRUE(page.showsFailure()) << "the failure view stays until the page is replaced";
}

} // namespace
