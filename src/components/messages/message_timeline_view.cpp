#include "components/messages/message_timeline_view.h"

#include "components/common/image_loader_scope.h"
#include "components/common/nuvo_image_preview.h"
#include "components/messages/message_delivery_indicator.h"
#include "components/messages/message_image_preview.h"
#include "components/messages/message_timeline_delegate.h"
#include "components/messages/message_timeline_images.h"
#include "components/messages/message_timeline_model.h"
#include "components/messages/message_timeline_style.h"
#include "models/im/im_message_merge.h"
#include "services/im/chat_attachment_saver.h"
#include "utils/clock.h"
#include "viewmodels/messages/c2c_read_state.h"

#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

bool timelineClickable(MessageRowHitKind kind)
{
    switch (kind) {
    case MessageRowHitKind::Avatar:
    case MessageRowHitKind::ReplyPreview:
    case MessageRowHitKind::Image:
    case MessageRowHitKind::Voice:
    case MessageRowHitKind::File:
    case MessageRowHitKind::GroupReceipt:
    case MessageRowHitKind::Share:
    case MessageRowHitKind::Link:
    case MessageRowHitKind::Mention:
        return true;
    default:
        return false;
    }
}

} // namespace

MessageTimelineView::MessageTimelineView(QWidget *parent)
    : MessageTimelineView(QTimeZone::systemTimeZone(), Clock::system(), parent)
{
}

MessageTimelineView::MessageTimelineView(const QTimeZone &zone, Clock &clock, QWidget *parent)
    : NuvoListView(parent)
    , m_model(new MessageTimelineModel(zone, clock, this))
    , m_delegate(new MessageTimelineDelegate(this))
    , m_images(new MessageTimelineImages(this))
    , m_indicator(new MessageDeliveryIndicator(clock, this))
    , m_spinnerTimer(new QTimer(this))
{
    build();
}

MessageTimelineView::~MessageTimelineView() = default;

void MessageTimelineView::build()
{
    const MessageTimelineStyle &s = MessageTimelineStyle::standard();
    setObjectName(QStringLiteral("message_timeline"));
    m_delegate->setImages(m_images);
    m_delegate->setIndicator(m_indicator);
    setItemDelegate(m_delegate);
    setModel(m_model);
    m_headerBox = new QWidget;
    m_headerBox->setObjectName(QStringLiteral("message_timeline_header"));
    m_headerLayout = new QVBoxLayout(m_headerBox);
    m_headerLayout->setContentsMargins(0, 0, 0, 0);
    m_headerLayout->setSpacing(0);
    m_fill = s.topPadding;
    m_headerLayout->addSpacing(m_fill);
    setHeaderWidget(m_headerBox);
    m_spinnerTimer->setInterval(s.spinnerFrameMs);
    connect(m_spinnerTimer, &QTimer::timeout, this, [this] {
        m_delegate->setSpinnerPhase(++m_spinnerPhase);
        viewport()->update();
    });
    connect(m_indicator, &MessageDeliveryIndicator::changed, this, [this] {
        updateSpinnerTimer();
        viewport()->update();
    });
    connect(m_images, &MessageTimelineImages::pictureReady, viewport(), qOverload<>(&QWidget::update));
    connect(verticalScrollBar(), &QScrollBar::sliderPressed, this, &MessageTimelineView::inputDismissRequested);
}

void MessageTimelineView::setImageLoader(ImageLoader *loader)
{
    m_images->setLoader(loader);
    viewport()->update();
}

void MessageTimelineView::setImageSaver(std::function<QCoro::Task<bool>(ChatAttachmentSaveRequest)> saver)
{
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
        connect(state, &C2cReadState::readAtChanged, this, [this] { setInput(m_model->input()); });
        setInput(m_model->input());
    }
}

void MessageTimelineView::setInput(MessageTimelineInput input)
{
    if (m_peerReadState)
        input.peerReadTime = m_peerReadState->readAt();
    if (!m_images->loader())
        m_images->setLoader(ImageLoaderScope::loaderFor(this));
    const bool wasEmpty = m_model->rowCount() == 0;
    const QList<ImMessage> &oldMessages = m_model->input().messages;
    const qsizetype oldCount = oldMessages.size();
    const QString oldFirst = oldMessages.isEmpty() ? QString() : imMessageIdentity(oldMessages.first());
    const Anchor anchor = wasEmpty ? Anchor {} : captureAnchor();
    m_indicator->track(input.messages);
    m_model->setInput(std::move(input));
    if (m_pressedRow >= m_model->rowCount())
        m_pressedRow = -1;
    updateAnchorFill();
    // Older messages put in front: the first message that was on screen goes back to where it was.
    const QList<ImMessage> &messages = m_model->input().messages;
    if (!anchor.identity.isEmpty() && messages.size() > oldCount && imMessageIdentity(messages.first()) != oldFirst
        && m_model->rowOfIdentity(oldFirst) >= 0)
        restoreAnchor(anchor);
    updateSpinnerTimer();
    if (m_model->rowCount() == 0) {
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
        m_headerLayout->removeWidget(m_historyHeader);
        m_historyHeader->hide();
    }
    m_historyHeader = header;
    if (header)
        m_headerLayout->addWidget(header);
    updateAnchorFill();
}

