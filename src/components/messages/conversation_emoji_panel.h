#pragma once

#include <QList>
#include <QWidget>

class QLabel;
class QScrollArea;
class QToolButton;

// The composer's emoji panel: the header "常用表情" with the keyboard and delete buttons, and a grid of the
// 48 emoji that scrolls inside 28 % of the window's height (at most 216). Emoji are plain text.
class ConversationEmojiPanel final : public QWidget {
    Q_OBJECT

public:
    explicit ConversationEmojiPanel(QWidget *parent = nullptr);

    // Whether the cells, the keyboard and the delete button take input.
    void setEditingEnabled(bool enabled);
    [[nodiscard]] bool editingEnabled() const { return m_editingEnabled; }
    // The user's text scale (1 on this desktop); cells grow with it.
    void setTextScale(qreal scale);

    [[nodiscard]] int cellHeight() const;
    [[nodiscard]] int columnCount() const;
    [[nodiscard]] const QList<QToolButton *> &cells() const { return m_cells; }

Q_SIGNALS:
    void emojiSelected(const QString &emoji);
    void deleteRequested();
    void keyboardRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void layoutCells();

    bool m_editingEnabled = true;
    qreal m_textScale = 1.0;
    QToolButton *m_keyboardButton = nullptr;
    QToolButton *m_deleteButton = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_grid = nullptr;
    QList<QToolButton *> m_cells;
};
