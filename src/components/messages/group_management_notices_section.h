#pragma once

#include "viewmodels/messages/group_management_notices_view_model.h"

#include <QPointer>
#include <QWidget>

class QVBoxLayout;

// The block "管理变更" at the top of the group notice screen: the user's notices about management changes in
// their groups in one card of painted rows (GroupManagementNoticeList), then the paging row or the empty card.
class GroupManagementNoticesSection final : public QWidget {
    Q_OBJECT

public:
    explicit GroupManagementNoticesSection(QWidget *parent = nullptr);

    void setState(const GroupManagementNoticesState &state);

    // The rich text of one notice: who did what to whom, names in bold and the change in green.
    [[nodiscard]] static QString noticeSpan(const Json &notice, QWidget *view);
    // "yyyy/MM/dd HH:mm" in local time; empty when absent or not a time.
    [[nodiscard]] static QString formatTime(const Json &notice);

Q_SIGNALS:
    void markReadRequested(const QString &id);
    void loadMoreRequested();

private:
    QVBoxLayout *m_outer = nullptr;
    QPointer<QWidget> m_content;
};
