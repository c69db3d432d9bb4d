/*
 * Turns mouse and keyboard input on the chats list into calls on the tab state, and keeps the
 * swipe objects behind the delete action. A left press is remembered, a sideways move turns it
 * into a drag of that row's swipe, and a release either ends the drag or activates the row. Open
 * and close requests go to the state, whose stateChanged brings syncSwipes() to align the swipes
 * with the one open key and drop those no longer needed. Hit areas come from the delegate's static
 * geometry.
 */
#include "pages/messages/chats_list_view.h"

#include "async/fire_and_forget.h"
#include "components/messages/conversation_delete_swipe.h"
#include "pages/messages/chats_list_delegate.h"
#include "pages/messages/chats_list_model.h"
#include "viewmodels/messages/chats_tab_state.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>

#include <cmath>

namespace {

constexpr qint64 kChatsVelocityWindowMs = 100;

// A free coroutine with its own copies: the swipe that asks may be gone before the removal ends.
QCoro::Task<bool> chatsRemoveRow(QPointer<ChatsTabState> state, QString keyValue)
{
    // The state is held weakly, so it may already be gone; the removal then counts as failed.
    if (!state)
        co_return false;
    auto removing = state->removeConversation(keyValue);
    co_return co_await std::move(removing);
}

} // namespace

