#pragma once

#include <QString>
#include <QWidget>

class QLineEdit;
class QTimer;
class QToolButton;

// The friend search of the create-group and invite screens: a card with a magnifier, the text and a clear button
// while it holds text. What the user types is asked for after a short pause; clearing asks at once.
class GroupFriendSearchBox final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kDebounceMs = 250;

    // `name` names the box; its line edit is "<name>" without "_box" and its clear button "<that>_clear". hint is
    // the field's placeholder.
    explicit GroupFriendSearchBox(
        const QString &name, QWidget *parent = nullptr, const QString &hint = QStringLiteral("搜索好友"));

    [[nodiscard]] QLineEdit *lineEdit() const { return m_edit; }
    [[nodiscard]] QString text() const;

Q_SIGNALS:
    // The shown text changed (the rows filter at once).
    void textEdited();
    // The trimmed keyword to search the server for.
    void searchRequested(const QString &keyword);

private:
    QLineEdit *m_edit = nullptr;
    QToolButton *m_clear = nullptr;
    QTimer *m_debounce = nullptr;
};
