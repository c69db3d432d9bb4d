/*
 * Shows a conversation as a list anchored at its end and turns clicks, keys and menus on it into
 * signals for the page. Input goes through setInput() into the model, whose rows the delegate lays
 * out; the pointer and link-focus helpers work on the same model and layouts to find what was hit
 * or focused. Changes that can move the content note the scroll position first and then restore it
 * or go to the end. Link previews are looked up for the rows on screen, in a later turn of the
 * event loop than the paint or scroll that asked, and their answers go back into the model.
 */
#include "components/messages/message_timeline_view.h"

#include "components/common/image_loader_scope.h"
#include "components/common/nuvo_image_preview.h"
#include "components/common/nuvo_label.h"
#include "components/messages/message_delivery_indicator.h"
#include "components/messages/message_image_preview.h"
#include "components/messages/message_timeline_delegate.h"
#include "components/messages/message_timeline_images.h"
#include "components/messages/message_timeline_link_focus.h"
#include "components/messages/message_timeline_link_previews.h"
#include "components/messages/message_timeline_model.h"
#include "components/messages/message_timeline_pointer.h"
#include "components/messages/message_timeline_style.h"
#include "models/im/im_message_merge.h"
#include "models/im/chat_attachment_save_request.h"
#include "utils/clock.h"
#include "viewmodels/messages/c2c_read_state.h"

#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

MessageTimelineView::MessageTimelineView(QWidget *parent)
    : MessageTimelineView(QTimeZone::systemTimeZone(), Clock::system(), parent)
{
}

// The link-focus helper is given the pointer helper, and both are given the model, delegate and
// indicator or some of them, so these members must be initialised in that order.
MessageTimelineView::MessageTimelineView(const QTimeZone &zone, Clock &clock, QWidget *parent)
    : NuvoListView(parent)
    , m_model(new MessageTimelineModel(zone, clock, this))
    , m_delegate(new MessageTimelineDelegate(this))
    , m_images(new MessageTimelineImages(this))
    , m_indicator(new MessageDeliveryIndicator(clock, this))
    , m_linkPreviews(new MessageTimelineLinkPreviews(m_model, this))
    , m_pointer(std::make_unique<MessageTimelinePointer>(*this, *m_model, *m_delegate, *m_indicator))
    , m_linkFocus(std::make_unique<MessageTimelineLinkFocus>(*this, *m_model, *m_delegate, *m_pointer))
    , m_spinnerTimer(new QTimer(this))
{
    build();
}

// Defined here because unique_ptr needs the complete types of the two helpers to delete them.
MessageTimelineView::~MessageTimelineView() = default;

void MessageTimelineView::build()
{
    const MessageTimelineStyle &s = MessageTimelineStyle::standard();
    setObjectName(QStringLiteral("message_timeline"));
    m_delegate->setImages(m_images);
    m_delegate->setIndicator(m_indicator);
    setItemDelegate(m_delegate);
    setAnchoredAtEnd(true);
    setModel(m_model);
    m_headerBox = new QWidget;
    m_headerBox->setObjectName(QStringLiteral("message_timeline_header"));
    m_headerLayout = new QVBoxLayout(m_headerBox);
    m_headerLayout->setContentsMargins(0, 0, 0, 0);
    m_headerLayout->setSpacing(0);
    // The spacer must stay the first item of the header layout, where updateAnchorFill() looks for
    // it, and m_fill must equal its height, since that method subtracts it from the content
    // height.
    m_fill = s.topPadding;
    m_headerLayout->addSpacing(m_fill);
    setHeaderWidget(m_headerBox);
    m_spinnerTimer->setInterval(s.spinnerFrameMs);
    // Each tick moves the shared phase on by one, so the spinners turn in step.
    connect(m_spinnerTimer, &QTimer::timeout, this, [this] {
        m_delegate->setSpinnerPhase(++m_spinnerPhase);
        viewport()->update();
    });
    connect(m_indicator, &MessageDeliveryIndicator::changed, this, [this] {
        updateSpinnerTimer();
        viewport()->update();
    });
    // A picture that arrives asks for a repaint only; this connection does not measure rows again.
    connect(m_images, &MessageTimelineImages::pictureReady, viewport(), qOverload<>(&QWidget::update));
    connect(verticalScrollBar(), &QScrollBar::sliderPressed, this, &MessageTimelineView::inputDismissRequested);
    connect(m_linkPreviews, &MessageTimelineLinkPreviews::previewChanged, this, &MessageTimelineView::applyWebPreview);
    connect(m_linkPreviews, &MessageTimelineLinkPreviews::sharePreviewChanged, this, &MessageTimelineView::applySharePreview);
    // Scrolling brings other rows into view, so the set of previews to look up is worked out
    // again.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &MessageTimelineView::schedulePreviewUpdate);
}

