#pragma once

#include "models/chat/chat_group_member.h"

#include <QFrame>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
struct ConversationMentionSearchState;

// The mention candidates shown directly above the composer while a mention query is open: a spinner while
// searching, "没有匹配的群成员" for an empty result, the failure with "重试", or up to 20 member rows
// (avatar, name, "群主"/"管理员"). Hidden without a query.
class ConversationMentionPanel final : public QFrame {
    Q_OBJECT

public:
    // The name shown for a member; the nickname unless the page resolves names (remarks).
    using NameResolver = std::function<QString(const ChatGroupMember &)>;

    explicit ConversationMentionPanel(QWidget *parent = nullptr);

    void setSearchState(const ConversationMentionSearchState &state);
    void setNameResolver(NameResolver resolver) { m_nameResolver = std::move(resolver); }

    [[nodiscard]] int candidateCount() const { return m_candidateCount; }
    // The visible status text ("没有匹配的群成员", "成员加载失败") or empty.
    [[nodiscard]] QString statusText() const;

Q_SIGNALS:
    void candidateSelected(const ChatGroupMember &member);
    void retryRequested();

private:
    void showRows(const QList<ChatGroupMember> &candidates);
    void clearRows();

    NameResolver m_nameResolver;
    QStackedWidget *m_stack = nullptr;
    QWidget *m_spinnerPage = nullptr;
    QWidget *m_emptyPage = nullptr;
    QWidget *m_errorPage = nullptr;
    QScrollArea *m_listPage = nullptr;
    QWidget *m_list = nullptr;
    QVBoxLayout *m_listLayout = nullptr;
    QList<QWidget *> m_rows; // rows and dividers
    int m_candidateCount = 0;
};
