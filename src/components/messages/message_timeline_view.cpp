#include "components/messages/message_timeline_view.h"

#include "components/common/image_loader_scope.h"
#include "components/common/nuvo_image_preview.h"
#include "components/messages/message_delivery_indicator.h"
#include "components/messages/message_image_preview.h"
#include "components/messages/message_timeline_delegate.h"
#include "components/messages/message_timeline_images.h"
#include "components/messages/message_timeline_link_previews.h"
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
    , m_linkPreviews(new MessageTimelineLinkPreviews(m_model, this))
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
    connect(m_linkPreviews, &MessageTimelineLinkPreviews::previewChanged, this, &MessageTimelineView::applyWebPreview);
    connect(m_linkPreviews, &MessageTimelineLinkPreviews::sharePreviewChanged, this, &MessageTimelineView::applySharePreview);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &MessageTimelineView::schedulePreviewUpdate);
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
    m_delegate->setFocusedLink(focusedLinkRow(), focusedLinkRow() < 0 ? -1 : m_focusedLink);
    // The first non-empty list opens at its end: the rows there are the ones measured, not the oldest ones.
    const bool opensAtEnd = m_model->rowCount() > 0 && (wasEmpty || !m_openedAtBottom);
    if (opensAtEnd)
        scrollToBottom();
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
    schedulePreviewUpdate();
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
    // A glide under way keeps its course, and a position outside the old range is left to the list.
    if ((m_scrollAnimation && m_scrollAnimation->state() == QAbstractAnimation::Running) || oldDistance < 0)
        return;
    // Bottom-anchored: near the end the end stays in view; further up, what the reader sees at the top edge
    // stays where it is while the bottom edge moves (a taller composer covers, a shorter one uncovers).
    QScrollBar *scroll = verticalScrollBar();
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