void MessageTimelineView::setImageLoader(ImageLoader *loader)
{
    m_images->setLoader(loader);
    viewport()->update();
}

void MessageTimelineView::setImageSaver(std::function<QCoro::Task<bool>(ChatAttachmentSaveRequest)> saver)
{
    // Handed to a preview when it is opened, so a new saver counts from the next image opened on.
    m_imageSaver = std::move(saver);
}

const MessageTimelineInput &MessageTimelineView::input() const
{
    return m_model->input();
}

void MessageTimelineView::setPeerReadState(C2cReadState *state)
{
    if (m_peerReadState == state)
        return;
    if (m_peerReadState)
        disconnect(m_peerReadState, nullptr, this, nullptr);
    m_peerReadState = state;
    if (state) {
        // Feeds the model's present input through setInput() again, which puts the new read time
        // into it. The argument is a copy, so the model may replace its own input meanwhile.
        connect(state, &C2cReadState::readAtChanged, this, [this] { setInput(m_model->input()); });
        setInput(m_model->input());
    }
}

void MessageTimelineView::setInput(MessageTimelineInput input)
{
    // While a read state is set, its time replaces the one the page put into the input.
    if (m_peerReadState)
        input.peerReadTime = m_peerReadState->readAt();
    // The loader is looked up from the surrounding widgets only while none is set, so one given
    // through setImageLoader() is kept.
    if (!m_images->loader())
        m_images->setLoader(ImageLoaderScope::loaderFor(this));
    // The old row count, message count, first identity and anchor must be taken before the model
    // gets the new input: oldMessages refers into the model, and the anchor is read from the rows
    // as they stand.
    const bool wasEmpty = m_model->rowCount() == 0;
    const QList<ImMessage> &oldMessages = m_model->input().messages;
    const qsizetype oldCount = oldMessages.size();
    const QString oldFirst = oldMessages.isEmpty() ? QString() : imMessageIdentity(oldMessages.first());
    const Anchor anchor = wasEmpty ? Anchor {} : captureAnchor();
    // Must come before the next line, which moves the messages away.
    m_indicator->track(input.messages);
    m_model->setInput(std::move(input));
    m_pointer->forgetRowsFrom(m_model->rowCount());
    m_linkFocus->refresh();
    // The first non-empty list opens at its end: the rows there are the ones measured, not the oldest ones.
    const bool opensAtEnd = m_model->rowCount() > 0 && (wasEmpty || !m_openedAtBottom);
    // Scrolling before the fill is worked out bases the fill on measured rows. The fill can move
    // the end in turn, which is why the list is scrolled to its end once more below.
    if (opensAtEnd)
        scrollToBottom();
    updateAnchorFill();
    // Older messages put in front: the first message that was on screen goes back to where it was.
    const QList<ImMessage> &messages = m_model->input().messages;
    // All of these must hold for a prepend: more messages than before, a different first one, and
    // the old first one still present. With 20 messages and 30 older ones added, the count is 50
    // and the old first message has moved down. Messages added at the end leave the first identity
    // as it was, so they do not move the reader here.
    if (!anchor.identity.isEmpty() && messages.size() > oldCount && imMessageIdentity(messages.first()) != oldFirst
        && m_model->rowOfIdentity(oldFirst) >= 0)
        restoreAnchor(anchor);
    updateSpinnerTimer();
    if (m_model->rowCount() == 0) {
        // An emptied timeline opens at its end again when messages next arrive.
        m_openedAtBottom = false;
    } else if (wasEmpty || !m_openedAtBottom) {
        // The first non-empty list anchors at its last message.
        scrollToBottom();
        m_openedAtBottom = true;
    }
    viewport()->update();
}

