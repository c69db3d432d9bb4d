#pragma once

#include "viewmodels/messages/group_notice_state.h"

#include <QPointer>
#include <QWidget>

class QVBoxLayout;

// The application and removal sections of the group notice screen, drawn from the notice controller's state:
// "入群审核" with the pending applications and their decision buttons, "已处理" with the decided ones, and "踢出记录".
// The items of each section are painted rows (GroupNoticeRowList); each section ends with its paging row or,
// without items, its empty or failure card. Emits what the user asks.
class GroupNoticeSectionsView final : public QWidget {
    Q_OBJECT

public:
    explicit GroupNoticeSectionsView(QWidget *parent = nullptr);

    void setState(const GroupNoticeState &state);

    [[nodiscard]] static QString processedStatusLabel(const QString &status);
    // "MM-dd HH:mm" in local time, "时间未知" without a time.
    [[nodiscard]] static QString formatTimestamp(const std::optional<Instant> &time);
    [[nodiscard]] static QString messageText(const QString &applicationMessage);

Q_SIGNALS:
    void decideRequested(const ManagedGroupApplicationNotice &notice, const QString &decision);
    void retryRequested(GroupNoticeSection section);
    void loadMoreRequested(GroupNoticeSection section);

private:
    template<typename T>
    void addLoadMore(QVBoxLayout *column, GroupNoticeSection section, const GroupNoticeSectionState<T> &state);
    template<typename T>
    void addEmptyOrError(
        QVBoxLayout *column, GroupNoticeSection section, const GroupNoticeSectionState<T> &state, const QString &emptyText);

    QVBoxLayout *m_outer = nullptr;
    QPointer<QWidget> m_content;
};