ChatsListView::ChatsListView(ChatsTabState &state, ChatsListModel &model, QWidget *parent)
    : QListView(parent)
    , m_state(state)
    , m_model(model)
{
    setObjectName(QStringLiteral("chat-conversation-list"));
    setModel(&m_model);
    setFrameShape(QFrame::NoFrame);
    // Without a selection, the current index still marks the row that the keyboard acts on.
    setSelectionMode(QAbstractItemView::NoSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Move events must arrive with no button held, or the cursor could not change over an avatar.
    setMouseTracking(true);
    // Row heights depend on the row's kind, so one measured height must not be used for all.
    setUniformItemSizes(false);
    // Long lists are laid out 200 rows at a time, with the event loop running in between.
    setLayoutMode(QListView::Batched);
    setBatchSize(200);
    connect(&m_state, &ChatsTabState::stateChanged, this, &ChatsListView::syncSwipes);
}

ChatsListView::~ChatsListView() = default;

const ConversationDeleteSwipe *ChatsListView::swipe(const QString &keyValue) const
{
    return m_swipes.value(keyValue, nullptr);
}

ConversationDeleteSwipe *ChatsListView::swipeFor(const QString &keyValue)
{
    if (ConversationDeleteSwipe *existing = m_swipes.value(keyValue, nullptr))
        return existing;
    // The callbacks hold the state weakly and the key by value, so they do not depend on either
    // outliving the swipe.
    const QPointer<ChatsTabState> state(&m_state);
    ConversationDeleteSwipe::Callbacks callbacks;
    callbacks.onOpen = [state, keyValue] {
        if (state)
            state->openRow(keyValue);
    };
    callbacks.onClose = [state, keyValue] {
        if (state)
            state->closeRow(keyValue);
    };
    callbacks.onDelete = [state, keyValue] { return chatsRemoveRow(state, keyValue); };
    auto *swipe = new ConversationDeleteSwipe(std::move(callbacks), this);
    // Set before `changed` is connected and before the swipe is in the map: a change signalled now
    // would run syncSwipes(), which would not find this swipe and would ask for another.
    swipe->setOpen(m_state.snapshot().openRowKey == keyValue);
    connect(swipe, &ConversationDeleteSwipe::changed, this, [this, keyValue] {
        updateRow(keyValue);
        syncSwipes();
    });
    m_swipes.insert(keyValue, swipe);
    return swipe;
}

void ChatsListView::syncSwipes()
{
    // Follows the list's one open row; rows at rest, closed and idle need no swipe object.
    const std::optional<QString> open = m_state.snapshot().openRowKey;
    if (open && m_state.row(*open))
        swipeFor(*open);
    for (auto it = m_swipes.begin(); it != m_swipes.end();) {
        ConversationDeleteSwipe *swipe = it.value();
        const bool isOpen = open && *open == it.key();
        swipe->setOpen(isOpen);
        const bool gone = !m_state.row(it.key());
        const bool idle = !isOpen && !swipe->isDragging() && !swipe->isDeleting() && swipe->isSettled();
        // A row that left keeps its swipe while a drag is under way. A resting swipe is dropped
        // unless it belongs to the current drag, which may not have moved it yet.
        if ((gone && !swipe->isDragging()) || (idle && m_dragKey != it.key())) {
            // Deleted later, not at once, because this function can be running from the swipe's
            // own `changed` signal.
            swipe->deleteLater();
            it = m_swipes.erase(it);
            continue;
        }
        ++it;
    }
}

void ChatsListView::updateRow(const QString &keyValue)
{
    const int row = m_model.rowOf(keyValue);
    if (row >= 0)
        viewport()->update(visualRect(m_model.index(row)));
}

void ChatsListView::activateRow(int row, const QPoint &pointInRow)
{
    const QRect rect = visualRect(m_model.index(row));
    // Back to viewport coordinates, the ones visualRect() gives and the hit areas below are built
    // from.
    const QPoint at = rect.topLeft() + pointInRow;
    switch (m_model.kindAt(row)) {
    case ChatsListModel::Kind::announcement:
        fireAndForget(m_state.openAnnouncements());
        return;
    case ChatsListModel::Kind::system:
        fireAndForget(m_state.openSystemMessages());
        return;
    case ChatsListModel::Kind::error:
        if (ChatsListDelegate::retryButtonRect(rect).contains(at))
            fireAndForget(m_state.retry());
        return;
    case ChatsListModel::Kind::conversation:
        break;
    default:
        return;
    }
    const ConversationRowContent *content = m_model.conversationAt(row);
    if (!content)
        return;
    const QString key = content->conversation.key.value();
    if (ConversationDeleteSwipe *swipe = m_swipes.value(key, nullptr)) {
        // The delete area is tested before the swipe gets the click as a plain row click, which
        // may use it up. While a deletion runs, a click there starts no second one.
        if (swipe->isOpen() && !swipe->isDeleting() && ChatsListDelegate::deleteActionRect(rect).contains(at)) {
            fireAndForget(swipe->activateDelete());
            return;
        }
        if (swipe->rowClicked())
            return;
    }
    // Only a C2C avatar opens a profile; a click on a group's avatar goes on to open the
    // conversation.
    if (content->conversation.key.kind == ImConversationKind::C2c && ChatsListDelegate::avatarRect(rect).contains(at)) {
        fireAndForget(m_state.openUserProfile(key));
        return;
    }
    fireAndForget(m_state.openConversation(key));
}

void ChatsListView::openRowAction(int row)
{
    if (const ConversationRowContent *content = m_model.conversationAt(row))
        m_state.openRow(content->conversation.key.value());
}

void ChatsListView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QListView::mousePressEvent(event);
        return;
    }
    m_pressAt = event->position().toPoint();
    m_lastPointer = *m_pressAt;
    m_pressRow = indexAt(*m_pressAt).row();
    m_dragKey.reset();
    QListView::mousePressEvent(event);
}

