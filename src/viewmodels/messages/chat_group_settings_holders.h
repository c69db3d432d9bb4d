#pragma once

class ChatGroupSettingsActionsHolder;
class ChatGroupSettingsAdminHolder;
class ChatGroupSettingsMembersHolder;
class ChatGroupSettingsProfileHolder;
class ChatGroupSettingsSwitchesHolder;

// The holders the settings of one group are composed of, made and owned by ChatGroupSettingsViewModel (the
// screen holder, which keeps the group, the loads and the page-wide busy flag). Only the screen holds this list;
// the sections reach the screen, never each other.
struct ChatGroupSettingsHolders final {
    ChatGroupSettingsProfileHolder *profile = nullptr;
    ChatGroupSettingsSwitchesHolder *switches = nullptr;
    ChatGroupSettingsAdminHolder *administration = nullptr;
    ChatGroupSettingsMembersHolder *members = nullptr;
    ChatGroupSettingsActionsHolder *actions = nullptr;
};
