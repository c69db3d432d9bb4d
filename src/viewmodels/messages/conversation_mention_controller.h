#pragma once

#include "models/im/im_mention_entity.h"
#include "utils/unicode/im_emoji_editing.h"
#include "viewmodels/common/screen_state_holder.h"

#include <QList>
#include <QString>

#include <optional>

struct ChatGroupMember;

// A mention being typed: the "@" (or "＠") at start, the caret at end and the characters between them.
struct ConversationMentionQuery final {
    int start = 0;
    int end = 0;
    QString text;

    friend bool operator==(const ConversationMentionQuery &, const ConversationMentionQuery &) = default;
};

// What a send takes from the input: the text trimmed at both ends and the mentions inside it, with offsets
// relative to that text.
struct ConversationMentionPayload final {
    QString text;
    QList<ImMentionEntity> mentions;
};

// The composer's text as the controller holds it: the input's value and the mention entities of its text.
struct ConversationMentionText final {
    ImTextEditingValue value;
    QList<ImMentionEntity> mentions;

    friend bool operator==(const ConversationMentionText &, const ConversationMentionText &) = default;
};

// The composer's text model (the state): the input's value plus the mention entities of the current text. Every change
// of the value, from the input or from code, first brings the entities in line with the new text, then
// signals; an edit that touches a mention drops its entity and leaves its characters as plain text.
class ConversationMentionController final : public ScreenStateHolder<ConversationMentionText> {
    Q_OBJECT

public:
    explicit ConversationMentionController(QObject *parent = nullptr);

    [[nodiscard]] const ImTextEditingValue &value() const { return state().value; }
    [[nodiscard]] const QString &text() const { return state().value.text; }
    [[nodiscard]] const QList<ImMentionEntity> &mentions() const { return state().mentions; }
    // The value as a whole; an unchanged value signals nothing.
    void setValue(const ImTextEditingValue &value);
    // The text with the caret collapsed at its end.
    void setText(const QString &text);
    void clear() { setText(QString()); }

    // The mention query at the caret, or none (selection not collapsed, caret in or at the end of a mention,
    // no mark before the caret, or a mark right after a non-boundary character).
    [[nodiscard]] std::optional<ConversationMentionQuery> activeQuery() const;
    // Replaces the active query by "@" and the member's trimmed nickname, plus one space unless a boundary
    // follows, and records its entity. False (nothing changed) without a query, a positive user id, a chat user
    // id or a nickname.
    bool selectMention(const ChatGroupMember &member);
    // The entities to highlight, in order: valid for the text and not overlapping the previous one.
    [[nodiscard]] QList<ImMentionEntity> highlightedMentions() const;
    [[nodiscard]] ConversationMentionPayload payload() const;

    [[nodiscard]] static bool matchesMention(const QString &text, const ImMentionEntity &entity);
    [[nodiscard]] static bool isBoundary(QChar character);

Q_SIGNALS:
    // After every change of text, selection or composing range; the entities are already reconciled.
    void valueChanged();

protected:
    // Editing runs no action that could fail.
    void showActionError(const QString &) override {}

private:
    // The entities brought in line with an edit from the input: those before and after the changed stretch
    // whose characters still read as their mention.
    [[nodiscard]] QList<ImMentionEntity> reconciledMentions(const QString &newText) const;
    void publish(const ImTextEditingValue &value, QList<ImMentionEntity> mentions);

    // The text the entities were last brought in line with.
    QString m_lastText;
};
