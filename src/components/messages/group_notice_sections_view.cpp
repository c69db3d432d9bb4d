#include "components/messages/group_notice_sections_view.h"

#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_spinner.h"
#include "components/messages/group_notice_avatar.h"
#include "components/messages/group_notice_card.h"
#include "components/messages/group_notice_section_header.h"
#include "components/messages/group_notice_style.h"
#include "stores/messages/user_display_name_context.h"
#include "utils/text.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace {

QString groupNoticeKeyOf(GroupNoticeSection section)
{
    return groupNoticeSectionWireValue(section);
}

QLabel *groupNoticeLabel(const QString &text, const NuvoTextStyle &look, const QColor &color, const QString &name = {})
{
    auto *label = new QLabel(text);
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

QPushButton *groupNoticeDecisionButton(const QString &text, const QString &name, bool filled)
{
    const GroupNoticeStyle &style = GroupNoticeStyle::standard();
    auto *button = new QPushButton(text);
    button->setObjectName(name);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(style.body.font);
    button->setFixedHeight(style.buttonHeight);
    button->setMinimumWidth(style.markAreaWidth - 16);
    button->setStyleSheet(filled
            ? QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: %3px; padding: 0 14px; }")
                  .arg(style.accent.name(), style.cardFill.name())
                  .arg(style.buttonHeight / 2)
            : QStringLiteral("QPushButton { background: transparent; color: %1; border: 1px solid %2; border-radius: %3px;"
                             " padding: 0 14px; }")
                  .arg(style.muted.name(), style.cardBorder.name())
                  .arg(style.buttonHeight / 2));
    return button;
}

QWidget *groupNoticeDivider()
{
    auto *line = new QWidget;
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: %1;").arg(GroupNoticeStyle::standard().divider.name()));
    return line;
}

} // namespace

GroupNoticeSectionsView::GroupNoticeSectionsView(QWidget *parent)
    : QWidget(parent)
{
    m_outer = new QVBoxLayout(this);
    m_outer->setContentsMargins(0, 0, 0, 0);
}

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

    column->addWidget(new GroupNoticeSectionHeader(QStringLiteral("入群审核"), state.pending.totalCount));
    if (state.pending.items.isEmpty()) {
        addEmptyOrError(column, GroupNoticeSection::pending, state.pending, QStringLiteral("暂无待审核申请"));
    } else {
        for (const ManagedGroupApplicationNotice &notice : state.pending.items)
            column->addWidget(pendingCard(notice, state.processingApplicationKeys.contains(notice.processingKey())));
        addLoadMore(column, GroupNoticeSection::pending, state.pending);
    }
    column->addSpacing(style.sectionBottomGap - style.cardGap);

    column->addWidget(new GroupNoticeSectionHeader(QStringLiteral("已处理")));
    if (state.processed.items.isEmpty()) {
        addEmptyOrError(column, GroupNoticeSection::processed, state.processed, QStringLiteral("暂无已处理申请"));
    } else {
        auto *card = new GroupNoticeCard;
        auto *rows = new QVBoxLayout(card);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(style.rowGap);
        for (qsizetype i = 0; i < state.processed.items.size(); ++i) {
            const ManagedGroupApplicationNotice &notice = state.processed.items.at(i);
            if (i > 0)
                rows->addWidget(groupNoticeDivider());
            const bool known = QStringList { QStringLiteral("approved"), QStringLiteral("rejected"), QStringLiteral("canceled") }
                                   .contains(notice.status);
            QLabel *status = groupNoticeLabel(processedStatusLabel(notice.status), style.small,
                known && notice.status == QLatin1String("approved") ? style.accent : style.muted,
                QStringLiteral("group_notice_status_%1").arg(notice.applicationId));
            rows->addWidget(applicationIdentity(notice, status));
        }
        column->addWidget(card);
        addLoadMore(column, GroupNoticeSection::processed, state.processed);
    }
    column->addSpacing(style.sectionBottomGap - style.cardGap);

    column->addWidget(new GroupNoticeSectionHeader(QStringLiteral("踢出记录")));
    if (state.removed.items.isEmpty()) {
        addEmptyOrError(column, GroupNoticeSection::removed, state.removed, QStringLiteral("暂无踢出记录"));
    } else {
        for (const ManagedGroupRemovalNotice &notice : state.removed.items)
            column->addWidget(removedCard(notice));
        addLoadMore(column, GroupNoticeSection::removed, state.removed);
    }

    if (m_content) {
        // Out of the tree at once, deleted once the event that changed the state is over.
        m_outer->removeWidget(m_content);
        m_content->hide();
        m_content->setParent(nullptr);
        m_content->deleteLater();
    }
    m_content = content;
    m_outer->addWidget(content);
}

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
    if (!state.hasMore)
        return;
    QPushButton *more = groupNoticeTextButton(QStringLiteral("加载更多"), QStringLiteral("group_notice_more_") + key);
    connect(more, &QPushButton::clicked, this, [this, section] { Q_EMIT loadMoreRequested(section); });
    column->addWidget(more, 0, Qt::AlignHCenter);
}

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
        connect(retry, &QPushButton::clicked, this, [this, section] { Q_EMIT retryRequested(section); });
        inner->addWidget(retry, 0, Qt::AlignHCenter);
    }
    column->addWidget(card);
}

