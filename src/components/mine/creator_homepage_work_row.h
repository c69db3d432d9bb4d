#pragma once

#include <QString>
#include <QWidget>

class QPushButton;

// What a featured or pinned work row shows.
struct CreatorHomepageWorkRowContent final {
    qint64 postId = 0;
    QString title;
    QString coverUrl; // none: a picture placeholder
    QString stats; // the line under the title
    int titleLines = 1;
    bool showCover = true;
    bool canMoveUp = false;
    bool canMoveDown = false;
    bool enabled = true;
    QString key; // the row's object name
    QString removeKey; // the remove button's
    QString removeTip = QStringLiteral("移除");
};

// One work of an ordered list: a 72 × 48 cover, the title over its statistics, "上移"/"下移" to reorder and a
// remove button. Emits intents only.
class CreatorHomepageWorkRow final : public QWidget {
    Q_OBJECT

public:
    explicit CreatorHomepageWorkRow(CreatorHomepageWorkRowContent content, QWidget *parent = nullptr);

    [[nodiscard]] QPushButton *removeButton() const { return m_remove; }
    [[nodiscard]] QPushButton *upButton() const { return m_up; }
    [[nodiscard]] QPushButton *downButton() const { return m_down; }

Q_SIGNALS:
    void removeClicked(qint64 postId);
    void moveUpClicked(qint64 postId);
    void moveDownClicked(qint64 postId);

private:
    QPushButton *m_remove = nullptr;
    QPushButton *m_up = nullptr;
    QPushButton *m_down = nullptr;
};
