#pragma once

#include <QWidget>

class QVBoxLayout;
struct CreatorDetail;

// The about tab of a creator's page: the introduction with the creator's interests, the achievements, the
// contact links and the direct-chat button (left out on the owner's own page).
class CreatorAboutSection final : public QWidget {
    Q_OBJECT

public:
    explicit CreatorAboutSection(QWidget *parent = nullptr);

    void setContent(const CreatorDetail &detail, bool isOwner);

Q_SIGNALS:
    void contactActivated(const QString &text);
    void sendMessageRequested();

private:
    QVBoxLayout *m_column = nullptr;
};
