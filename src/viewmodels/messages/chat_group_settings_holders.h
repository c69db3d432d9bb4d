#pragma once

class ChatGroupSettingsActionsHolder;
class ChatGroupSettingsAdminHolder;
class ChatGroupSettingsMembersHolder;
class ChatGroupSettingsProfileHolder;
class ChatGroupSettingsSwitchesHolder;
class ChatGroupSettingsViewModel;

// The holders the settings of one group are composed of, made and owned by ChatGroupSettingsViewModel (the
// screen holder, which keeps the group, the loads and the page-wide busy flag). A holder reaches its neighbours
// through this only from its actions, never while it is being built.
struct ChatGroupSettingsHolders final {
    ChatGroupSettingsViewModel *screen = nullptr;
    ChatGroupSettingsProfileHolder *profile = nullptr;
    ChatGroupSettingsSwitchesHolder *switches = nullptr;
    ChatGroupSettingsAdminHolder *administration = nullptr;
    ChatGroupSettingsMembersHolder *members = nullptr;
    ChatGroupSettingsActionsHolder *actions = nullptr;
};