void MessageTimelineView::updateAnchorFill()
{
    // The space above the rows that keeps a short history at the bottom edge; at least the top padding.
    const MessageTimelineStyle &s = MessageTimelineStyle::standard();
    const int headerInner = m_historyHeader ? m_historyHeader->sizeHint().height() : 0;
    const int rows = contentHeight() - m_fill - headerInner;
    const int fill = std::max(s.topPadding, viewport()->height() - rows - headerInner);
    if (fill == m_fill)
        return;
    m_fill = fill;
    if (QLayoutItem *spacer = m_headerLayout->itemAt(0); spacer && spacer->spacerItem())
        spacer->spacerItem()->changeSize(0, fill, QSizePolicy::Minimum, QSizePolicy::Fixed);
    m_headerLayout->invalidate();
    // Measures the header again at once instead of on its next layout request.
    setHeaderWidget(m_headerBox);
}

int MessageTimelineView::distanceFromEnd() const
{
    const QScrollBar *bar = verticalScrollBar();
    return bar->maximum() - bar->value();
}

void MessageTimelineView::animateScrollTo(int value, int durationMs, const QEasingCurve &curve)
{
    if (!m_scrollAnimation)
        m_scrollAnimation = new QPropertyAnimation(verticalScrollBar(), "value", this);
    m_scrollAnimation->stop();
    m_scrollAnimation->setDuration(durationMs);
    m_scrollAnimation->setEasingCurve(curve);
    m_scrollAnimation->setStartValue(verticalScrollBar()->value());
    m_scrollAnimation->setEndValue(value);
    m_scrollAnimation->start();
}

void MessageTimelineView::scrollToBottom(bool animated)
{
    const int count = m_model->rowCount();
    if (count == 0)
        return;
    if (m_scrollAnimation)
        m_scrollAnimation->stop();
    if (animated) {
        // The rows near the end are measured first, so the glide ends at the real end.
        const int value = verticalScrollBar()->value();
        scrollTo(m_model->index(count - 1), PositionAtBottom);
        const int end = verticalScrollBar()->maximum();
        verticalScrollBar()->setValue(value);
        animateScrollTo(end, MessageTimelineStyle::standard().bottomGlideMs, QEasingCurve::OutQuad);
        return;
    }
    scrollTo(m_model->index(count - 1), PositionAtBottom);
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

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

MessageRowHitKind MessageTimelineView::hitAt(QPoint point, int *rowOut) const
{
    const QModelIndex index = indexAt(point);
    if (rowOut)
        *rowOut = index.isValid() ? index.row() : -1;
    if (!index.isValid())
        return MessageRowHitKind::None;
    const QRect rect = visualRect(index);
    const MessageRowLayout *layout = m_delegate->layoutFor(index, rect.width());
    if (!layout)
        return MessageRowHitKind::None;
    MessageRowHitKind kind = layout->hitTest(point - rect.topLeft());
    if (kind == MessageRowHitKind::FailedMark) {
        const ImMessage *message = messageAtRow(index.row());
        if (!message || m_indicator->mark(*message) != MessageDeliveryIndicator::Mark::Failed)
            kind = MessageRowHitKind::None;
    }
    return kind;
}

std::optional<ConversationMessageTextHit> MessageTimelineView::textHitAt(
    QPoint point, int *rowOut, const MessageRowLayout **layoutOut) const
{
    const QModelIndex index = indexAt(point);
    if (!index.isValid())
        return std::nullopt;
    const QRect rect = visualRect(index);
    const MessageRowLayout *layout = m_delegate->layoutFor(index, rect.width());
    if (!layout)
        return std::nullopt;
    if (rowOut)
        *rowOut = index.row();
    if (layoutOut)
        *layoutOut = layout;
    return layout->textHit(point - rect.topLeft());
}

void MessageTimelineView::activate(int row, MessageRowHitKind kind, QPoint point)
{
    const ImMessage *found = messageAtRow(row);
    const MessageTimelineRow *timelineRow = m_model->rowAt(row);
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
        const QString quoted = message.replyTo ? message.replyTo->providerMessageId.trimmed() : QString();
        if (message.replyTo && !m_model->derived().knownRecalledIds.contains(quoted)
            && m_model->derived().loadedIds.contains(quoted))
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
        if (m_model->input().mediaDrafts.count(message.id) > 0)
            Q_EMIT messageShown(kDraftFileText);
        else
            Q_EMIT fileOpened(message);
        break;
    case MessageRowHitKind::GroupReceipt:
        Q_EMIT readMembersRequested(message);
        break;
    case MessageRowHitKind::Share:
        Q_EMIT shareOpened(message);
        break;
    case MessageRowHitKind::Link:
    case MessageRowHitKind::Mention: {
        const MessageRowLayout *layout = nullptr;
        const std::optional<ConversationMessageTextHit> hit = textHitAt(point, nullptr, &layout);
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
    const auto draft = m_model->input().mediaDrafts.find(message.id);
    const QString localPath = draft == m_model->input().mediaDrafts.end() ? QString() : draft->second.source().path;
    MessageImagePreview::open(this, message, localPath, m_imageSaver, m_images->loader());
}

void MessageTimelineView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        int row = -1;
        const MessageRowHitKind kind = hitAt(event->position().toPoint(), &row);
        m_pressedRow = row;
        m_pressedKind = kind;
        m_pressedLink = -1;
        if (kind == MessageRowHitKind::Link || kind == MessageRowHitKind::Mention) {
            const std::optional<ConversationMessageTextHit> hit = textHitAt(event->position().toPoint(), nullptr, nullptr);
            m_pressedLink = hit ? hit->index : -1;
        }
        if (timelineClickable(kind) || kind == MessageRowHitKind::FailedMark) {
            m_delegate->setPressed(row, kind, m_pressedLink);
            viewport()->update();
        }
    }
    NuvoListView::mousePressEvent(event);
}

