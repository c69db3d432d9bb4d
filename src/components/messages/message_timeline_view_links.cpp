#include "components/messages/message_timeline_view.h"

#include "components/messages/message_timeline_delegate.h"
#include "components/messages/message_timeline_link_previews.h"
#include "components/messages/message_timeline_model.h"
#include "components/messages/message_timeline_style.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTimer>

// The links of the timeline: the web page cards' and share cards' previews of the rows on screen, and the keyboard focus that
// walks the links of the message texts.

void MessageTimelineView::setLinkPreviewSource(const ChatLinkPreviewSource &source)
{
    m_linkPreviews->setSource(source);
    schedulePreviewUpdate();
}

const MessageRowLayout *MessageTimelineView::layoutAtRow(int row) const
{
    const QModelIndex index = m_model->index(row);
    if (!index.isValid())
        return nullptr;
    const QRect rect = visualRect(index);
    return m_delegate->layoutFor(index, rect.isValid() ? rect.width() : viewport()->width());
}

void MessageTimelineView::schedulePreviewUpdate()
{
    // After the paint or scroll that asked: holders may answer at once, and rows must not be measured again
    // while they are painted.
    if (m_previewUpdatePending)
        return;
    m_previewUpdatePending = true;
    QTimer::singleShot(0, this, [this] {
        m_previewUpdatePending = false;
        updateShownPreviews();
    });
}

void MessageTimelineView::updateShownPreviews()
{
    QHash<QString, MessageTimelineLinkPreviews::Shown> shown;
    QHash<QString, MessageTimelineLinkPreviews::Shown> shares;
    const int height = viewport()->height();
    // From the row at the top edge (the first row when the free space above a short history is there).
    const QModelIndex top = indexAt(QPoint(1, 0));
    for (int row = !isVisible() ? m_model->rowCount() : top.isValid() ? top.row() : 0; row < m_model->rowCount(); ++row) {
        const QRect rect = visualRect(m_model->index(row));
        if (!rect.isValid() || rect.top() >= height)
            break;
        if (rect.bottom() < 0)
            continue;
        const MessageRowLayout *layout = layoutAtRow(row);
        if (!layout)
            continue;
        const QString identity = m_model->rowAt(row)->identity;
        if (layout->webLink) {
            MessageTimelineLinkPreviews::Shown &entry = shown[layout->webLink->uri.toString(QUrl::FullyEncoded)];
            entry.link = *layout->webLink;
            entry.identities.insert(identity);
        }
        if (!layout->shareFetchToken.isEmpty() && layout->shareLink) {
            MessageTimelineLinkPreviews::Shown &entry = shares[layout->shareFetchToken];
            entry.link = *layout->shareLink;
            entry.identities.insert(identity);
        }
    }
    m_linkPreviews->setShown(shown, shares);
}

void MessageTimelineView::applyWebPreview(
    const QString &urlText, const std::optional<WebPagePreview> &preview, const QSet<QString> &identities)
{
    // A card that grows under the newest messages keeps the end in view for a reader who was there.
    const bool atEnd = distanceFromEnd() <= MessageTimelineStyle::standard().followEndDistance;
    m_model->setWebPreview(urlText, preview, identities);
    if (atEnd && preview)
        scrollToBottom();
    viewport()->update();
}

void MessageTimelineView::applySharePreview(
    const QString &token, const ChatSharePreviewFetch &fetched, const QSet<QString> &identities)
{
    const bool atEnd = distanceFromEnd() <= MessageTimelineStyle::standard().followEndDistance;
    m_model->setShareFetch(token, fetched, identities);
    if (atEnd)
        scrollToBottom();
    viewport()->update();
}

std::optional<std::pair<QString, int>> MessageTimelineView::focusedLink() const
{
    if (m_focusedLink < 0 || focusedLinkRow() < 0)
        return std::nullopt;
    return std::make_pair(m_focusedIdentity, m_focusedLink);
}

