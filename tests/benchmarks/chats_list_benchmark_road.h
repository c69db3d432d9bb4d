#pragma once

#include "models/im/im_conversation.h"

#include <QList>

// The updates of one size, made once on a plain list so that every run replays the same ones: the u-th live update
// lifts a conversation (mostly from below the fold) to just under the pinned ones, every tenth changes an unread
// count in place; then a burst of conversations spread over the list get a new message each at once, as after a
// reconnection, and go to the top under the pinned ones, newest first.
struct ChatsBenchScript {
    QList<ImConversation> initial;
    QList<ImConversation> updates; // the conversation each update changed, as it now is
    QList<int> places; // where it stands after its update
    QList<ImConversation> burst; // as they stand after the burst, from the first row under the pinned ones on
    QList<ImConversation> final;
};

// One run's times; a figure is each update's fastest run.
struct ChatsBenchTimes {
    double loadMs = 0;
    QList<double> updateMs;
    QList<double> resolveMs; // of which resolving the rows
    double burstMs = 0;
    double firstPaintMs = 0;
    double repaintMs = 0;
};

// The whole road of each update of the script through the app's own classes: the chat client emits the changed
// conversation as the service's conversation event, and the time runs until the chats list model has signalled the
// change, through the conversation list, the displayed list, the messages tab's badge, the chats tab and the model.
// The list is loaded first through the same road (the chat client's list read after the sign-in, the guard sync and
// the connection of a loopback platform). Ends the program when the rows are not the script's at the end.
[[nodiscard]] ChatsBenchTimes chatsRoadOnce(const ChatsBenchScript &script);
// The same events reaching a plain QStandardItemModel that moves the changed row: the floor of the road.
[[nodiscard]] ChatsBenchTimes chatsRoadBaselineOnce(const ChatsBenchScript &script);