void MessageTimelineView::setHistoryHeader(QWidget *header)
{
    if (m_historyHeader == header)
        return;
    if (m_historyHeader) {
        // The old header is taken out and hidden but not deleted; it stays a child of the header
        // box until it is given another parent or deleted elsewhere.
        m_headerLayout->removeWidget(m_historyHeader);
        m_historyHeader->hide();
    }
    m_historyHeader = header;
    // Added behind the spacer, which keeps the spacer at index 0.
    if (header)
        m_headerLayout->addWidget(header);
    updateAnchorFill();
}

void MessageTimelineView::updateAnchorFill()
{
    // The space above the rows that keeps a short history at the bottom edge; at least the top padding.
    const MessageTimelineStyle &s = MessageTimelineStyle::standard();
    const int headerInner = m_historyHeader ? m_historyHeader->sizeHint().height() : 0;
    // Takes the present fill and the history header off the content height, which leaves the rows
    // alone. With a viewport of 600, a content height of 212, a fill of 12 and a header of 40, the
    // rows take 160 and the new fill is 600 - 160 - 40 = 400. Once the rows fill the viewport, the
    // top padding is left.
    const int rows = contentHeight() - m_fill - headerInner;
    const int fill = std::max(s.topPadding, viewport()->height() - rows - headerInner);
    if (fill == m_fill)
        return;
    m_fill = fill;
    if (QLayoutItem *spacer = m_headerLayout->itemAt(0); spacer && spacer->spacerItem())
        spacer->spacerItem()->changeSize(0, fill, QSizePolicy::Minimum, QSizePolicy::Fixed);
    // A layout does not notice a changed spacer by itself; without this it would go on using the
    // old height.
    m_headerLayout->invalidate();
    // Measures the header again at once instead of on its next layout request.
    setHeaderWidget(m_headerBox);
}

// 0 when the view stands at the very end.
int MessageTimelineView::distanceFromEnd() const
{
    const QScrollBar *bar = verticalScrollBar();
    return bar->maximum() - bar->value();
}

void MessageTimelineView::animateScrollTo(int value, int durationMs, const QEasingCurve &curve)
{
    // One animation is made on first use and then reused, so two glides cannot pull at the scroll
    // bar at once.
    if (!m_scrollAnimation)
        m_scrollAnimation = new QPropertyAnimation(verticalScrollBar(), "value", this);
    m_scrollAnimation->stop();
    m_scrollAnimation->setDuration(durationMs);
    m_scrollAnimation->setEasingCurve(curve);
    // Starts from where the bar stands now, so a glide that interrupts another goes on from that
    // point without a jump.
    m_scrollAnimation->setStartValue(verticalScrollBar()->value());
    m_scrollAnimation->setEndValue(value);
    m_scrollAnimation->start();
}

