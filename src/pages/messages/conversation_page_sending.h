#pragma once

#include <QObject>

class ConversationComposer;
class ConversationMentionController;
class ConversationPageState;
class MessageTimelineView;
class QWidget;

// Hands the conversation page's sending to its state: the composer's sends and media, the timeline's failure marks
// and received files, with the dialogs they show over the page and the save into a place the user picks (through
// the account's private folder first).
class ConversationPageSending final : public QObject {
    Q_OBJECT

public:
    // Everything given must outlive this; dialogs open over anchor.
    ConversationPageSending(ConversationPageState &state, ConversationMentionController &input,
        ConversationComposer &composer, MessageTimelineView &timeline, QWidget &anchor);
};
