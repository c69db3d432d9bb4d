/*
 * Takes the feedback widget through a save whose outcome is unknown, using a real controller and
 * repository over a faked HTTP server. A 504 on the command POST leaves a pending command in the
 * controller, and the widget reacts by offering a check. The check's not_found answer replaces
 * that button with a retry, whose enabled state follows the callback passed to the constructor.
 */
#include "components/bookmark/bookmark_operation_feedback.h"

#include "api/bookmark/bookmark_snapshot_json.h"
#include "api/bookmark/network_bookmark_group_repository.h"
#include "api/client/network_client_fixture.h"
#include "stores/bookmark/bookmark_group_controller.h"
#include "support/run_task.h"

#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

using testsupport::FakeResponse;

// The feedback widget is never shown itself, so isVisible would be false for each label.
// isVisibleTo asks instead whether a label would appear if the widget did.
QStringList feedbackTexts(const QWidget &widget)
{
    QStringList out;
    for (const QLabel *label : widget.findChildren<QLabel *>()) {
        if (label->isVisibleTo(&widget))
            out.append(label->text());
    }
    return out;
}

TEST(BookmarkOperationFeedbackTest, FollowsThePendingCommandAndGatesTheRetry)
{
    testsupport::NetworkClientFixture net;
    net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/me/bookmark-groups"),
        FakeResponse::envelope(testsupport::bookmarkSnapshotJson(2, true, 5)));
    auto controller
        = std::make_shared<BookmarkGroupController>(std::make_shared<NetworkBookmarkGroupRepository>(net.client()));
    testsupport::runTask(controller->reload());
    // Being constexpr, it can be read by the lambda below without a capture. False means the retry
    // button must appear but stay disabled.
    constexpr bool retryOpen = false;
    int successes = 0;
    BookmarkOperationFeedback feedback(
        controller, [&successes] { ++successes; }, [] { return retryOpen; });
    EXPECT_TRUE(feedback.isHidden());
    EXPECT_EQ(feedback.button(QStringLiteral("核对保存结果")), nullptr);

    net.server.on(QStringLiteral("POST"), QStringLiteral("/api/v1/me/bookmark-groups/commands"),
        FakeResponse::json(504, { { "code", 50400 } }));
    EXPECT_FALSE(testsupport::runTask(controller->create(QStringLiteral("旅行"))));
    testsupport::drainEvents();
    EXPECT_TRUE(feedbackTexts(feedback).contains(QStringLiteral("保存结果待确认")));
    ASSERT_NE(feedback.button(QStringLiteral("核对保存结果")), nullptr);
    EXPECT_TRUE(feedback.button(QStringLiteral("核对保存结果"))->isEnabled());
    EXPECT_EQ(feedback.button(QStringLiteral("按原内容重试")), nullptr);

    // The id exists only once create has left a pending command, so the lookup route is registered
    // here, before the click that requests it.
    const QString operationId = controller->state().pendingCommand->operationId;
    net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/membership/operations/") + operationId,
        FakeResponse::envelope({ { "operation_id", operationId.toStdString() }, { "state", "not_found" } }));
    feedback.button(QStringLiteral("核对保存结果"))->click();
    testsupport::runUntil([&] { return feedback.button(QStringLiteral("按原内容重试")) != nullptr; });
    EXPECT_TRUE(feedbackTexts(feedback).contains(QStringLiteral("未找到原操作，可按原内容重试")));
    EXPECT_FALSE(feedback.button(QStringLiteral("按原内容重试"))->isEnabled());
    EXPECT_EQ(successes, 0);
}

} // namespace