void ChatsListView::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    if (m_pressAt && (event->buttons() & Qt::LeftButton)) {
        const QPoint moved = at - *m_pressAt;
        const ConversationRowContent *content = m_model.conversationAt(m_pressRow);
        // A drag needs enough sideways travel, and more of it than vertical. With a start distance
        // of 10, a move of (12, 5) begins one and (12, 15) does not.
        if (!m_dragKey && content && std::abs(moved.x()) >= QApplication::startDragDistance()
            && std::abs(moved.x()) > std::abs(moved.y())) {
            ConversationDeleteSwipe *swipe = swipeFor(content->conversation.key.value());
            if (!swipe->isDeleting()) {
                // Set before dragStart(), so that a syncSwipes() run by it finds the key and keeps
                // the swipe.
                m_dragKey = content->conversation.key.value();
                swipe->dragStart();
                // The first update carries all the travel since the press, later ones only the
                // step since the last event. Pressed at 200, moves to 185 and 180 give -15 and
                // then -5.
                swipe->dragUpdate(moved.x());
                m_dragClock.start();
                m_samples = { Sample { 0, at.x() } };
            }
        } else if (m_dragKey) {
            if (ConversationDeleteSwipe *swipe = m_swipes.value(*m_dragKey, nullptr))
                swipe->dragUpdate(at.x() - m_lastPointer.x());
            m_samples.append(Sample { m_dragClock.elapsed(), at.x() });
            // Keeps the speed to the latest movement, but leaves two samples, the least
            // dragVelocity() can work with.
            while (m_samples.size() > 2 && m_samples.last().at - m_samples.first().at > kChatsVelocityWindowMs)
                m_samples.removeFirst();
        }
        m_lastPointer = at;
        // The list view itself does not see the moves of a drag.
        if (m_dragKey)
            return;
    }
    const QModelIndex hovered = indexAt(at);
    const ConversationRowContent *content = m_model.conversationAt(hovered.row());
    const bool onAvatar = content && content->conversation.key.kind == ImConversationKind::C2c
        && ChatsListDelegate::avatarRect(visualRect(hovered)).contains(at);
    viewport()->setCursor(hovered.isValid() && m_model.kindAt(hovered.row()) != ChatsListModel::Kind::loading
            ? (onAvatar ? Qt::PointingHandCursor : Qt::ArrowCursor)
            : Qt::ArrowCursor);
    QListView::mouseMoveEvent(event);
}

std::optional<qreal> ChatsListView::dragVelocity() const
{
    if (m_samples.size() < 2)
        return std::nullopt;
    const qint64 span = m_samples.last().at - m_samples.first().at;
    // Samples within the same millisecond give no usable span and would divide by zero.
    if (span <= 0)
        return std::nullopt;
    // Pixels per second, negative to the left: from x 300 at 0 ms to x 260 at 80 ms is -40 * 1000
    // / 80 = -500.
    return qreal(m_samples.last().x - m_samples.first().x) * 1000 / span;
}

void ChatsListView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QListView::mouseReleaseEvent(event);
        return;
    }
    const std::optional<QString> dragged = m_dragKey;
    // Cleared before dragEnd(), so a syncSwipes() set off by it no longer counts the row as
    // dragged.
    m_dragKey.reset();
    if (dragged) {
        if (ConversationDeleteSwipe *swipe = m_swipes.value(*dragged, nullptr))
            swipe->dragEnd(dragVelocity());
    } else if (m_pressAt) {
        const QModelIndex index = indexAt(event->position().toPoint());
        // A click counts only if it is released on the row where it was pressed.
        if (index.isValid() && index.row() == m_pressRow)
            activateRow(index.row(), event->position().toPoint() - visualRect(index).topLeft());
    }
    m_pressAt.reset();
    m_pressRow = -1;
    QListView::mouseReleaseEvent(event);
}

void ChatsListView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // A double click is two clicks: the navigation guard refuses the second one.
    mousePressEvent(event);
}

void ChatsListView::contextMenuEvent(QContextMenuEvent *event)
{
    // The menu key has no useful pointer position, so it acts on the current row.
    const QModelIndex index
        = event->reason() == QContextMenuEvent::Mouse ? indexAt(event->pos()) : currentIndex();
    if (index.isValid())
        openRowAction(index.row());
    event->accept();
}

void ChatsListView::keyPressEvent(QKeyEvent *event)
{
    const std::optional<QString> open = m_state.snapshot().openRowKey;
    // Escape is taken only while a row is open; otherwise it passes on to the list view.
    if (event->key() == Qt::Key_Escape && open) {
        m_state.closeRow(*open);
        event->accept();
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentIndex().isValid()) {
        // Enter acts as a click at half the row's width, 1 px below its top edge, and goes through
        // the same hit tests as the mouse.
        activateRow(currentIndex().row(), QPoint(visualRect(currentIndex()).width() / 2, 1));
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Menu && currentIndex().isValid()) {
        openRowAction(currentIndex().row());
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

void ChatsListView::leaveEvent(QEvent *event)
{
    viewport()->unsetCursor();
    QListView::leaveEvent(event);
}
