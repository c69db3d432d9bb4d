/*
 * Shows the paging state under the comments in one row that holds a spinner, a retry button and an
 * end text, with setMode choosing which of them is visible. A click on retry only emits a signal;
 * the owner loads the page and sets the next mode.
 */
#include "components/post/post_comments_footer.h"

#include "components/common/nuvo_label.h"
#include "components/common/nuvo_spinner.h"
#include "components/post/post_comment_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

PostCommentsFooter::PostCommentsFooter(QWidget *parent)
    : QWidget(parent)
{
    const PostCommentStyle &s = PostCommentStyle::standard();
    setObjectName(QStringLiteral("post-comments-footer"));
    // A plain widget paints its palette's window colour only with this on.
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, s.surface);
    setPalette(palette);
    auto *layout = new QVBoxLayout(this);
    // The bottom margin belongs to the outer layout, so the closing space stays when the row is
    // hidden: 36 px then, 44 + 36 = 80 otherwise.
    layout->setContentsMargins(0, 0, 0, s.endSpacer);
    layout->setSpacing(0);
    m_row = new QWidget;
    // A fixed height keeps the list's end from jumping as loading, failed, more and end follow
    // each other.
    m_row->setFixedHeight(s.footerHeight);
    auto *row = new QHBoxLayout(m_row);
    row->setAlignment(Qt::AlignCenter);
    m_spinner = new NuvoSpinner(s.spinnerSize, 2, s.accent);
    m_retry = new QPushButton(QStringLiteral("评论加载失败，点击重试"));
    m_retry->setObjectName(QStringLiteral("post-comments-retry-more"));
    m_retry->setFlat(true);
    m_retry->setCursor(Qt::PointingHandCursor);
    m_retry->setFont(s.state.font);
    m_retry->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; }").arg(s.accent.name()));
    m_end = new NuvoLabel(QStringLiteral("没有更多评论"));
    m_end->setObjectName(QStringLiteral("post-comments-end"));
    m_end->setFont(s.state.font);
    m_end->setStyleSheet(QStringLiteral("color: %1;").arg(s.state.color.name()));
    row->addWidget(m_spinner);
    row->addWidget(m_retry);
    row->addWidget(m_end);
    layout->addWidget(m_row);
    connect(m_retry, &QPushButton::clicked, this, &PostCommentsFooter::retryRequested);
    // Hides the row and its three widgets, which would otherwise all show together until the first
    // mode is set.
    setMode(Mode::hidden);
}

void PostCommentsFooter::setMode(Mode mode)
{
    m_mode = mode;
    // In the mode "more" the row stays visible with nothing in it, which makes the gap.
    m_row->setVisible(mode != Mode::hidden);
    m_spinner->setVisible(mode == Mode::loading);
    m_retry->setVisible(mode == Mode::failed);
    m_end->setVisible(mode == Mode::end);
    updateGeometry();
}
