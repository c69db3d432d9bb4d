/*
 * Exercises desktop toasts over D-Bus without touching the session bus of the machine. Each test
 * starts a private bus, in most cases registers a fake notification service on it, and hands the
 * bus address to the facility. The facility is initialised with a registration and a click
 * callback first, then shows toasts that the fake service records. Clicks sent by the service
 * travel back over the bus to the callback with the argument of the toast.
 */
#include "platform/notifier/freedesktop_toast_facility.h"

#include "support/private_session_bus.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

namespace {

using testsupport::FakeNotificationService;
using testsupport::PrivateSessionBus;

const ToastRegistration kRegistration { QStringLiteral("MaroVane"), QStringLiteral("com.pelvorix.cobo"),
    QStringLiteral("C62D5F3A-4AE9-4BFD-B72D-4B9B066DEAAC") };

TEST(FreedesktopToastFacilityTest, ShowsThroughTheNotificationServiceAndAnswersItsDefaultAction)
{
    PrivateSessionBus bus;
    ASSERT_TRUE(bus.isRunning());
    FakeNotificationService service(bus.address());
    ASSERT_TRUE(service.isRegistered());
    FreedesktopToastFacility facility(bus.address());
    QStringList clicked;
    ASSERT_TRUE(testsupport::runTask(
        facility.initialise(kRegistration, [&clicked](const QString &argument) { clicked.append(argument); })));

    testsupport::runTask(facility.show(ToastRequest { 7, QStringLiteral("MaroVane 新消息"),
        QStringLiteral("你收到一条新消息"), true, QStringLiteral("first") }));
    testsupport::runTask(facility.show(ToastRequest { 8, QStringLiteral("MaroVane 事务通知"),
        QStringLiteral("你有新的群事务，请打开查看"), false, QStringLiteral("second") }));
    ASSERT_EQ(service.notifications().size(), 2);
    const testsupport::FakeNotification first = service.notifications().constFirst();
    EXPECT_EQ(first.appName, QStringLiteral("MaroVane"));
    EXPECT_EQ(first.summary, QStringLiteral("MaroVane 新消息"));
    EXPECT_EQ(first.body, QStringLiteral("你收到一条新消息"));
    // A notification's actions alternate key and label, so index 0 holds the first key; value()
    // gives an empty string instead of asserting when the list is empty.
    EXPECT_EQ(first.actions.value(0), QStringLiteral("default"));
    // The fourth field of the request ends up in this hint: true for toast 7, false for toast 8. A
    // missing hint would read as false too.
    EXPECT_TRUE(first.hints.value(QStringLiteral("suppress-sound")).toBool());
    EXPECT_FALSE(service.notifications().at(1).hints.value(QStringLiteral("suppress-sound")).toBool());

    // Showing under an id again replaces that notification; its click hands back the newer argument.
    testsupport::runTask(facility.show(ToastRequest { 8, QStringLiteral("MaroVane 事务通知"),
        QStringLiteral("你有新的群事务，请打开查看"), false, QStringLiteral("third") }));
    ASSERT_EQ(service.notifications().size(), 3);
    // The service hands out its own ids, distinct from the request's 8, so the facility has to
    // remember which one it got in order to name it in replacesId.
    const uint replaced = service.notifications().at(1).id;
    EXPECT_EQ(service.notifications().at(2).replacesId, replaced);

    // A foreign action key and an unknown id must not reach the callback. They are sent ahead of
    // the two real clicks, so a wrongly delivered one would show up in the compared list.
    service.click(first.id, QStringLiteral("other-action"));
    service.click(9999);
    service.click(replaced);
    service.click(first.id);
    // Clicks arrive asynchronously, so the event loop has to run until both are in.
    testsupport::runUntil([&] { return clicked.size() == 2; });
    EXPECT_EQ(clicked, (QStringList { QStringLiteral("third"), QStringLiteral("first") }));
}

// A message's text reaches a service that reads markup in the body escaped, so it shows as the sender wrote it (and
// a picture it names is not loaded); a service that reads none gets it as it is. The title is plain text for both.
TEST(FreedesktopToastFacilityTest, TheBodyIsEscapedForAServiceThatReadsMarkup)
{
    const QString title = QStringLiteral("<b>粗体</b>阿木");
    const QString body = QStringLiteral("<img src=\"/etc/hostname\"><b>粗体</b> & 更多");
    for (const bool markup : { true, false }) {
        SCOPED_TRACE(markup);
        PrivateSessionBus bus;
        ASSERT_TRUE(bus.isRunning());
        // The announced capabilities are what differs between the two passes; a new bus and
        // service per pass keep the first from influencing the second.
        FakeNotificationService service(bus.address(), markup ? QStringList { QStringLiteral("body-markup") } : QStringList());
        ASSERT_TRUE(service.isRegistered());
        FreedesktopToastFacility facility(bus.address());
        ASSERT_TRUE(testsupport::runTask(facility.initialise(kRegistration, [](const QString &) {})));
        testsupport::runTask(facility.show(ToastRequest { 1, title, body, true, QStringLiteral("first") }));
        ASSERT_EQ(service.notifications().size(), 1);
        EXPECT_EQ(service.notifications().constFirst().summary, title);
        // Escaping covers the ampersand as well as brackets and quotes: "& 更多" becomes "&amp; 更多".
        EXPECT_EQ(service.notifications().constFirst().body,
            markup ? QStringLiteral("&lt;img src=&quot;/etc/hostname&quot;&gt;&lt;b&gt;粗体&lt;/b&gt; &amp; 更多") : body);
    }
}

TEST(FreedesktopToastFacilityTest, InitialisationFailsWhereNoServiceAnswers)
{
    PrivateSessionBus bus;
    ASSERT_TRUE(bus.isRunning());
    // Here the bus answers but nobody owns the notification service. Initialisation reports that
    // as false, while showing a toast afterwards throws.
    FreedesktopToastFacility facility(bus.address());
    EXPECT_FALSE(testsupport::runTask(facility.initialise(kRegistration, [](const QString &) {})));
    EXPECT_THROW(testsupport::runTask(facility.show(ToastRequest { 1, QStringLiteral("t"), QStringLiteral("b"),
                     false, QStringLiteral("x") })),
        std::runtime_error);

    // No bus exists at this address, and that too comes back as false, not as an exception.
    FreedesktopToastFacility disconnected(QStringLiteral("unix:path=/nonexistent/marovane-bus"));
    EXPECT_FALSE(testsupport::runTask(disconnected.initialise(kRegistration, [](const QString &) {})));
}

} // namespace
