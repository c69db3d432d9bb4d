/*
 * Checks settings sections that are built directly over the opened model's context instead of
 * being taken from the model. Each test opens the group, makes one holder, hands it a callback in
 * place of its neighbour, and then runs an edit. What the callback received, or whether a later
 * dialog was reached, shows how the section uses what it was handed.
 */
#include "viewmodels/messages/chat_group_settings_fixture.h"

#include "viewmodels/messages/chat_group_settings_admin_holder.h"
#include "viewmodels/messages/chat_group_settings_profile_holder.h"
#include "viewmodels/messages/chat_group_settings_switches_holder.h"

// A settings section made on its own over the screen's loaded group (the settings' one store): what it needs of
// another section it asks through the hand the test gives it, never by reaching that section.

namespace {

using namespace groupsettings;

class ChatGroupSettingsSectionsTest : public ChatGroupSettingsFixture {};

TEST_F(ChatGroupSettingsSectionsTest, ARemarkIsWrittenThroughThePreferenceWriterItWasHanded)
{
    open();
    ChatGroupSettingsProfileHolder profile(model->context(), *model);
    QList<ChatGroupPreferenceChange> written;
    profile.setPreferenceWriter([&written](ChatGroupPreferenceChange change) -> QCoro::Task<void> {
        written.append(change);
        co_return;
    });
    // The holder passes on the typed text as a preference change and leaves the writing to the
    // callback. The mute and pin fields test false, so a remark does not switch either of them on.
    settle(profile.editRemark([](QString) -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("饭搭子"); }));
    ASSERT_EQ(written.size(), 1);
    EXPECT_EQ(written.first().conversationRemark, QStringLiteral("饭搭子"));
    EXPECT_FALSE(written.first().muteNotifications);
    EXPECT_FALSE(written.first().pinned);
}

TEST_F(ChatGroupSettingsSectionsTest, TheAdminEditorLoadsEveryMemberFirstAndStopsWhenThatFails)
{
    open();
    ChatGroupSettingsAdminHolder admin(model->context(), *model);
    int loads = 0;
    admin.setMembersLoader([&loads]() -> QCoro::Task<void> {
        ++loads;
        throw std::runtime_error("members");
        // Never reached, but it makes the lambda a coroutine. Without it the exception would be
        // thrown by the call itself instead of coming out of the awaited task.
        co_return;
    });
    bool chooserShown = false;
    settle(admin.editAdmins([&chooserShown](QList<ChatGroupMember>, QSet<qint64>)
                                -> QCoro::Task<std::optional<QSet<qint64>>> {
        chooserShown = true;
        co_return std::nullopt;
    }));
    EXPECT_EQ(loads, 1);
    EXPECT_FALSE(chooserShown);
    // The loader's own text, "members", is not shown; the user gets the holder's fixed message.
    EXPECT_EQ(toasts.last(), ChatGroupSettingsAdminHolder::kMembersFailed);
}

TEST_F(ChatGroupSettingsSectionsTest, ReadReceiptsWaitWhileTheGovernanceLookupSaysAChangeIsPending)
{
    for (const bool pending : { true, false }) {
        SCOPED_TRACE(pending ? "pending" : "idle");
        open();
        ChatGroupSettingsSwitchesHolder switches(model->context(), *model);
        switches.setGovernanceLookup([pending] { return pending; });
        bool asked = false;
        // The question is only reached when nothing is pending. Answering false then cancels the
        // change, so the idle round tests the question and not a save.
        settle(switches.setReadReceipts(true, [&asked]() -> QCoro::Task<bool> {
            asked = true;
            co_return false;
        }));
        EXPECT_EQ(asked, !pending);
        model.reset();
    }
}

} // namespace
