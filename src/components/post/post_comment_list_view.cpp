/*
 * Shows the comment rows and turns mouse input on them into signals. Content goes to the model,
 * the delegate tells which control lies under a point, and the view emits the intent with a
 * comment or root id without changing any state itself. A scroll to a comment runs as an animation
 * held in m_reveal, which is null whenever none is running; starting another one, a wheel turn or
 * a mouse press ends it.
 */
#include "components/post/post_comment_list_view.h"

#include "components/common/nuvo_label.h"
#include "components/post/post_comment_list_model.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QToolTip>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

// The delegate is handed the model, so the model has to be created first. The view is the parent
// of both, since setModel and setItemDelegate take no ownership.
PostCommentListView::PostCommentListView(Clock &clock, QWidget *parent)
    : NuvoListView(parent)
    , m_model(new PostCommentListModel(this))
    , m_delegate(new PostCommentDelegate(m_model, this, clock, this))
{
    setObjectName(QStringLiteral("post-comment-list"));
    setItemDelegate(m_delegate);
    setModel(m_model);
    // Without tracking, move events come only while a button is held, and the cursor would not
    // change on hover.
    setMouseTracking(true);
    setFrameShape(QFrame::NoFrame);
    setNearEndDistance(600);
}

PostCommentListView::~PostCommentListView() = default;

void PostCommentListView::setImageLoader(ImageLoader *loader)
{
    m_delegate->setImageLoader(loader);
}

void PostCommentListView::setContent(const PostCommentListContent &content)
{
    m_model->setContent(content);
}

// The scroll bar's maximum is the position with the content's end at the bottom edge, so maximum
// 2400 at value 1800 leaves 600.
int PostCommentListView::remainingExtent() const
{
    return std::max(0, verticalScrollBar()->maximum() - verticalScrollBar()->value());
}

// visualRect is relative to the viewport, so the scroll value is added to get a content position.
// A row 900 px down at value 300 lies at 1200; in an 800 px viewport the target is 1200 - 200 =
// 1000. Clamping keeps rows near either end within the scroll range.
std::optional<int> PostCommentListView::revealTarget(qint64 commentId) const
{
    const int row = m_model->rowOfComment(commentId);
    if (row < 0)
        return std::nullopt;
    const QScrollBar *bar = verticalScrollBar();
    // Rows not measured yet carry an estimate, so the target is read afresh on every step of the way.
    const int top = visualRect(m_model->index(row)).top() + bar->value();
    return std::clamp(top - viewport()->height() / 4, bar->minimum(), bar->maximum());
}

void PostCommentListView::revealComment(qint64 commentId)
{
    // Any running reveal ends first, so two animations never pull at the scroll bar, even if the
    // new comment turns out to have no row.
    stopReveal();
    if (!revealTarget(commentId))
        return;
    m_revealId = commentId;
    m_revealStart = verticalScrollBar()->value();
    m_reveal = new QVariantAnimation(this);
    m_reveal->setStartValue(0.0);
    m_reveal->setEndValue(1.0);
    m_reveal->setDuration(kRevealDuration);
    m_reveal->setEasingCurve(QEasingCurve::OutCubic);
    // The row is looked up by id on each step, as new content may move it or take it away; without
    // a row the reveal ends where it is.
    connect(m_reveal, &QVariantAnimation::valueChanged, this, [this](const QVariant &progress) {
        const std::optional<int> target = revealTarget(m_revealId);
        if (!target) {
            stopReveal();
            return;
        }
        const qreal t = progress.toReal();
        // Interpolates from the fixed start, not from the current value, so a shifted target bends
        // the path without adding up errors. From 100 to 1000, t = 0.5 gives 550.
        verticalScrollBar()->setValue(int(std::lround(m_revealStart + (*target - m_revealStart) * t)));
    });
    connect(m_reveal, &QVariantAnimation::finished, this, [this] {
        // The last step lands on the row as it is measured now.
        if (const std::optional<int> target = revealTarget(m_revealId))
            verticalScrollBar()->setValue(*target);
        m_reveal->deleteLater();
        // Cleared only after the final setValue, so isRevealing is still true for the scrolled
        // signal of that last step.
        m_reveal = nullptr;
    });
    m_reveal->start();
}

