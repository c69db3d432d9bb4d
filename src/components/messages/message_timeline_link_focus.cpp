/*
 * Keeps one focused link as a row identity plus a link index, and asks the model for the row
 * number each time it is needed. Every change goes through set(), which stores the pair, hands the
 * row and link to the delegate, then scrolls and repaints. move() finds the next target from the
 * pointer's row layouts and ends in set(); refresh() must follow row changes, since the delegate
 * holds a plain row number.
 */
#include "components/messages/message_timeline_link_focus.h"

#include "components/messages/message_timeline_delegate.h"
#include "components/messages/message_timeline_model.h"
#include "components/messages/message_timeline_pointer.h"

#include <QAbstractItemView>

MessageTimelineLinkFocus::MessageTimelineLinkFocus(
    QAbstractItemView &view, const MessageTimelineModel &model, MessageTimelineDelegate &delegate,
    const MessageTimelinePointer &pointer)
    : m_view(view)
    , m_model(model)
    , m_delegate(delegate)
    , m_pointer(pointer)
{
}

std::optional<std::pair<QString, int>> MessageTimelineLinkFocus::focused() const
{
    // The stored pair is kept while its row is absent, so the focus counts again if that identity
    // returns.
    if (m_link < 0 || row() < 0)
        return std::nullopt;
    return std::make_pair(m_identity, m_link);
}

int MessageTimelineLinkFocus::row() const
{
    return m_identity.isEmpty() ? -1 : m_model.rowOfIdentity(m_identity);
}

void MessageTimelineLinkFocus::set(const QString &identity, int link)
{
    m_identity = link < 0 ? QString() : identity;
    m_link = link < 0 ? -1 : link;
    const int at = row();
    m_delegate.setFocusedLink(at, at < 0 ? -1 : m_link);
    if (at >= 0)
        m_view.scrollTo(m_model.index(at));
    m_view.viewport()->update();
}

void MessageTimelineLinkFocus::refresh()
{
    const int at = row();
    m_delegate.setFocusedLink(at, at < 0 ? -1 : m_link);
}

bool MessageTimelineLinkFocus::move(bool next)
{
    const int count = m_model.rowCount();
    int at = row();
    int link = at < 0 ? -1 : m_link;
    if (at < 0)
        at = next ? 0 : count - 1;
    // Each row's links in text order; a row without a laid-out text has none. The first step from no focus
    // takes the first (last) link of the timeline.
    for (; at >= 0 && at < count; at += next ? 1 : -1) {
        const MessageTimelineRow *timelineRow = m_model.rowAt(at);
        const MessageRowLayout *layout
            = timelineRow && timelineRow->kind == MessageTimelineRowKind::Message && !timelineRow->isRevoking
            ? m_pointer.layoutAtRow(at)
            : nullptr;
        const int links = layout && layout->text && layout->content == MessageRowLayout::Content::Text
            ? int(layout->text->links().size())
            : 0;
        // A link of -1 means the row is entered fresh. Going back from link 0 gives -1, so the
        // walk leaves the row; a previous row with 3 links is then entered at 2. A row without
        // links yields 0 or -1, and neither passes the range check.
        const int candidate = link < 0 ? (next ? 0 : links - 1) : link + (next ? 1 : -1);
        if (candidate >= 0 && candidate < links) {
            set(timelineRow->identity, candidate);
            return true;
        }
        link = -1;
    }
    clear();
    return false;
}