void MessageTimelineView::scrollToBottom(bool animated)
{
    const int count = m_model->rowCount();
    if (count == 0)
        return;
    // A glide still running would overwrite the position set below.
    if (m_scrollAnimation)
        m_scrollAnimation->stop();
    if (animated) {
        // The rows near the end are measured first, so the glide ends at the real end.
        const int value = verticalScrollBar()->value();
        scrollTo(m_model->index(count - 1), PositionAtBottom);
        const int end = verticalScrollBar()->maximum();
        // The jump served only to learn the end; the bar goes back so that the glide starts where
        // the reader was.
        verticalScrollBar()->setValue(value);
        animateScrollTo(end, MessageTimelineStyle::standard().bottomGlideMs, QEasingCurve::OutQuad);
        return;
    }
    scrollTo(m_model->index(count - 1), PositionAtBottom);
    // The maximum is read after scrollTo(), since measuring the last rows can change it, and it
    // covers what may lie below the last row.
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

// Returns false and leaves the position alone when no row has this identity.
bool MessageTimelineView::scrollToIdentity(const QString &identity, bool animated)
{
    const int row = m_model->rowOfIdentity(identity);
    if (row < 0)
        return false;
    if (m_scrollAnimation)
        m_scrollAnimation->stop();
    const int value = verticalScrollBar()->value();
    scrollTo(m_model->index(row), PositionAtCenter);
    if (animated) {
        // The list works out the centred position by going there; the glide then runs to it from
        // the old value.
        const int target = verticalScrollBar()->value();
        verticalScrollBar()->setValue(value);
        animateScrollTo(target, MessageTimelineStyle::standard().locateGlideMs, QEasingCurve::OutCubic);
    }
    return true;
}

const ImMessage *MessageTimelineView::messageAtRow(int row) const
{
    return m_model->messageAt(row);
}

void MessageTimelineView::wheelEvent(QWheelEvent *event)
{
    // A history that does not scroll sends no request, so a stray turn of the wheel leaves the
    // input open.
    if (verticalScrollBar()->maximum() > 0)
        Q_EMIT inputDismissRequested();
    NuvoListView::wheelEvent(event);
}

void MessageTimelineView::paintEvent(QPaintEvent *event)
{
    // Without rows the hint is drawn in place of the list, and no preview lookup is asked for.
    if (m_model->rowCount() == 0) {
        const MessageTimelineStyle &s = MessageTimelineStyle::standard();
        QPainter painter(viewport());
        painter.setFont(s.empty.font);
        painter.setPen(s.emptyText);
        painter.drawText(viewport()->rect(), Qt::AlignCenter | Qt::TextWordWrap, kEmptyText);
        return;
    }
    NuvoListView::paintEvent(event);
    // Covers rows that came into view without a scroll, such as those of a new input.
    schedulePreviewUpdate();
}

void MessageTimelineView::resizeEvent(QResizeEvent *event)
{
    // The value and distance must be read before the base class handles the resize, which can
    // change the range of the bar.
    const QScrollBar *bar = verticalScrollBar();
    const int oldValue = bar->value();
    const int oldDistance = bar->maximum() - oldValue;
    // The scroll area has resized the viewport by now; its old height is the one of the last resize.
    const int oldHeight = m_viewportHeight;
    NuvoListView::resizeEvent(event);
    m_viewportHeight = viewport()->height();
    updateAnchorFill();
    const int change = viewport()->height() - oldHeight;
    // A change of width alone leaves the position to the list, and so does the first resize, which
    // has no earlier height to compare with.
    if (change == 0 || oldHeight == 0 || m_model->rowCount() == 0)
        return;
    // A glide under way keeps its course, and a position outside the old range is left to the list.
    if ((m_scrollAnimation && m_scrollAnimation->state() == QAbstractAnimation::Running) || oldDistance < 0)
        return;
    // Bottom-anchored: near the end the end stays in view; further up, what the reader sees at the top edge
    // stays where it is while the bottom edge moves (a taller composer covers, a shorter one uncovers).
    QScrollBar *scroll = verticalScrollBar();
    // A reader 30 px from the end is within the 48 px and goes to the new end. One 200 px away
    // keeps the old value, clamped to the new range, so the top edge shows the same place.
    if (oldDistance <= MessageTimelineStyle::standard().followEndDistance)
        scroll->setValue(scroll->maximum());
    else
        scroll->setValue(std::clamp(oldValue, scroll->minimum(), scroll->maximum()));
}

MessageTimelineView::Anchor MessageTimelineView::captureAnchor() const
{
    // The first message whose bottom edge is on screen, from the top of the viewport down.
    Anchor anchor;
    const int height = viewport()->height();
    const QModelIndex top = indexAt(QPoint(1, 0));
    // When no row lies at the top edge, as when the header fills it, the search starts at the
    // first row.
    for (int row = top.isValid() ? top.row() : 0; row < m_model->rowCount(); ++row) {
        const QRect rect = visualRect(m_model->index(row));
        if (!rect.isValid() || rect.top() >= height)
            break;
        const MessageTimelineRow *at = m_model->rowAt(row);
        const int bottom = rect.bottom() + 1;
        // Dividers are passed over, and so is a message whose bottom edge lies below the viewport.
        // If nothing fits, the identity stays empty and setInput() restores nothing. Holding the
        // bottom edge keeps the content below in place even if the row itself changes height.
        if (at->kind == MessageTimelineRowKind::Message && bottom > 0 && bottom <= height) {
            anchor.identity = at->identity;
            anchor.bottom = bottom;
            break;
        }
    }
    return anchor;
}

void MessageTimelineView::restoreAnchor(const Anchor &anchor)
{
    // The rows around the reference are measured by now (the view settles the rows it shows); a second pass
    // catches rows that a first correction brought into view with new heights.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int row = m_model->rowOfIdentity(anchor.identity);
        if (row < 0)
            return;
        const QRect rect = visualRect(m_model->index(row));
        if (!rect.isValid())
            return;
        // Positive when the message now lies lower than before. If its bottom edge was at 120 and
        // is now at 920, the shift is 800 and the bar moves on by 800, which lifts the row back to
        // 120.
        const int shift = rect.bottom() + 1 - anchor.bottom;
        if (shift == 0)
            return;
        QScrollBar *bar = verticalScrollBar();
        const int value = std::clamp(bar->value() + shift, bar->minimum(), bar->maximum());
        // The bar is at its limit and cannot come closer, so a second pass would change nothing.
        if (value == bar->value())
            return;
        bar->setValue(value);
    }
}

