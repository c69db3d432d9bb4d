#pragma once

#include <QFrame>
#include <QString>

class QLineEdit;
class QToolButton;

// The one-line search field with rounded ends: a magnifier in front, the text, and a clear button while it
// holds text. Return runs the search.
class SearchField final : public QFrame {
    Q_OBJECT

public:
    explicit SearchField(const QString &hint, QWidget *parent = nullptr);

    [[nodiscard]] QLineEdit *lineEdit() const { return m_edit; }
    [[nodiscard]] QToolButton *clearButton() const { return m_clear; }
    [[nodiscard]] QString text() const;
    // Puts the text in with the cursor at its end.
    void setText(const QString &text);

Q_SIGNALS:
    void edited(const QString &text);
    void submitted(const QString &text);

private:
    QLineEdit *m_edit = nullptr;
    QToolButton *m_clear = nullptr;
};