void MessageTimelineView::mouseReleaseEvent(QMouseEvent *event)
{
    const int pressedRow = std::exchange(m_pressedRow, -1);
    const MessageRowHitKind pressedKind = std::exchange(m_pressedKind, MessageRowHitKind::None);
    const int pressedLink = std::exchange(m_pressedLink, -1);
    m_delegate->setPressed(-1, MessageRowHitKind::None);
    viewport()->update();
    NuvoListView::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton || pressedRow < 0)
        return;
    int row = -1;
    const QPoint point = event->position().toPoint();
    const MessageRowHitKind kind = hitAt(point, &row);
    if (row != pressedRow || kind != pressedKind)
        return;
    if (kind == MessageRowHitKind::Link || kind == MessageRowHitKind::Mention) {
        const std::optional<ConversationMessageTextHit> hit = textHitAt(point, nullptr, nullptr);
        if (!hit || hit->index != pressedLink)
            return;
    }
    activate(row, kind, point);
}

void MessageTimelineView::mouseMoveEvent(QMouseEvent *event)
{
    NuvoListView::mouseMoveEvent(event);
    int row = -1;
    const MessageRowHitKind kind = hitAt(event->position().toPoint(), &row);
    int link = -1;
    if (kind == MessageRowHitKind::Link) {
        const std::optional<ConversationMessageTextHit> hit = textHitAt(event->position().toPoint(), nullptr, nullptr);
        link = hit ? hit->index : -1;
    }
    if (link < 0)
        row = -1;
    // Redraw only when the hovered link changed.
    if (row != m_hoveredRow || link != m_hoveredLink) {
        m_hoveredRow = row;
        m_hoveredLink = link;
        m_delegate->setHoveredLink(row, link);
        viewport()->update();
    }
    viewport()->setCursor(timelineClickable(kind) || kind == MessageRowHitKind::FailedMark ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void MessageTimelineView::contextMenuEvent(QContextMenuEvent *event)
{
    // Right click (and the context-menu key over the hovered row) stands for the long press of a phone.
    const QPoint point = event->reason() == QContextMenuEvent::Mouse ? viewport()->mapFrom(this, event->pos())
                                                                     : visualRect(hoveredIndex()).center();
    const QModelIndex index = event->reason() == QContextMenuEvent::Mouse ? indexAt(point) : hoveredIndex();
    const MessageTimelineRow *row = index.isValid() ? m_model->rowAt(index.row()) : nullptr;
    const ImMessage *message = index.isValid() ? messageAtRow(index.row()) : nullptr;
    if (!row || !message || row->kind != MessageTimelineRowKind::Message || row->isRevoking
        || message->visibility != ImMessageVisibility::Normal || message->kind == ImMessageKind::System) {
        event->ignore();
        return;
    }
    const MessageRowLayout *layout = m_delegate->layoutFor(index, visualRect(index).width());
    if (event->reason() == QContextMenuEvent::Mouse && layout && layout->hitTest(point - visualRect(index).topLeft()) == MessageRowHitKind::None) {
        event->ignore();
        return;
    }
    event->accept();
    const ImMessage copy = *message;
    if (event->reason() == QContextMenuEvent::Mouse) {
        const MessageRowLayout *hitLayout = nullptr;
        const std::optional<ConversationMessageTextHit> hit = textHitAt(point, nullptr, &hitLayout);
        if (hit && hit->kind == ConversationMessageTextHit::Kind::Link && hitLayout && hitLayout->text
            && hit->index < hitLayout->text->links().size()) {
            const ChatMessageLink link = hitLayout->text->links().at(hit->index);
            Q_EMIT linkContextMenuRequested(copy, link, event->globalPos());
            return;
        }
    }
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
            if (layout && !layout->indicator.isNull() && layout->indicator.contains(help->pos() - visualRect(index).topLeft()))
                tip = MessageDeliveryIndicator::label(m_indicator->mark(*message));
        }
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, viewport());
        return true;
    }
    return NuvoListView::viewportEvent(event);
}

