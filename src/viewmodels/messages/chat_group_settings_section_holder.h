#pragma once

#include "viewmodels/common/screen_state_holder.h"
#include "viewmodels/messages/chat_group_settings_context.h"

#include <functional>
#include <utility>

class ChatGroupSettingsViewModel;

// The base of the holders a group's settings are composed of: a screen holder of one section's state S that
// shares the screen's context and reads and writes the group's state through the screen (the one store of the
// settings, with the page-wide guard). A section knows no other section: what it needs of another it asks of the
// screen through its links, and the screen calls that section. A failed action of a section shows as a toast.
template<class S> class ChatGroupSettingsSectionHolder : public ScreenStateHolder<S> {
public:
    // One state update: changes the section's state and redraws once.
    void update(const std::function<void(S &)> &change)
    {
        S next = this->state();
        change(next);
        this->setState(std::move(next));
    }

    [[nodiscard]] ChatGroupSettingsContext &context() const { return m_context; }

protected:
    ChatGroupSettingsSectionHolder(S initial, ChatGroupSettingsContext &context, ChatGroupSettingsViewModel &screen)
        : ScreenStateHolder<S>(std::move(initial), [&context] { return context.sessionIdentity(); })
        , m_context(context)
        , m_screen(screen)
    {
    }

    void showActionError(const QString &message) override { m_context.toast(message); }
    void setFlag(bool S::*flag, bool value)
    {
        update([flag, value](S &s) { s.*flag = value; });
    }
    [[nodiscard]] ChatGroupSettingsViewModel &screen() const { return m_screen; }

    ChatGroupSettingsContext &m_context;
    ChatGroupSettingsViewModel &m_screen;
};
