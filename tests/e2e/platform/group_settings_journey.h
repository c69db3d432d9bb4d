#pragma once

// A group's settings screen driven through the running application against the local platform: opened from the
// group conversation's header as a user does; its rows and switches are the chat journeys' own.
#include "pages/messages/chat_group_settings_page.h"
#include "viewmodels/messages/chat_group_settings_view_model.h"

#include "e2e/platform/chat_platform_journey.h"

namespace e2e {

class GroupSettingsJourneyTest : public ChatPlatformJourneyTest {
protected:
    // From the open group conversation, its header's settings entry; the page once its group is shown.
    ChatGroupSettingsPage *openGroupSettings()
    {
        if (!reached([&] {
                if (qobject_cast<ChatGroupSettingsPage *>(router()->currentPage()))
                    return true;
                if (QAbstractButton *action = shownButtonNamed(window.get(), QStringLiteral("conversation_header_action")))
                    click(action);
                return false;
            }))
            return nullptr;
        auto *page = qobject_cast<ChatGroupSettingsPage *>(router()->currentPage());
        return reached([page] {
            const ChatGroupSettingsState &state = page->viewModel()->state();
            return !state.loading && state.detail && state.preference && !state.busy;
        }) ? page : nullptr;
    }

    void tapSettingsAction(QWidget *root, const QString &key)
    {
        ASSERT_TRUE(reached([&] { return shownButtonNamed(root, key) != nullptr; })) << key.toStdString();
        click(shownButtonNamed(root, key));
    }

};

} // namespace e2e
