/*
 * Walks through pinned messages in a group: the banner above the timeline, stepping to the next
 * pin, and the list sheet. Twelve real group messages are loaded first, and two of them are then
 * turned into pins in the fake server's answer. The test reads both the widgets and the page's pin
 * state, so a label that lags behind the state shows up. Along the way it can save pictures at a
 * narrow and a wide size.
 */
#include "pages/messages/conversation_page_router_fixture.h"

#include "components/messages/group_pinned_message_banner.h"
#include "components/messages/group_pinned_message_list_sheet.h"
#include "components/messages/message_timeline_view.h"

#include <QDir>
#include <QLabel>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

using namespace conversationpageroutertest;

// Pictures for a person to look at, only when asked for.
void saveShot(QWidget *window, const QString &name)
{
    // An unset variable reads as empty, and then nothing is grabbed. The folder must already
    // exist, because saving a pixmap does not create it.
    const QString folder = qEnvironmentVariable("MAROVANE_SHOT_DIR");
    if (!folder.isEmpty())
        window->grab().save(QDir(folder).filePath(name));
}

// The id and sequence come from a loaded message, so the pin refers to something in the history.
// The preview is passed separately and may differ from the message's text, as it does for p-2. A
// message without a sequence is sent as 0.
Json viewPinJson(const ImMessage &message, const char *pinId, const char *preview)
{
    return Json { { "id", pinId }, { "provider_message_id", message.id.toStdString() },
        { "provider_message_sequence", message.sequence.value_or(0) }, { "sender_im_user_id", "im-2" },
        { "sender_display_name", "二号" }, { "message_kind", "text" }, { "preview_text", preview } };
}

TEST(ConversationPagePinsViewTest, TheBannerShowsAboveTheGroupTimelineStepsAndOpensTheList)
{
    ConversationPageRouterFixture f;
    // The fixture's default role is "member". It is changed before the router starts, since the
    // group handler reads groupJson when a request comes in.
    f.groupJson["membership"]["role"] = "owner";
    f.createGroup();
    for (int i = 0; i < 12; ++i)
        f.sendToGroup(QStringLiteral("群消息%1").arg(i));
    f.startRouter();
    ConversationPage *page = f.open(f.groupLocation());
    ASSERT_NE(page, nullptr);
    QHash<QString, ImMessage> messages; // by text
    for (const ImMessage &message : page->state().history().state().messages)
        messages.insert(message.text, message);
    // value() on a missing key would return a blank message and build a pin with an empty id, so
    // both texts are checked first.
    ASSERT_TRUE(messages.contains(QStringLiteral("群消息2")) && messages.contains(QStringLiteral("群消息9")));
    Json pins = Json { { "pin_version", 3 },
        { "items", Json::array({ viewPinJson(messages.value(QStringLiteral("群消息2")), "p-1", "群消息2"),
                       viewPinJson(messages.value(QStringLiteral("群消息9")), "p-2",
                           "这是一条很长的置顶消息，用来看横幅在窄窗口里会不会把文字截断并显示省略号，而不是挤掉右边的序号") }) } };
    f.net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/chat-groups/42/message-pins"),
        [&pins](const testsupport::RecordedRequest &) { return FakeResponse::envelope(pins); });
    // The page was opened before this answer was registered, so the pins have to be fetched again.
    runTask(page->state().pins().refreshGroupMessagePin());
    drainEvents();

    GroupPinnedMessageBanner *banner = page->pinnedBanner();
    ASSERT_TRUE(f.isShown(banner));
    EXPECT_EQ(banner->text(), QStringLiteral("置顶消息: 群消息2"));
    EXPECT_EQ(banner->findChild<QLabel *>(QStringLiteral("im_group_message_pin_count"))->text(), QStringLiteral("1/2"));
    EXPECT_GT(banner->y(), 0) << "below the group notice";
    saveShot(f.router->view()->window(), QStringLiteral("recallpins-banner-390.png"));

    // Moves from the first pin to the second. The label counts from one: pinIndex 0 reads "1/2",
    // pinIndex 1 reads "2/2".
    QTest::mouseClick(banner, Qt::LeftButton, {}, QPoint(60, banner->height() / 2));
    testsupport::runUntilSettled();
    EXPECT_EQ(page->state().pins().state().pinIndex, 1);
    EXPECT_EQ(banner->findChild<QLabel *>(QStringLiteral("im_group_message_pin_count"))->text(), QStringLiteral("2/2"));

    f.router->view()->resize(1200, 844);
    testsupport::runUntilSettled();
    saveShot(f.router->view()->window(), QStringLiteral("recallpins-banner-1200.png"));
    // Back to the size startRouter sets, so the sheet is opened and pictured in the narrow layout.
    f.router->view()->resize(390, 844);
    testsupport::runUntilSettled();

    banner->findChild<QToolButton *>(QStringLiteral("im_group_message_pin_list_button"))->click();
    runUntil([page] { return page->window()->findChild<GroupPinnedMessageListSheet *>() != nullptr; });
    auto *sheet = page->window()->findChild<GroupPinnedMessageListSheet *>();
    testsupport::runUntilSettled();
    EXPECT_TRUE(sheet->findChild<QWidget *>(QStringLiteral("im_group_message_pin_unpin_all")));
    saveShot(f.router->view()->window(), QStringLiteral("recallpins-sheet-390.png"));
    auto *row = sheet->findChild<QWidget *>(QStringLiteral("im_group_message_pin_list_item_p-1"));
    ASSERT_TRUE(row);
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(30, row->height() / 2));
    // Choosing a row must end the list flow without starting the unpin of all messages, which the
    // next line checks.
    runUntil([page] { return !page->state().pins().state().openingPinnedList; });
    EXPECT_FALSE(page->state().pins().state().unpinningAll);
}

} // namespace
