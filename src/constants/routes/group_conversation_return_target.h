#pragma once

// Where a group conversation returns to when it is closed. Written into conversation locations by
// its name ("messages") and read back by AppRoutes::groupConversationReturnTarget.
enum class GroupConversationReturnTarget {
    messages,
};
