#pragma once

#include "viewmodels/messages/group_notice_state.h"

#include <QListView>

class QAbstractListModel;
class QTimer;

// The rows of one section of the group notice screen, painted by a delegate: the pending applications as cards
// with "拒绝" and "同意" (a progress arc in their place while the decision runs), the decided ones as rows with
// their status label (the list then sits in one card), the removals as cards with their tag and time. As tall as
// its rows: the page around it scrolls. A click on a decision button asks for that decision.
class GroupNoticeRowList final : public QListView {
    Q_OBJECT

public:
    enum Role {
        KeyRole = Qt::UserRole + 1, // the application id, or the removal's record id
        NameRole, // the person's shown name (the viewer's remark, else the nickname)
        InitialRole,
        AvatarRole,
        VerbRole, // "申请加入 ", "受邀加入 " or "被移出 "
        GroupNameRole,
        MessageRole, // "附言：…" (pending)
        StatusRole, // the status label (processed)
        ApprovedRole,
        TagRole, // the removal's tag
        TimeRole, // "处理时间：…" (removed)
        ProcessingRole, // a decision of this application runs
    };

    explicit GroupNoticeRowList(GroupNoticeSection section, QWidget *parent = nullptr);

    void setApplications(const QList<ManagedGroupApplicationNotice> &notices, const QSet<QString> &processingKeys);
    void setRemovals(const QList<ManagedGroupRemovalNotice> &notices);

    [[nodiscard]] GroupNoticeSection section() const { return m_section; }
    // Where a pending card's buttons sit in its row's rectangle.
    [[nodiscard]] static QRect approveArea(const QRect &row);
    [[nodiscard]] static QRect rejectArea(const QRect &row);
    // Where the progress arc of a running decision has turned to, in degrees.
    [[nodiscard]] int spinAngle() const { return m_spinAngle; }

Q_SIGNALS:
    void decideRequested(const ManagedGroupApplicationNotice &notice, const QString &decision);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void fitHeight();

    GroupNoticeSection m_section;
    QAbstractListModel *m_model = nullptr;
    QList<ManagedGroupApplicationNotice> m_applications;
    // Turns the progress arcs while a decision runs.
    QTimer *m_spin = nullptr;
    int m_spinAngle = 0;
};
