#pragma once

#include <QString>
#include <QWidget>

class NuvoNetworkImage;
class NuvoSpinner;
class QLabel;
class QToolButton;

// What the new group's picture card shows.
struct ChatGroupAvatarContent final {
    QString url; // the uploaded picture; none before
    bool uploading = false;
    bool creating = false; // the group is being created: the picture stays as it is
};

// The new group's picture: a 64 px rounded box that picks a picture when tapped (the camera before one is
// chosen), its title and note, and a button that removes it.
class ChatGroupAvatarCard final : public QWidget {
    Q_OBJECT

public:
    // name names the card and its children (name + "_pick", "_remove", "_title", "_note", "_box").
    explicit ChatGroupAvatarCard(const QString &name, QWidget *parent = nullptr);

    void setContent(const ChatGroupAvatarContent &content);

Q_SIGNALS:
    void pickRequested();
    void removeRequested();

private:
    NuvoNetworkImage *m_image = nullptr;
    QToolButton *m_pick = nullptr;
    NuvoSpinner *m_busy = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_note = nullptr;
    QToolButton *m_remove = nullptr;
};
