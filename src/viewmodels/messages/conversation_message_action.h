#pragma once

#include <QString>

#include <functional>

// The pictures of the message menu's cells, named by meaning.
enum class ConversationMessageActionIcon {
    OpenInNew,
    Link,
    Copy,
    Refresh,
    DeleteOutline,
    DoneAll,
    Undo,
    Reply,
    Save,
    Flag,
    Campaign,
};

// One entry of the message menu: its picture above its label, and what runs once the menu has closed.
struct ConversationMessageAction final {
    ConversationMessageActionIcon icon = ConversationMessageActionIcon::Copy;
    QString label;
    std::function<void()> onSelected;
};
