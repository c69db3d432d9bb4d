/*
 * Turns one notice state into three stacked sections of widgets, and turns clicks in them into
 * signals. setState builds the whole column afresh on each call and replaces the previous one, so
 * no widget carries anything over between states. For each section it adds a header, then either a
 * row list followed by addLoadMore, or the card of addEmptyOrError when there are no items. The
 * view changes no data itself: decisions, retries and page requests go out as signals, and the
 * result shows with the next setState.
 */
#include "components/messages/group_notice_sections_view.h"

#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_label.h"
#include "components/common/nuvo_spinner.h"
#include "components/messages/group_notice_card.h"
#include "components/messages/group_notice_row_list.h"
#include "components/messages/group_notice_section_header.h"
#include "components/messages/group_notice_style.h"
#include "utils/text.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace {

// Ends the object names of a section's widgets, which keeps the same kind of button distinct
// between sections.
QString groupNoticeKeyOf(GroupNoticeSection section)
{
    return groupNoticeSectionWireValue(section);
}

// An empty name leaves the object name unset. The colour is written as #rrggbb by QColor::name(),
// which drops any alpha, so pass opaque colours.
QLabel *groupNoticeLabel(const QString &text, const NuvoTextStyle &look, const QColor &color, const QString &name = {})
{
    auto *label = new NuvoLabel(text);
    if (!name.isEmpty())
        label->setObjectName(name);
    label->setFont(look.font);
    label->setStyleSheet(QStringLiteral("QLabel { color: %1; background: transparent; }").arg(color.name()));
    return label;
}

QPushButton *groupNoticeTextButton(const QString &text, const QString &name)
{
    const GroupNoticeStyle &style = GroupNoticeStyle::standard();
    auto *button = new QPushButton(text);
    button->setObjectName(name);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(style.body.font);
    button->setFlat(true);
    button->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; background: transparent; padding: 6px; }")
                              .arg(style.accent.name()));
    return button;
}

} // namespace

GroupNoticeSectionsView::GroupNoticeSectionsView(QWidget *parent)
    : QWidget(parent)
{
    m_outer = new QVBoxLayout(this);
    m_outer->setContentsMargins(0, 0, 0, 0);
}

// Matches the exact lower-case status values; any other one, an empty one included, falls back to
// the neutral "已处理" rather than showing raw text.
QString GroupNoticeSectionsView::processedStatusLabel(const QString &status)
{
    if (status == QLatin1String("approved"))
        return QStringLiteral("已同意");
    if (status == QLatin1String("rejected"))
        return QStringLiteral("已拒绝");
    if (status == QLatin1String("canceled"))
        return QStringLiteral("已取消");
    return QStringLiteral("已处理");
}

QString GroupNoticeSectionsView::formatTimestamp(const std::optional<Instant> &time)
{
    if (!time)
        return QStringLiteral("时间未知");
    return time->toLocalDateTime().toString(QStringLiteral("MM-dd HH:mm"));
}

// A message that is empty after trimming reads "附言：未填写", so the line is never left blank after its
// prefix.
QString GroupNoticeSectionsView::messageText(const QString &applicationMessage)
{
    const QString trimmed = Text::trim(applicationMessage);
    return QStringLiteral("附言：") + (trimmed.isEmpty() ? QStringLiteral("未填写") : trimmed);
}

void GroupNoticeSectionsView::setState(const GroupNoticeState &state)
{
    const GroupNoticeStyle &style = GroupNoticeStyle::standard();
    // Built anew and swapped in: the old rows go after the event that changed the state (a tap on one of them).
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(style.cardGap);

    // Shows the total count given by the state, not the number of items loaded so far, which may
    // be only the first page.
    column->addWidget(new GroupNoticeSectionHeader(QStringLiteral("入群审核"), state.pending.totalCount));
    if (state.pending.items.isEmpty()) {
        addEmptyOrError(column, GroupNoticeSection::pending, state.pending, QStringLiteral("暂无待审核申请"));
    } else {
        auto *rows = new GroupNoticeRowList(GroupNoticeSection::pending);
        // The keys of running decisions go in with the items, since the list is new and knows
        // nothing of decisions started in the one before.
        rows->setApplications(state.pending.items, state.processingApplicationKeys);
        connect(rows, &GroupNoticeRowList::decideRequested, this, &GroupNoticeSectionsView::decideRequested);
        column->addWidget(rows);
        addLoadMore(column, GroupNoticeSection::pending, state.pending);
    }
    // The layout already puts cardGap between neighbouring widgets, and a spacer gets none of its
    // own, so only the difference is added: 12 + (24 - 12) makes the 24 of sectionBottomGap.
    column->addSpacing(style.sectionBottomGap - style.cardGap);

    column->addWidget(new GroupNoticeSectionHeader(QStringLiteral("已处理")));
    if (state.processed.items.isEmpty()) {
        addEmptyOrError(column, GroupNoticeSection::processed, state.processed, QStringLiteral("暂无已处理申请"));
    } else {
        // The decided applications share one card.
        auto *card = new GroupNoticeCard;
        auto *inner = new QVBoxLayout(card);
        inner->setContentsMargins(0, 0, 0, 0);
        auto *rows = new GroupNoticeRowList(GroupNoticeSection::processed);
        // No keys here: a decided application has no decision running.
        rows->setApplications(state.processed.items, {});
        inner->addWidget(rows);
        column->addWidget(card);
        addLoadMore(column, GroupNoticeSection::processed, state.processed);
    }
    column->addSpacing(style.sectionBottomGap - style.cardGap);

    column->addWidget(new GroupNoticeSectionHeader(QStringLiteral("踢出记录")));
    if (state.removed.items.isEmpty()) {
        addEmptyOrError(column, GroupNoticeSection::removed, state.removed, QStringLiteral("暂无踢出记录"));
    } else {
        auto *rows = new GroupNoticeRowList(GroupNoticeSection::removed);
        rows->setRemovals(state.removed.items);
        column->addWidget(rows);
        addLoadMore(column, GroupNoticeSection::removed, state.removed);
    }

    // Null on the first call, when there is nothing to replace.
    if (m_content) {
        // Out of the tree at once, deleted once the event that changed the state is over.
        m_outer->removeWidget(m_content);
        m_content->hide();
        // removeWidget only takes it out of the layout; it would stay a child of this view and be
        // found by object name beside its successor. Without a parent nothing else deletes it,
        // hence the deleteLater that follows.
        m_content->setParent(nullptr);
        m_content->deleteLater();
    }
    m_content = content;
    m_outer->addWidget(content);
}