int MessageTimelineView::focusedLinkRow() const
{
    return m_focusedIdentity.isEmpty() ? -1 : m_model->rowOfIdentity(m_focusedIdentity);
}

void MessageTimelineView::setFocusedLink(const QString &identity, int link)
{
    m_focusedIdentity = link < 0 ? QString() : identity;
    m_focusedLink = link < 0 ? -1 : link;
    const int row = focusedLinkRow();
    m_delegate->setFocusedLink(row, row < 0 ? -1 : m_focusedLink);
    if (row >= 0)
        scrollTo(m_model->index(row));
    viewport()->update();
}

bool MessageTimelineView::moveLinkFocus(bool next)
{
    const int count = m_model->rowCount();
    int row = focusedLinkRow();
    int link = row < 0 ? -1 : m_focusedLink;
    if (row < 0)
        row = next ? 0 : count - 1;
    // Each row's links in text order; a row without a laid-out text has none. The first step from no focus
    // takes the first (last) link of the timeline.
    for (; row >= 0 && row < count; row += next ? 1 : -1) {
        const MessageTimelineRow *at = m_model->rowAt(row);
        const MessageRowLayout *layout = at && at->kind == MessageTimelineRowKind::Message && !at->isRevoking
            ? layoutAtRow(row)
            : nullptr;
        const int links = layout && layout->text && layout->content == MessageRowLayout::Content::Text
            ? int(layout->text->links().size())
            : 0;
        const int candidate = link < 0 ? (next ? 0 : links - 1) : link + (next ? 1 : -1);
        if (candidate >= 0 && candidate < links) {
            setFocusedLink(at->identity, candidate);
            return true;
        }
        link = -1;
    }
    setFocusedLink({}, -1);
    return false;
}

bool MessageTimelineView::focusNextPrevChild(bool next)
{
    if (hasFocus() && moveLinkFocus(next))
        return true;
    return NuvoListView::focusNextPrevChild(next);
}

void MessageTimelineView::focusInEvent(QFocusEvent *event)
{
    NuvoListView::focusInEvent(event);
    // Coming in with Tab lands on the first link, with Shift+Tab on the last; without links the timeline itself
    // holds the focus, and the next Tab passes on.
    if (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason) {
        setFocusedLink({}, -1);
        moveLinkFocus(event->reason() == Qt::TabFocusReason);
    }
}

void MessageTimelineView::focusOutEvent(QFocusEvent *event)
{
    NuvoListView::focusOutEvent(event);
    if (event->reason() != Qt::PopupFocusReason && event->reason() != Qt::ActiveWindowFocusReason)
        setFocusedLink({}, -1);
}

void MessageTimelineView::keyPressEvent(QKeyEvent *event)
{
    const int row = focusedLinkRow();
    const MessageRowLayout *layout = row < 0 ? nullptr : layoutAtRow(row);
    const ImMessage *message = row < 0 ? nullptr : messageAtRow(row);
    if (!layout || !layout->text || !message || m_focusedLink >= layout->text->links().size() || event->isAutoRepeat()) {
        NuvoListView::keyPressEvent(event);
        return;
    }
    const ChatMessageLink link = layout->text->links().at(m_focusedLink);
    const ImMessage copy = *message;
    switch (ConversationMessageText::keyAction(*event)) {
    case ConversationMessageTextKeyAction::OpenLink:
        event->accept();
        Q_EMIT linkActivated(copy, link);
        return;
    case ConversationMessageTextKeyAction::LinkMenu: {
        event->accept();
        const std::optional<QPointF> anchor = layout->text->linkMenuAnchor(m_focusedLink);
        if (!anchor)
            return;
        const QPoint inRow = (QPointF(layout->textOrigin) + *anchor).toPoint();
        const QPoint global = viewport()->mapToGlobal(visualRect(m_model->index(row)).topLeft() + inRow);
        Q_EMIT linkContextMenuRequested(copy, link, global);
        return;
    }
    case ConversationMessageTextKeyAction::None:
        break;
    }
    NuvoListView::keyPressEvent(event);
}
