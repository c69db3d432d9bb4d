#pragma once

#include <QList>
#include <QString>
#include <QWidget>
#include <QtGlobal>

class QLabel;
class QPushButton;
class QVBoxLayout;

// One group the user manages, offered as a source of people to pick.
struct ChatGroupSourceTile final {
    qint64 id = 0;
    QString name; // the group's name, from the server: shown as plain text
    QString count; // the line at its end ("4人")
};

// What the card shows: a line about the groups (loading, failed, none), its retry, and the groups.
struct ChatGroupSourcesContent final {
    QString state; // none when empty
    bool retry = false;
    QList<ChatGroupSourceTile> groups;
};

// "从群聊中添加": the groups a picker can take members from, a tile each with its member count and a chevron. A
// tap on a tile asks to open that group's members.
class ChatGroupSourcesCard final : public QWidget {
    Q_OBJECT

public:
    // name names the card and its children (name + "_title", "_state", "_retry"); tileName names a group's tile
    // ("%1" the group's id).
    ChatGroupSourcesCard(const QString &name, const QString &tileName, QWidget *parent = nullptr);

    void setContent(const ChatGroupSourcesContent &content);

Q_SIGNALS:
    void groupClicked(qint64 groupId);
    void retryRequested();

private:
    QString m_tileName;
    QLabel *m_state = nullptr;
    QPushButton *m_retry = nullptr;
    QVBoxLayout *m_rows = nullptr;
    ChatGroupSourcesContent m_content;
    bool m_shown = false;
};