bool PostCommentListView::isRevealing() const
{
    return m_reveal != nullptr;
}

// The member is cleared and the lambdas are disconnected before stop, so neither runs again for an
// abandoned reveal. deleteLater is needed because this can be called from the animation's own
// valueChanged.
void PostCommentListView::stopReveal()
{
    if (!m_reveal)
        return;
    QVariantAnimation *reveal = m_reveal;
    m_reveal = nullptr;
    reveal->disconnect(this);
    reveal->stop();
    reveal->deleteLater();
}

void PostCommentListView::activateAt(const QPoint &point)
{
    const QModelIndex index = indexAt(point);
    if (!index.isValid())
        return;
    const PostCommentRow &row = m_model->rowAt(index.row());
    // The row is a reference into the model's list, which a slot may replace through setContent.
    // The id is copied here and the signals take their ids by value, so nothing is read from the
    // row after an emit.
    const qint64 id = row.comment.id;
    switch (m_delegate->hitAt(index.row(), visualRect(index), point)) {
    case PostCommentDelegate::Hit::avatar:
        Q_EMIT avatarActivated(id);
        break;
    case PostCommentDelegate::Hit::textToggle:
        Q_EMIT textToggled(id);
        break;
    case PostCommentDelegate::Hit::reply:
        Q_EMIT replyActivated(id);
        break;
    case PostCommentDelegate::Hit::like:
        Q_EMIT likeActivated(id);
        break;
    case PostCommentDelegate::Hit::menu:
        Q_EMIT menuActivated(id);
        break;
    // Both actions send the same signal; the receiver has to know whether the thread is expanded.
    case PostCommentDelegate::Hit::expandThread:
    case PostCommentDelegate::Hit::collapseThread:
        Q_EMIT threadToggled(row.rootId);
        break;
    case PostCommentDelegate::Hit::loadMoreReplies:
        Q_EMIT threadMoreRequested(row.rootId);
        break;
    case PostCommentDelegate::Hit::retryFirstPage:
        Q_EMIT firstPageRetryRequested();
        break;
    case PostCommentDelegate::Hit::none:
        break;
    }
}

// Input is looked at here first and then still handed to the base class, except for tooltips.
bool PostCommentListView::viewportEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::Wheel:
    case QEvent::MouseButtonPress:
        stopReveal();
        break;
    case QEvent::MouseButtonRelease: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton)
            activateAt(mouse->position().toPoint());
        break;
    }
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        const QModelIndex index = indexAt(mouse->position().toPoint());
        const bool onControl = index.isValid()
            && m_delegate->hitAt(index.row(), visualRect(index), mouse->position().toPoint())
                != PostCommentDelegate::Hit::none;
        viewport()->setCursor(onControl ? Qt::PointingHandCursor : Qt::ArrowCursor);
        break;
    }
    case QEvent::ToolTip: {
        auto *help = static_cast<QHelpEvent *>(event);
        const QModelIndex index = indexAt(help->pos());
        const QString tip = index.isValid() ? m_delegate->toolTipAt(index.row(), visualRect(index), help->pos()) : QString();
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), nuvoPlainToolTip(tip), viewport());
        // Returning here keeps the item view's own tooltip handling from running as well.
        return true;
    }
    default:
        break;
    }
    return NuvoListView::viewportEvent(event);
}

// Emitted after the base class has moved the contents, so slots read the new positions. Steps of a
// reveal come through here too.
void PostCommentListView::scrollContentsBy(int dx, int dy)
{
    NuvoListView::scrollContentsBy(dx, dy);
    Q_EMIT scrolled();
}
