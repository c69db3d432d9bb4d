/*
 * Checks which entries the create menu offers and that opening it without a navigator chooses
 * nothing. The first test changes the offers on one menu and rereads its entries each time, so it
 * also covers going from one set to the next.
 */
#include "components/friends/message_create_menu.h"

#include "support/run_task.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QWidget>

namespace {

// Label and key are joined into one string, so a single list comparison checks the text, the key
// and the order.
QStringList createMenuLabels(const MessageCreateMenu &menu)
{
    QStringList labels;
    for (const auto &entry : menu.entries())
        labels << entry.label + QStringLiteral("|") + entry.key;
    return labels;
}

TEST(MessageCreateMenuTest, OffersAddFriendAlwaysAndTheOthersOnlyWhenAsked)
{
    MessageCreateMenu menu;
    EXPECT_EQ(menu.objectName(), QStringLiteral("message_create_menu_button"));
    EXPECT_EQ(menu.toolTip(), QStringLiteral("新建"));
    EXPECT_EQ(createMenuLabels(menu), QStringList { QStringLiteral("添加朋友|message_create_action_addFriend") });
    // The first flag adds the scan entry and the second the group chat; scan goes in front of the
    // add friend entry, not at the end.
    menu.setOffers(false, true);
    EXPECT_EQ(createMenuLabels(menu),
        QStringList({ QStringLiteral("添加朋友|message_create_action_addFriend"),
            QStringLiteral("发起群聊|message_create_action_createGroup") }));
    menu.setOffers(true, true);
    EXPECT_EQ(createMenuLabels(menu),
        QStringList({ QStringLiteral("扫一扫|message_create_action_scan"),
            QStringLiteral("添加朋友|message_create_action_addFriend"),
            QStringLiteral("发起群聊|message_create_action_createGroup") }));
}

TEST(MessageCreateMenuTest, WithoutANavigatorTheMenuDoesNotOpen)
{
    QWidget host;
    auto *menu = new MessageCreateMenu(&host);
    host.show();
    int chosen = 0;
    QObject::connect(menu, &MessageCreateMenu::actionSelected, [&chosen](MessageCreateAction) { ++chosen; });
    // With no navigator above the host the task has to end by itself, without emitting an action
    // or leaving an entry button under the host.
    testsupport::runTask(menu->openMenu());
    EXPECT_EQ(chosen, 0);
    EXPECT_EQ(host.findChild<QPushButton *>(QStringLiteral("message_create_action_addFriend")), nullptr);
}

} // namespace
