/*
 * Submits the sheet to a loopback server that never answers, which holds it in its submitting
 * state, and then tries to close it. A flag set from the finished signal records any closing. The
 * sheet has to be ended by hand at the end, because its result is a task still to be awaited.
 */
#include "pages/mine/cancel_account_sheet.h"

#include "api/client/network_client_fixture.h"
#include "api/client/network_client_providers.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "stores/onboarding/intro_guide_providers.h"
#include "support/run_task.h"
#include "viewmodels/mine/cancel_account_view_model.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// While the cancellation request runs the sheet stays: neither Escape, nor a tap on the barrier, nor "取消" closes
// it, so an account the server removed is always signed out on this device.
TEST(CancelAccountSheetTest, TheSheetCannotBeDismissedWhileTheRequestRuns)
{
    NetworkClientFixture net;
    net.server.on(QStringLiteral("POST"), QStringLiteral("/api/v1/me/account-cancellations"), FakeResponse::never());
    ProviderContainer container { {
        initialIntroGuideVersionProvider.overrideWithValue(1),
        networkClientProvider.overrideWithValue(net.client()),
    } };
    container.read(sessionStoreProvider.notifier())
        ->setSession(QStringLiteral("a77"), QStringLiteral("entry_home"), QStringLiteral("r"),
            { .persist = false, .startsNewAuthentication = true, .userId = QStringLiteral("77") });
    QWidget window;
    window.resize(440, 844);
    window.show();
    auto *sheet = new CancelAccountSheet(&window, std::make_unique<CancelAccountViewModel>(container));
    bool closed = false;
    QObject::connect(sheet, &NuvoOverlay::finished, [&closed](std::optional<int>) { closed = true; });
    auto asking = sheet->result();
    runUntil([&] { return sheet->isVisible(); });
    QTest::keyClicks(sheet->passwordField(), QStringLiteral("secret"));
    sheet->consentToggle()->setChecked(true);
    QTest::mouseClick(sheet->submitButton(), Qt::LeftButton);
    // Both conditions are needed: the flag alone could be set before the request has reached the
    // server, and the attempts below are about a request under way.
    runUntil([&] { return sheet->viewModel()->state().submitting && net.server.requests().size() == 1; });

    QTest::keyClick(sheet, Qt::Key_Escape);
    // The point lies 4 pixels in from the corner of the sheet, which is where the barrier is
    // tapped.
    QTest::mouseClick(sheet, Qt::LeftButton, Qt::NoModifier, QPoint(4, 4));
    QTest::mouseClick(sheet->backButton(), Qt::LeftButton);
    drainEvents();
    EXPECT_FALSE(closed);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_FALSE(sheet->submitButton()->isEnabled());
    // finish() closes the sheet directly, not by one of the refused ways. Without it runTask would
    // wait for a result that no answer can bring.
    sheet->finish(std::nullopt);
    (void)runTask(std::move(asking));
}

} // namespace
