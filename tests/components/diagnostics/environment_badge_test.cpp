/*
 * Follows a diagnostic badge from the taps that enable it, through its size and stored position,
 * to the host that draws it, lets it be dragged and opens its dialog. The first three tests use
 * the trigger, the geometry and the position alone, with a fake clock and preferences in memory.
 * The host tests share state and preferences through the fixture, so what one host saves can be
 * read by the next. A host reads its stored position only once events have run, so most of these
 * tests drain events before they act.
 */
#include "components/diagnostics/environment_badge.h"
#include "components/diagnostics/environment_badge_geometry.h"
#include "components/diagnostics/environment_badge_host.h"
#include "components/diagnostics/environment_badge_position.h"
#include "components/diagnostics/environment_diagnostic_trigger.h"
#include "platform/storage/in_memory_preferences_store.h"
#include "viewmodels/diagnostics/environment_badge_state.h"

#include "support/fake_clock.h"
#include "support/run_task.h"

#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

TEST(EnvironmentDiagnosticTriggerTest, FiveTapsWithinThreeSecondsEnableTheBadge)
{
    struct Case {
        const char *name;
        std::vector<std::chrono::milliseconds> gaps; // before each tap after the first
        bool enabled;
    };
    // Four gaps make five taps. The first row adds up to 700 × 3 + 800 = 2900 ms and the second to
    // exactly 3000 ms, which still counts. The third reaches 3100 ms, so its last tap comes too
    // late.
    const std::vector<Case> cases {
        {"five taps in 2.9 s", {700ms, 700ms, 700ms, 800ms}, true},
        {"fifth tap at exactly 3 s", {1000ms, 1000ms, 500ms, 500ms}, true},
        {"four taps, then one 3.1 s after the first", {100ms, 100ms, 100ms, 2800ms}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::FakeClock clock;
        int enabled = 0;
        EnvironmentDiagnosticTrigger trigger(new QLabel(QStringLiteral("版本")), [&] { ++enabled; }, clock);
        // The first tap starts the series at the clock's present time. Each later tap first
        // advances the clock by its gap, so the test never really waits.
        trigger.registerTap();
        for (const auto gap : c.gaps) {
            clock.advance(gap);
            trigger.registerTap();
        }
        // The callback runs once on success and the count returns to 0, so a further tap would
        // begin a new series.
        EXPECT_EQ(enabled, c.enabled ? 1 : 0);
        // The slow last tap began a new series of one.
        EXPECT_EQ(trigger.tapCount(), c.enabled ? 0 : 1);
    }
}

TEST(EnvironmentBadgeGeometryTest, BadgeGrowsWithTheTextScaleButNeverPastTheWindow)
{
    struct Case {
        qreal scale;
        QSizeF window;
        QSizeF badge;
    };
    // The width grows as 72 × scale: 144 at scale 2, but at scale 3 the 216 is cut to the 150 px
    // window. The heights 56 and 84 are 28 × scale, while at scale 1 the badge is 48 high, not 28.
    const std::vector<Case> cases {
        {1, {390, 844}, {72, 48}},
        {2, {390, 844}, {144, 56}},
        {3, {150, 844}, {150, 84}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.scale);
        EnvironmentBadgeGeometry::Input input;
        input.available = c.window;
        input.textScale = c.scale;
        const EnvironmentBadgeGeometry geometry = EnvironmentBadgeGeometry::compute(input);
        EXPECT_EQ(geometry.badge, c.badge);
        // For the 150 px window the badge fills the full width, so there is no room for margins.
        // The range of x must still not turn inside out, or clamping a position to it would have
        // no meaning.
        EXPECT_GE(geometry.maxX, geometry.minX);
        EXPECT_LE(geometry.maxX + geometry.badge.width(), c.window.width());
    }
    EnvironmentBadgeGeometry::Input input;
    input.available = QSizeF(390, 844);
    const EnvironmentBadgeGeometry geometry = EnvironmentBadgeGeometry::compute(input);
    // Docked right, x is 390 - 72 - 8 = 310. The fraction runs over the free height of 844 - 48 -
    // 8 - 8 = 780, so 0.35 gives y = 8 + 273 = 281.
    EXPECT_EQ(geometry.resting(true, 0.35), QPointF(390 - 72 - 8, 8 + (844 - 48 - 8 - 8) * 0.35));
}

TEST(EnvironmentBadgePositionTest, OnlyTwoTextsWithAFiniteNumberAreRead)
{
    struct Case {
        const char *name;
        QStringList stored;
        std::optional<EnvironmentBadgePosition> read;
    };
    // A number outside the range is still accepted and pulled back, so 1.7 becomes 1.0. The text
    // "inf" needs a row of its own because Qt parses it as a valid double, so a check on parsing
    // alone would let it through.
    const std::vector<Case> cases {
        {"left at 0.6", {QStringLiteral("left"), QStringLiteral("0.6")}, EnvironmentBadgePosition {false, 0.6}},
        {"clamped", {QStringLiteral("right"), QStringLiteral("1.7")}, EnvironmentBadgePosition {true, 1.0}},
        {"one item", {QStringLiteral("left")}, std::nullopt},
        {"not a number", {QStringLiteral("left"), QStringLiteral("middle")}, std::nullopt},
        {"infinite", {QStringLiteral("left"), QStringLiteral("inf")}, std::nullopt},
        {"three items", {QStringLiteral("left"), QStringLiteral("0.2"), QStringLiteral("x")}, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        InMemoryPreferencesStore preferences;
        ASSERT_TRUE(preferences.setStringList(EnvironmentBadgePosition::kKey, c.stored));
        EXPECT_EQ(EnvironmentBadgePosition::read(preferences), c.read);
    }
}

class EnvironmentBadgeHostTest : public ::testing::Test {
protected:
    // Builds a shown host on the fixture's shared state and preferences. Passing nullopt stands
    // for a route without a name. The host must not outlive the test, because its callbacks write
    // into the fixture's members.
    std::unique_ptr<EnvironmentBadgeHost> makeHost(std::optional<QString> routeName = QStringLiteral("mine-about"))
    {
        EnvironmentBadgeHost::Environment environment;
        environment.state = state;
        environment.preferences = preferences;
        // Captures the name by value, since the host calls this long after makeHost has returned.
        environment.currentRouteName = [routeName] { return routeName; };
        environment.openFeedback = [this](const QString &text) { feedback.append(text); };
        // The page is taken by value, so it lives in the coroutine's own frame for as long as the
        // task runs. The lambda captures nothing that could be gone by then.
        environment.dialog.collect = [](QString page) -> QCoro::Task<QString> {
            co_return QStringLiteral("页面：") + page;
        };
        // Records the text before it reports the result, so failed attempts are listed too. The
        // flag is read at each call, which lets a test change the outcome between two clicks.
        environment.dialog.copy = [this](const QString &text) {
            copied.append(text);
            return copySucceeds;
        };
        auto host = std::make_unique<EnvironmentBadgeHost>(new QLabel(QStringLiteral("页面")), &navigator, environment);
        host->resize(390, 844);
        host->show();
        return host;
    }

    // Searches from the top-level window, not from the host, so the dialog's widgets are found
    // wherever they sit in that window.
    template<class T> static T *find(EnvironmentBadgeHost &host, const QString &name)
    {
        return host.window()->findChild<T *>(name);
    }

    QObject navigator;
    std::shared_ptr<EnvironmentBadgeState> state = std::make_shared<EnvironmentBadgeState>();
    std::shared_ptr<InMemoryPreferencesStore> preferences = std::make_shared<InMemoryPreferencesStore>();
    QStringList feedback;
    QStringList copied;
    bool copySucceeds = true;
};

TEST_F(EnvironmentBadgeHostTest, DragToTheLeftHalfSnapsLeftAndTheNextRunRestoresIt)
{
    state->enable();
    qreal releaseY = 0;
    {
        // The inner scope destroys the first host before the second is made. The saved preferences
        // are then the only way for the position to reach the next run.
        auto host = makeHost();
        testsupport::drainEvents();
        EXPECT_TRUE(host->badge()->isVisible());
        EXPECT_TRUE(host->dockRight());
        EXPECT_DOUBLE_EQ(host->fraction(), 0.35);

        const EnvironmentBadgeGeometry geometry = host->geometryNow();
        const QPointF start = host->drawnPosition();
        host->dragBy(QPointF(-300, 100));
        // The expected place goes through the same clamp, so the check also holds if the drag
        // would carry the badge past its allowed range.
        EXPECT_EQ(host->drawnPosition(), geometry.clamp(start + QPointF(-300, 100)));
        releaseY = host->drawnPosition().y();
        host->endDrag();
        EXPECT_FALSE(host->dockRight());
        EXPECT_EQ(host->drawnPosition(), QPointF(geometry.minX, releaseY));
        // Widgets sit on whole pixels while the drawn position is fractional, so the expected
        // point is rounded before the comparison.
        EXPECT_EQ(host->badge()->geometry().topLeft(), QPointF(geometry.minX, releaseY).toPoint());
        const auto saved = preferences->getStringList(EnvironmentBadgePosition::kKey);
        ASSERT_TRUE(saved.has_value());
        EXPECT_EQ(saved->first(), QStringLiteral("left"));
    }
    auto next = makeHost();
    testsupport::drainEvents();
    EXPECT_FALSE(next->dockRight());
    EXPECT_EQ(next->drawnPosition().x(), next->geometryNow().minX);
    // The height is stored as a fraction in text and worked out again on reading, so a small
    // rounding difference is allowed.
    EXPECT_NEAR(next->drawnPosition().y(), releaseY, 0.01);
}

TEST_F(EnvironmentBadgeHostTest, DragBeforeTheStoredPositionWasReadKeepsTheDraggedPlace)
{
    // The stored left side differs from the default right side, so a late read that overrode the
    // drag would show in both the dock side and the position.
    EnvironmentBadgePosition {false, 0.9}.save(*preferences);
    state->enable();
    auto host = makeHost();
    host->dragBy(QPointF(0, -100)); // before the deferred read
    host->endDrag();
    const QPointF dropped = host->drawnPosition();
    testsupport::drainEvents();
    EXPECT_TRUE(host->dockRight());
    EXPECT_EQ(host->drawnPosition(), dropped);

    // A cancelled drag snaps back and saves nothing.
    const auto before = preferences->getStringList(EnvironmentBadgePosition::kKey);
    // A drag this far left would change the dock side if it were ended, so the cancel has
    // something real to undo.
    host->dragBy(QPointF(-300, 0));
    host->cancelDrag();
    EXPECT_EQ(host->drawnPosition(), dropped);
    EXPECT_EQ(preferences->getStringList(EnvironmentBadgePosition::kKey), before);
}

TEST_F(EnvironmentBadgeHostTest, DialogHidesTheBadgeWhileOpenAndCopiesTheReport)
{
    state->enable();
    auto host = makeHost(std::nullopt);
    testsupport::drainEvents();
    host->openDialog();
    testsupport::drainEvents();
    EXPECT_TRUE(host->isDialogOpen());
    EXPECT_FALSE(host->badge()->isVisible());

    auto *text = find<QLabel>(*host, QStringLiteral("environment-diagnostic-text"));
    ASSERT_NE(text, nullptr);
    // The report is collected by a coroutine, so the label first shows a placeholder. Comparing
    // the text before it changes would test the placeholder.
    testsupport::runUntil([&] { return text->text() != QStringLiteral("读取中…"); }, 2s);
    EXPECT_EQ(text->text(), QStringLiteral("页面：未知")); // the route has no name

    auto *copy = find<QPushButton>(*host, QStringLiteral("environment-diagnostic-copy"));
    ASSERT_NE(copy, nullptr);
    // Fails first and then succeeds on the same button. A failed copy must leave the button usable
    // and the dialog open, and the retry must send the same report.
    copySucceeds = false;
    copy->click();
    EXPECT_EQ(copy->text(), QStringLiteral("复制失败，请重试"));
    copySucceeds = true;
    copy->click();
    EXPECT_EQ(copy->text(), QStringLiteral("已复制"));
    EXPECT_EQ(copied, (QStringList {QStringLiteral("页面：未知"), QStringLiteral("页面：未知")}));
    EXPECT_TRUE(host->isDialogOpen());

    find<QPushButton>(*host, QStringLiteral("environment-diagnostic-close"))->click();
    // Closing isn't finished when click() returns, and the badge comes back only after the dialog
    // is gone, so the test waits before checking it.
    testsupport::runUntil([&] { return !host->isDialogOpen(); }, 2s);
    EXPECT_TRUE(host->badge()->isVisible());
}

TEST_F(EnvironmentBadgeHostTest, HideLabelHidesTheBadgeAndFeedbackCarriesTheReport)
{
    state->enable();
    auto host = makeHost();
    testsupport::drainEvents();
    host->openDialog();
    testsupport::drainEvents();
    find<QPushButton>(*host, QStringLiteral("environment-diagnostic-hide"))->click();
    // Hiding does two things: it closes the dialog and turns the shared state off. The badge
    // therefore stays hidden after the close, unlike with the close button.
    testsupport::runUntil([&] { return !host->isDialogOpen(); }, 2s);
    EXPECT_FALSE(state->isShown());
    EXPECT_FALSE(host->badge()->isVisible());

    // Enabling again allows a second dialog on the same host, which must work as the first one
    // did.
    state->enable();
    host->openDialog();
    testsupport::drainEvents();
    auto *feedbackButton = find<QPushButton>(*host, QStringLiteral("environment-diagnostic-feedback"));
    ASSERT_NE(feedbackButton, nullptr);
    // The feedback button stays disabled until the report is ready. A click on a disabled button
    // does nothing, so without this wait no feedback would be sent.
    testsupport::runUntil([&] { return feedbackButton->isEnabled(); }, 2s);
    feedbackButton->click();
    testsupport::runUntil([&] { return !host->isDialogOpen(); }, 2s);
    EXPECT_EQ(feedback, QStringList {QStringLiteral("页面：mine-about")});
    EXPECT_TRUE(host->badge()->isVisible());
}

} // namespace
