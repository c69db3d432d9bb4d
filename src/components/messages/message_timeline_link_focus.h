#pragma once

#include <QString>

#include <optional>
#include <utility>

class MessageTimelineDelegate;
class MessageTimelineModel;
class MessageTimelinePointer;
class QAbstractItemView;

// The keyboard focus on the links of the timeline's message texts: which row (by identity, so it survives new
// input) and which of its links. Walking goes through each row's links in text order, oldest row first, and
// runs out past the last (first) link. Built and owned by MessageTimelineView.
class MessageTimelineLinkFocus final {
public:
    MessageTimelineLinkFocus(
        QAbstractItemView &view, const MessageTimelineModel &model, MessageTimelineDelegate &delegate,
        const MessageTimelinePointer &pointer);

    // The row's identity and the link's index among its text's links; none while no shown link has the focus.
    [[nodiscard]] std::optional<std::pair<QString, int>> focused() const;
    // The focused row now, -1 without one.
    [[nodiscard]] int row() const;
    [[nodiscard]] int link() const { return m_link; }
    // Focuses a link (a negative link clears the focus) and brings its row into view.
    void set(const QString &identity, int link);
    void clear() { set({}, -1); }
    // Moves to the next (or previous) link of the timeline; false, with the focus cleared, past the last (first).
    bool move(bool next);
    // Hands the focus to the delegate again after the rows changed.
    void refresh();

private:
    QAbstractItemView &m_view;
    const MessageTimelineModel &m_model;
    MessageTimelineDelegate &m_delegate;
    const MessageTimelinePointer &m_pointer;
    QString m_identity;
    int m_link = -1;
};
