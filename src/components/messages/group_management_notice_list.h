#pragma once

#include "viewmodels/messages/group_management_notices_view_model.h"

#include <QListView>

class QAbstractListModel;

// The rows of the "管理变更" card, painted by a delegate: the group name, who changed what for whom, the time, and on
// the right "标为已读" while a notice is unread (disabled while a mark runs) or "已读". As tall as its rows: the page
// around it scrolls. A click on "标为已读" asks for that notice to be marked.
class GroupManagementNoticeList final : public QListView {
    Q_OBJECT

public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        GroupNameRole,
        SpanRole, // the rich text of groupManagementNoticeSpan
        TimeRole,
        ReadRole,
        MarkingRole,
    };

    explicit GroupManagementNoticeList(QWidget *parent = nullptr);

    void setNotices(const QList<GroupManagementNotice> &notices, bool marking);
    // Where "标为已读" or "已读" sits in a row's rectangle.
    [[nodiscard]] static QRect markArea(const QRect &row);

Q_SIGNALS:
    void markReadRequested(const QString &id);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void fitHeight();

    QAbstractListModel *m_model = nullptr;
};
