/*
 * Checks what the link opener does with a text: it turns an acceptable one into a URL, hands it to
 * a launch function and reports the outcome. The fixture records each launched URL and supplies
 * the time, so the tests need neither a browser nor real delays. Openings are limited by time
 * since the last start, so a test that wants a second launch must first move the clock.
 */
#include "services/chat/chat_link_opener.h"

#include "support/run_task.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using namespace std::chrono_literals;

// An opener over a recording launch and a clock the test moves by hand.
struct OpenerFixture {
    qint64 now = 10'000;
    QList<QUrl> launched;
    // Called at each launch, so a test can replace it between openings to make the next launch
    // fail or throw.
    std::function<bool(const QUrl &)> answer = [](const QUrl &) { return true; };
    // Both lambdas capture this, so the fixture must stay where it was built.
    ChatLinkOpener opener {
        [this](const QUrl &uri) {
            launched.append(uri);
            return answer(uri);
        },
        [this] { return now; },
    };

    ChatLinkOpenResult open(const QString &text, bool external = false)
    {
        return testsupport::runTask(opener.open(text, external), 2s);
    }
};

TEST(ChatLinkOpenerTest, OpensAcceptableLinksInTheSystemBrowser)
{
    OpenerFixture fixture;
    EXPECT_EQ(fixture.open(QStringLiteral("www.example.com/a")), ChatLinkOpenResult::Opened);
    ASSERT_EQ(fixture.launched.size(), 1);
    EXPECT_EQ(fixture.launched[0], QUrl(QStringLiteral("https://www.example.com/a")));

    // Moves past the 500 ms limit; otherwise the second link would be ignored.
    fixture.now += 600;
    EXPECT_EQ(fixture.open(QStringLiteral("https://example.com"), true), ChatLinkOpenResult::Opened);
    EXPECT_EQ(fixture.launched.size(), 2);
}

TEST(ChatLinkOpenerTest, RefusedTextsAreInvalidAndLaunchNothing)
{
    OpenerFixture fixture;
    // In order: an empty text, a scheme that is not for the web, a URL with a user part, and a
    // host hiding a zero-width space.
    for (const QString &text : { QString(), QStringLiteral("ftp://example.com"), QStringLiteral("https://user@a.com"),
             QString::fromUtf16(u"https://exa\u200Bmple.com") }) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(fixture.open(text), ChatLinkOpenResult::Invalid);
    }
    EXPECT_TRUE(fixture.launched.isEmpty());
}

TEST(ChatLinkOpenerTest, ASecondOpeningWithin500MsIsIgnored)
{
    OpenerFixture fixture;
    EXPECT_EQ(fixture.open(QStringLiteral("https://www.marovane.com/")), ChatLinkOpenResult::Opened);
    fixture.now += 499;
    EXPECT_EQ(fixture.open(QStringLiteral("https://www.marovane.com/")), ChatLinkOpenResult::Ignored);
    EXPECT_EQ(fixture.launched.size(), 1);
    // The limit runs from the first opening, and the ignored attempt did not restart it: 499 + 1 =
    // 500 ms is already enough.
    fixture.now += 1;
    EXPECT_EQ(fixture.open(QStringLiteral("https://www.marovane.com/")), ChatLinkOpenResult::Opened);
    EXPECT_EQ(fixture.launched.size(), 2);
}

TEST(ChatLinkOpenerTest, ALaunchThatFailsOrThrowsIsFailed)
{
    OpenerFixture fixture;
    fixture.answer = [](const QUrl &) { return false; };
    EXPECT_EQ(fixture.open(QStringLiteral("https://example.com")), ChatLinkOpenResult::Failed);
    // The failed launch started the limit too, so the clock must move before the throwing launch
    // can be reached.
    fixture.now += 500;
    fixture.answer = [](const QUrl &) -> bool { throw std::runtime_error("no browser"); };
    EXPECT_EQ(fixture.open(QStringLiteral("https://example.com")), ChatLinkOpenResult::Failed);
    // A failed launch still counts as a start.
    EXPECT_EQ(fixture.open(QStringLiteral("https://example.com")), ChatLinkOpenResult::Ignored);
}

} // namespace
