#pragma once

#include "viewmodels/messages/create_chat_group_rows.h"

#include <QListView>

class GroupInviteeDelegate;
class GroupInviteeListModel;
class MessageTimelineImages;

// The friend rows of the create-group and invite screens, as tall as its rows (it sits inside the page's
// scrolling column). A click on a friend asks to toggle it.
class GroupInviteeList final : public QListView {
    Q_OBJECT

public:
    explicit GroupInviteeList(QWidget *parent = nullptr);

    void setRows(const QList<ChatGroupFriendRow> &rows);
    void setManagedNote(const QString &note);
    [[nodiscard]] GroupInviteeListModel *listModel() const { return m_model; }
    // The row of a user, or -1.
    [[nodiscard]] int rowOf(qint64 userId) const;
    // What a click on the row does.
    void activate(int row);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

Q_SIGNALS:
    void toggleRequested(qint64 userId);

protected:
    void showEvent(QShowEvent *event) override;

private:
    GroupInviteeListModel *m_model;
    GroupInviteeDelegate *m_delegate;
    MessageTimelineImages *m_images;
};