QWidget *GroupNoticeSectionsView::personLine(const QString &url, const QString &nickname, qint64 userId,
    const QString &verb, const QString &groupName, QWidget *trailing)
{
    const GroupNoticeStyle &style = GroupNoticeStyle::standard();
    auto *row = new QWidget;
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(style.rowGap);
    UserDisplayNameArgs person;
    person.userId = userId;
    const QString name = UserDisplayNameContext::userName(this, nickname, person);
    line->addWidget(new GroupNoticeAvatar(url, name), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    QLabel *nameLabel = groupNoticeLabel(name, style.name, style.name.color);
    nameLabel->setMinimumWidth(1);
    nameLabel->setText(nameLabel->fontMetrics().elidedText(name, Qt::ElideRight, 240));
    texts->addWidget(nameLabel);
    auto *subject = new QLabel(QStringLiteral("%1<span style=\"color:%2; font-weight:600;\">%3</span>")
                                   .arg(verb.toHtmlEscaped(), style.accent.name(), groupName.toHtmlEscaped()));
    subject->setTextFormat(Qt::RichText);
    subject->setFont(style.body.font);
    subject->setStyleSheet(QStringLiteral("QLabel { color: %1; background: transparent; }").arg(style.muted.name()));
    texts->addWidget(subject);
    line->addLayout(texts, 1);
    if (trailing)
        line->addWidget(trailing, 0, Qt::AlignVCenter);
    return row;
}

QWidget *GroupNoticeSectionsView::applicationIdentity(const ManagedGroupApplicationNotice &notice, QWidget *trailing)
{
    const QString verb = notice.requestSource == QLatin1String("member_invite") ? QStringLiteral("受邀加入 ")
                                                                                : QStringLiteral("申请加入 ");
    return personLine(notice.applicantAvatarUrl, notice.applicantNickname, notice.applicantUserId, verb, notice.groupName,
        trailing);
}

QWidget *GroupNoticeSectionsView::pendingCard(const ManagedGroupApplicationNotice &notice, bool processing)
{
    const GroupNoticeStyle &style = GroupNoticeStyle::standard();
    auto *card = new GroupNoticeCard;
    card->setObjectName(QStringLiteral("group_notice_application_%1").arg(notice.applicationId));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(style.rowGap);
    column->addWidget(applicationIdentity(notice, nullptr));
    QLabel *message = groupNoticeLabel(messageText(notice.applicationMessage), style.body, style.muted);
    message->setWordWrap(true);
    message->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: %3px; padding: %4px; }")
                               .arg(style.muted.name(), style.messageFill.name())
                               .arg(style.messageRadius)
                               .arg(style.messagePadding));
    column->addWidget(message);
    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    if (processing) {
        auto *spinner = new NuvoSpinner(style.spinnerSize, style.spinnerStroke, style.accent);
        spinner->setObjectName(QStringLiteral("group_notice_processing_%1").arg(notice.applicationId));
        actions->addWidget(spinner);
    } else {
        QPushButton *reject = groupNoticeDecisionButton(
            QStringLiteral("拒绝"), QStringLiteral("group_notice_reject_%1").arg(notice.applicationId), false);
        QPushButton *approve = groupNoticeDecisionButton(
            QStringLiteral("同意"), QStringLiteral("group_notice_approve_%1").arg(notice.applicationId), true);
        connect(reject, &QPushButton::clicked, this, [this, notice] { Q_EMIT decideRequested(notice, QStringLiteral("reject")); });
        connect(approve, &QPushButton::clicked, this, [this, notice] { Q_EMIT decideRequested(notice, QStringLiteral("approve")); });
        actions->addWidget(reject);
        actions->addWidget(approve);
    }
    column->addLayout(actions);
    return card;
}

QWidget *GroupNoticeSectionsView::removedCard(const ManagedGroupRemovalNotice &notice)
{
    const GroupNoticeStyle &style = GroupNoticeStyle::standard();
    auto *card = new GroupNoticeCard;
    card->setObjectName(QStringLiteral("group_notice_removed_%1").arg(notice.recordId));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(personLine(notice.memberAvatarUrl, notice.memberNickname, notice.memberUserId,
        QStringLiteral("被移出 "), notice.groupName, nullptr));
    const QString tagText
        = notice.leaveSource == QLatin1String("management") ? QStringLiteral("群管理移出") : notice.leaveSource;
    QLabel *tag = groupNoticeLabel(tagText, style.small, style.danger, QStringLiteral("group_notice_removed_tag"));
    tag->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: %3px; padding: 2px %4px; }")
                           .arg(style.danger.name(), style.dangerPale.name(QColor::HexArgb))
                           .arg(style.tagRadius)
                           .arg(style.tagPadding));
    column->addWidget(tag, 0, Qt::AlignLeft);
    column->addWidget(groupNoticeLabel(
        QStringLiteral("处理时间：") + formatTimestamp(notice.leftAt ? notice.leftAt : notice.occurredAt), style.small, style.muted));
    return card;
}