void MessageTimelineView::wheelEvent(QWheelEvent *event)
{
    if (verticalScrollBar()->maximum() > 0)
        Q_EMIT inputDismissRequested();
    NuvoListView::wheelEvent(event);
}

void MessageTimelineView::paintEvent(QPaintEvent *event)
{
    if (m_model->rowCount() == 0) {
        const MessageTimelineStyle &s = MessageTimelineStyle::standard();
        QPainter painter(viewport());
        painter.setFont(s.empty.font);
        painter.setPen(s.emptyText);
        painter.drawText(viewport()->rect(), Qt::AlignCenter | Qt::TextWordWrap, kEmptyText);
        return;
    }
    NuvoListView::paintEvent(event);
}

void MessageTimelineView::resizeEvent(QResizeEvent *event)
{
    const QScrollBar *bar = verticalScrollBar();
    const int oldValue = bar->value();
    const int oldDistance = bar->maximum() - oldValue;
    // The scroll area has resized the viewport by now; its old height is the one of the last resize.
    const int oldHeight = m_viewportHeight;
    NuvoListView::resizeEvent(event);
    m_viewportHeight = viewport()->height();
    updateAnchorFill();
    const int change = viewport()->height() - oldHeight;
    if (change == 0 || oldHeight == 0 || m_model->rowCount() == 0)
        return;
    // Bottom-anchored: near the end the end stays in view; elsewhere what sits at the bottom edge stays.
    QScrollBar *scroll = verticalScrollBar();
    if (oldDistance <= MessageTimelineStyle::standard().followEndDistance)
        scroll->setValue(scroll->maximum());
    else
        scroll->setValue(std::clamp(oldValue - change, scroll->minimum(), scroll->maximum()));
}

MessageTimelineView::Anchor MessageTimelineView::captureAnchor() const
{
    // The first message whose bottom edge is on screen, from the top of the viewport down.
    Anchor anchor;
    const int height = viewport()->height();
    const QModelIndex top = indexAt(QPoint(1, 0));
    for (int row = top.isValid() ? top.row() : 0; row < m_model->rowCount(); ++row) {
        const QRect rect = visualRect(m_model->index(row));
        if (!rect.isValid() || rect.top() >= height)
            break;
        const MessageTimelineRow *at = m_model->rowAt(row);
        const int bottom = rect.bottom() + 1;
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
        const int shift = rect.bottom() + 1 - anchor.bottom;
        if (shift == 0)
            return;
        QScrollBar *bar = verticalScrollBar();
        const int value = std::clamp(bar->value() + shift, bar->minimum(), bar->maximum());
        if (value == bar->value())
            return;
        bar->setValue(value);
    }
}

void MessageTimelineView::updateSpinnerTimer()
{
    const bool spinning = m_indicator->hasSpinners() || !m_model->input().recallingIds.isEmpty();
    if (spinning && !m_spinnerTimer->isActive())
        m_spinnerTimer->start();
    else if (!spinning)
        m_spinnerTimer->stop();
}