void MessageTimelineView::updateSpinnerTimer()
{
    // Spinners turn for delivery marks and for messages being recalled; the timer stops once
    // neither is left, which ends the steady repainting. A running timer is not started again,
    // because that would restart its interval.
    const bool spinning = m_indicator->hasSpinners() || !m_model->input().recallingIds.isEmpty();
    if (spinning && !m_spinnerTimer->isActive())
        m_spinnerTimer->start();
    else if (!spinning)
        m_spinnerTimer->stop();
}

void MessageTimelineView::setLinkPreviewSource(const ChatLinkPreviewSource &source)
{
    m_linkPreviews->setSource(source);
    schedulePreviewUpdate();
}

void MessageTimelineView::schedulePreviewUpdate()
{
    // After the paint or scroll that asked: holders may answer at once, and rows must not be measured again
    // while they are painted.
    if (m_previewUpdatePending)
        return;
    // Further requests before the timer fires are dropped, so a burst of paints and scrolls leads
    // to one lookup. The flag is cleared before the lookup, so a repaint it causes can ask again.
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
    // A hidden view starts past the last row, so the loop does not run and empty sets are handed
    // over.
    for (int row = !isVisible() ? m_model->rowCount() : top.isValid() ? top.row() : 0; row < m_model->rowCount(); ++row) {
        const QRect rect = visualRect(m_model->index(row));
        if (!rect.isValid() || rect.top() >= height)
            break;
        if (rect.bottom() < 0)
            continue;
        const MessageRowLayout *layout = m_pointer->layoutAtRow(row);
        if (!layout)
            continue;
        const QString identity = m_model->rowAt(row)->identity;
        if (layout->webLink) {
            // Keyed by the encoded address: two messages on screen with the same link share one
            // entry that holds both identities, and the answer can be applied to both rows.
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
    // Handed over even when empty, which tells the preview helper that nothing on screen asks for
    // a card now.
    m_linkPreviews->setShown(shown, shares);
}

void MessageTimelineView::applyWebPreview(
    const QString &urlText, const std::optional<WebPagePreview> &preview, const QSet<QString> &identities)
{
    // A card that grows under the newest messages keeps the end in view for a reader who was there.
    const bool atEnd = distanceFromEnd() <= MessageTimelineStyle::standard().followEndDistance;
    m_model->setWebPreview(urlText, preview, identities);
    // Only a preview that arrived pulls the view to the end; one that was withdrawn does not.
    if (atEnd && preview)
        scrollToBottom();
    viewport()->update();
}

void MessageTimelineView::applySharePreview(
    const QString &token, const ChatSharePreviewFetch &fetched, const QSet<QString> &identities)
{
    // Read before the model changes, since a card that grows moves the end away from the reader.
    // Unlike a web preview, a share answer of any outcome scrolls a reader who was near the end.
    const bool atEnd = distanceFromEnd() <= MessageTimelineStyle::standard().followEndDistance;
    m_model->setShareFetch(token, fetched, identities);
    if (atEnd)
        scrollToBottom();
    viewport()->update();
}

std::optional<std::pair<QString, int>> MessageTimelineView::focusedLink() const
{
    return m_linkFocus->focused();
}

MessageRowHitKind MessageTimelineView::hitAt(QPoint viewportPoint, int *row) const
{
    return m_pointer->hitAt(viewportPoint, row);
}

bool MessageTimelineView::focusNextPrevChild(bool next)
{
    // Returning true keeps the focus here, so Tab steps from link to link; when move() has no
    // further link, the focus passes on to the next widget.
    if (hasFocus() && m_linkFocus->move(next))
        return true;
    return NuvoListView::focusNextPrevChild(next);
}

void MessageTimelineView::focusInEvent(QFocusEvent *event)
{
    NuvoListView::focusInEvent(event);
    // Coming in with Tab lands on the first link, with Shift+Tab on the last; without links the timeline itself
    // holds the focus, and the next Tab passes on.
    if (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason) {
        m_linkFocus->clear();
        m_linkFocus->move(event->reason() == Qt::TabFocusReason);
    }
}

void MessageTimelineView::focusOutEvent(QFocusEvent *event)
{
    NuvoListView::focusOutEvent(event);
    // A popup or a change of window takes the focus only for a while, so the focused link is kept
    // in these two cases, for instance while its own menu is open.
    if (event->reason() != Qt::PopupFocusReason && event->reason() != Qt::ActiveWindowFocusReason)
        m_linkFocus->clear();
}

void MessageTimelineView::keyPressEvent(QKeyEvent *event)
{
    const int row = m_linkFocus->row();
    const MessageRowLayout *layout = row < 0 ? nullptr : m_pointer->layoutAtRow(row);
    const ImMessage *message = row < 0 ? nullptr : messageAtRow(row);
    // A key acts on a link only while its row still has a layout with text and the index lies
    // within its links. Auto-repeat goes to the list as well, so holding a key down does not open
    // the link again and again.
    if (!layout || !layout->text || !message || m_linkFocus->link() >= layout->text->links().size() || event->isAutoRepeat()) {
        NuvoListView::keyPressEvent(event);
        return;
    }
    const ChatMessageLink link = layout->text->links().at(m_linkFocus->link());
    // The link and message are copied before any signal, because a handler may hand in a new input
    // and so replace what the pointers refer to.
    const ImMessage copy = *message;
    switch (ConversationMessageText::keyAction(*event)) {
    case ConversationMessageTextKeyAction::OpenLink:
        event->accept();
        Q_EMIT linkActivated(copy, link);
        return;
    case ConversationMessageTextKeyAction::LinkMenu: {
        event->accept();
        const std::optional<QPointF> anchor = layout->text->linkMenuAnchor(m_linkFocus->link());
        // Without an anchor no menu is asked for, but the key has been accepted and goes no
        // further.
        if (!anchor)
            return;
        // The anchor is relative to the text: the text origin takes it into the row, the row's
        // rectangle into the viewport, and mapToGlobal() onto the screen.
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

void MessageTimelineView::activate(int row, MessageRowHitKind kind, QPoint point)
{
    const ImMessage *found = messageAtRow(row);
    const MessageTimelineRow *timelineRow = m_model->rowAt(row);
    // A message being recalled takes no clicks, nor does a row without a message.
    if (!found || !timelineRow || timelineRow->isRevoking)
        return;
    // The signals may lead the page to hand in a new input: keep a copy.
    const ImMessage message = *found;
    switch (kind) {
    case MessageRowHitKind::Avatar:
        Q_EMIT senderOpened(message);
        break;
    case MessageRowHitKind::FailedMark:
        Q_EMIT failureRequested(message);
        break;
    case MessageRowHitKind::ReplyPreview: {
        // Trimmed because the derived sets are keyed by trimmed ids; untrimmed, a loaded message
        // could look missing. The request goes out only for a quoted message that is loaded and
        // not recalled.
        const QString quoted = message.replyTo ? message.replyTo->providerMessageId.trimmed() : QString();
        if (message.replyTo && !m_model->derived().knownRecalledIds.contains(quoted)
            && m_model->derived().isLoaded(quoted))
            Q_EMIT replyLocateRequested(*message.replyTo);
        break;
    }
    case MessageRowHitKind::Image:
        openImage(message);
        break;
    case MessageRowHitKind::Voice:
        if (m_model->input().voicePlaybackOffered)
            Q_EMIT voiceToggled(message);
        break;
    case MessageRowHitKind::File:
        // A message that still has a media draft gets a notice in place of the request to open its
        // file.
        if (m_model->input().mediaDrafts.count(message.id) > 0)
            Q_EMIT messageShown(kDraftFileText);
        else
            Q_EMIT fileOpened(message);
        break;
    case MessageRowHitKind::GroupReceipt:
        Q_EMIT readMembersRequested(message);
        break;
    case MessageRowHitKind::Share:
    case MessageRowHitKind::WebPreview: {
        // A card opens its link the way the link in the text would.
        const MessageRowLayout *layout = m_pointer->layoutAtRow(row);
        // Copied out of the layout before the signals below, whose handlers may bring in a new
        // input. A share sends its own signal first and then the one for its link, a web preview
        // only the latter.
        const std::optional<ChatMessageLink> link
            = !layout ? std::nullopt : kind == MessageRowHitKind::Share ? layout->shareLink : layout->webLink;
        if (kind == MessageRowHitKind::Share)
            Q_EMIT shareOpened(message);
        if (link)
            Q_EMIT linkActivated(message, *link);
        break;
    }
    case MessageRowHitKind::Link:
    case MessageRowHitKind::Mention: {
        const MessageRowLayout *layout = nullptr;
        // The hit kind does not say which link or mention was clicked, so the text is tested again
        // at the point of the click. The index is checked against the layout's list before it is
        // used.
        const std::optional<ConversationMessageTextHit> hit = m_pointer->textHitAt(point, nullptr, &layout);
        if (!hit || !layout || !layout->text)
            break;
        if (hit->kind == ConversationMessageTextHit::Kind::Link && hit->index < layout->text->links().size()) {
            const ChatMessageLink link = layout->text->links().at(hit->index);
            Q_EMIT linkActivated(message, link);
        } else if (hit->kind == ConversationMessageTextHit::Kind::Mention && hit->index < layout->text->mentions().size()) {
            Q_EMIT mentionActivated(layout->text->mentions().at(hit->index).userId);
        }
        break;
    }
    default:
        break;
    }
}

void MessageTimelineView::openImage(const ImMessage &message)
{
    Q_EMIT imageOpened(message);
    // Looked up after the signal, since its handler may have replaced the input and with it the
    // drafts. The path stays empty for a message without a draft.
    const auto draft = m_model->input().mediaDrafts.find(message.id);
    const QString localPath = draft == m_model->input().mediaDrafts.end() ? QString() : draft->second.source().path;
    if (m_preview) {
        // At most one preview is kept. deleteLater() leaves the deletion to the event loop, so a
        // preview that is still handling an event is not destroyed under it.
        m_preview->close();
        m_preview->deleteLater();
    }
    m_preview = MessageImagePreview::open(this, message, localPath, m_imageSaver, m_images->loader());
}

void MessageTimelineView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && m_pointer->press(event->position().toPoint()))
        viewport()->update();
    NuvoListView::mousePressEvent(event);
}

void MessageTimelineView::mouseReleaseEvent(QMouseEvent *event)
{
    // The click is worked out before the list handles the release, and acted on only after it. The
    // signals of activate() can change the rows, so nothing in this handler may rely on them
    // afterwards.
    const std::optional<MessageTimelinePointer::Click> click
        = m_pointer->release(event->position().toPoint(), event->button() == Qt::LeftButton);
    viewport()->update();
    NuvoListView::mouseReleaseEvent(event);
    if (click)
        activate(click->row, click->kind, click->point);
}

void MessageTimelineView::mouseMoveEvent(QMouseEvent *event)
{
    NuvoListView::mouseMoveEvent(event);
    // The arrow is the default; move() can put another shape in its place for what lies under the
    // pointer.
    Qt::CursorShape cursor = Qt::ArrowCursor;
    if (m_pointer->move(event->position().toPoint(), &cursor))
        viewport()->update();
    viewport()->setCursor(cursor);
}

void MessageTimelineView::contextMenuEvent(QContextMenuEvent *event)
{
    // Right click (and the context-menu key over the hovered row) stands for the long press of a phone. A focused
    // link took the context-menu key already.
    if (event->reason() == QContextMenuEvent::Keyboard && focusedLink()) {
        event->accept();
        return;
    }
    const QPoint point = event->reason() == QContextMenuEvent::Mouse ? viewport()->mapFrom(this, event->pos())
                                                                     : visualRect(hoveredIndex()).center();
    const QModelIndex index = event->reason() == QContextMenuEvent::Mouse ? indexAt(point) : hoveredIndex();
    const MessageTimelineRow *row = index.isValid() ? m_model->rowAt(index.row()) : nullptr;
    const ImMessage *message = index.isValid() ? messageAtRow(index.row()) : nullptr;
    // Dividers, system messages, messages not in normal visibility and those being recalled have
    // no menu. Ignoring the event lets it travel on to the parent widget.
    if (!row || !message || row->kind != MessageTimelineRowKind::Message || row->isRevoking
        || message->visibility != ImMessageVisibility::Normal || message->kind == ImMessageKind::System) {
        event->ignore();
        return;
    }
    const MessageRowLayout *layout = m_delegate->layoutFor(index, visualRect(index).width());
    // A right click beside the content of a row opens nothing; the layout is tested in the row's
    // own coordinates.
    if (event->reason() == QContextMenuEvent::Mouse && layout && layout->hitTest(point - visualRect(index).topLeft()) == MessageRowHitKind::None) {
        event->ignore();
        return;
    }
    event->accept();
    const ImMessage copy = *message;
    if (event->reason() == QContextMenuEvent::Mouse && layout) {
        // A card's menu is its link's.
        const MessageRowHitKind kind = layout->hitTest(point - visualRect(index).topLeft());
        const std::optional<ChatMessageLink> cardLink = kind == MessageRowHitKind::Share ? layout->shareLink
            : kind == MessageRowHitKind::WebPreview                                       ? layout->webLink
                                                                                          : std::nullopt;
        if (cardLink) {
            Q_EMIT linkContextMenuRequested(copy, *cardLink, event->globalPos());
            return;
        }
    }
    // Tried after the cards and before the message's own menu: the first of card link, text link
    // and message that fits takes the click. The keyboard skips both link steps and goes straight
    // to the message.
    if (event->reason() == QContextMenuEvent::Mouse) {
        const MessageRowLayout *hitLayout = nullptr;
        const std::optional<ConversationMessageTextHit> hit = m_pointer->textHitAt(point, nullptr, &hitLayout);
        if (hit && hit->kind == ConversationMessageTextHit::Kind::Link && hitLayout && hitLayout->text
            && hit->index < hitLayout->text->links().size()) {
            const ChatMessageLink link = hitLayout->text->links().at(hit->index);
            Q_EMIT linkContextMenuRequested(copy, link, event->globalPos());
            return;
        }
    }
    // A keyboard menu opens at the centre of the hovered row, a mouse menu at the pointer.
    Q_EMIT actionsRequested(copy, event->reason() == QContextMenuEvent::Mouse ? event->globalPos() : viewport()->mapToGlobal(point));
}

bool MessageTimelineView::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        int row = -1;
        const MessageRowHitKind kind = hitAt(help->pos(), &row);
        QString tip;
        if (kind == MessageRowHitKind::File) {
            tip = kFileTooltip;
        } else if (const ImMessage *message = messageAtRow(row); message && row >= 0) {
            const QModelIndex index = m_model->index(row);
            const MessageRowLayout *layout = m_delegate->layoutFor(index, visualRect(index).width());
            // The indicator's rectangle is relative to its row, so the row's corner is subtracted
            // from the pointer position first.
            if (layout && !layout->indicator.isNull() && layout->indicator.contains(help->pos() - visualRect(index).topLeft()))
                tip = MessageDeliveryIndicator::label(m_indicator->mark(*message));
        }
        // An empty text removes a tip left over from another spot. The event counts as handled in
        // both cases and does not reach the list.
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), nuvoPlainToolTip(tip), viewport());
        return true;
    }
    return NuvoListView::viewportEvent(event);
}

NuvoImagePreview *MessageTimelineView::imagePreview() const
{
    return m_preview;
}
