#pragma once

#include <QLineEdit>

class QAction;

// The search field of both inner tabs of the messages page: one line with a search icon at its start, a filled
// light background with a rounded border (green while focused) and, while the text is not blank, a clear button
// at its end that empties it. Every edit reports the new text.
class ConversationSearchField final : public QLineEdit {
    Q_OBJECT

public:
    ConversationSearchField(const QString &hint, const QString &fieldKey, const QString &clearKey, QWidget *parent = nullptr);

    [[nodiscard]] QAction *clearAction() const { return m_clear; }
    [[nodiscard]] bool isClearShown() const;

Q_SIGNALS:
    void searchChanged(const QString &text);

private:
    void updateClear();

    QAction *m_clear = nullptr;
};