// Adds at most one footer under a list that has items. The order of the checks matters: a running
// load hides an error and the button, and an error hides "加载更多", so the user never gets two ways
// to load at once. The template is defined here because only setState uses it.
template<typename T>
void GroupNoticeSectionsView::addLoadMore(QVBoxLayout *column, GroupNoticeSection section, const GroupNoticeSectionState<T> &state)
{
    const GroupNoticeStyle &style = GroupNoticeStyle::standard();
    const QString key = groupNoticeKeyOf(section);
    if (state.loadingMore) {
        auto *row = new QWidget;
        row->setObjectName(QStringLiteral("group_notice_loading_more_") + key);
        auto *line = new QHBoxLayout(row);
        line->addStretch(1);
        line->addWidget(new NuvoSpinner(style.spinnerSize, style.spinnerStroke, style.accent));
        line->addWidget(groupNoticeLabel(QStringLiteral("加载中…"), style.body, style.muted));
        line->addStretch(1);
        column->addWidget(row);
        return;
    }
    if (state.errorMessage) {
        QPushButton *retry = groupNoticeTextButton(QStringLiteral("加载失败，点击重试"), QStringLiteral("group_notice_retry_more_") + key);
        // The error may come from a next page or from loading the section itself, and the retry
        // must repeat the one that failed: loadMoreRequested for the page, retryRequested for the
        // section. The flag is copied because the click comes long after setState has returned,
        // when the state reference may be gone.
        const bool nextPage = state.loadMoreFailed;
        connect(retry, &QPushButton::clicked, this, [this, section, nextPage] {
            if (nextPage)
                Q_EMIT loadMoreRequested(section);
            else
                Q_EMIT retryRequested(section);
        });
        column->addWidget(retry, 0, Qt::AlignHCenter);
        return;
    }
    // The last page has been reached, so the list ends without a footer.
    if (!state.hasMore)
        return;
    QPushButton *more = groupNoticeTextButton(QStringLiteral("加载更多"), QStringLiteral("group_notice_more_") + key);
    connect(more, &QPushButton::clicked, this, [this, section] { Q_EMIT loadMoreRequested(section); });
    column->addWidget(more, 0, Qt::AlignHCenter);
}

// Fills the place of a list without items. One card serves both cases: the error message replaces
// emptyText when there is one, and only then a retry button follows. Its object name starts with
// "group_notice_empty_" in both cases, so the name doesn't tell a failure from an empty section.
template<typename T>
void GroupNoticeSectionsView::addEmptyOrError(
    QVBoxLayout *column, GroupNoticeSection section, const GroupNoticeSectionState<T> &state, const QString &emptyText)
{
    const GroupNoticeStyle &style = GroupNoticeStyle::standard();
    auto *card = new GroupNoticeCard;
    card->setObjectName(QStringLiteral("group_notice_empty_") + groupNoticeKeyOf(section));
    auto *inner = new QVBoxLayout(card);
    inner->setContentsMargins(0, 0, 0, 0);
    QLabel *text = groupNoticeLabel(state.errorMessage.value_or(emptyText), style.body, style.muted);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    inner->addWidget(text);
    if (state.errorMessage) {
        QPushButton *retry = groupNoticeTextButton(QStringLiteral("重试"), QStringLiteral("group_notice_retry_") + groupNoticeKeyOf(section));
        retry->setIcon(NuvoIcons::icon(NuvoIconShape::Refresh, style.accent, 16));
        // Always the section's own retry, never loadMoreRequested: with no items there is no list
        // to continue.
        connect(retry, &QPushButton::clicked, this, [this, section] { Q_EMIT retryRequested(section); });
        inner->addWidget(retry, 0, Qt::AlignHCenter);
    }
    column->addWidget(card);
}
