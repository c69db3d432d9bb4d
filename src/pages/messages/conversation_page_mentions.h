#pragma once

#include <QObject>

#include <optional>

class Clock;
class ConversationMentionController;
class ConversationMentionPanel;
class ConversationMentionSearch;
class ConversationPageState;
class ProviderContainer;

// Mentions on the conversation page: the group member search follows the composer's text and feeds the panel
// above the composer; a picked member goes into the text as "@" and the nickname, and the send takes the mention
// with the text. The search starts on the group of the route, or on the one a load finds later.
class ConversationPageMentions final : public QObject {
    Q_OBJECT

public:
    // Everything given must outlive this.
    ConversationPageMentions(ConversationPageState &state, ProviderContainer &container,
        ConversationMentionController &input, ConversationMentionPanel &panel, Clock &clock, QObject *parent);

    [[nodiscard]] ConversationMentionSearch *search() const { return m_search; }

private:
    [[nodiscard]] std::optional<qint64> groupId() const;

    ConversationPageState &m_state;
    ConversationMentionSearch *m_search = nullptr;
    std::optional<qint64> m_groupId;
};
