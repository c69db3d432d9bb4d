#pragma once

#include <QPlainTextEdit>
#include <QPointer>

class ConversationMentionController;
class QSyntaxHighlighter;

// The composer's text field: 1 to 4 lines tall, bound both ways to the mention controller, with the
// controller's mentions highlighted. It knows whether an input method is still composing, so Enter that
// confirms a composition never sends.
class ConversationComposerInput final : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit ConversationComposerInput(ConversationMentionController *controller, QWidget *parent = nullptr);

    [[nodiscard]] bool isComposing() const { return m_composing; }
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

Q_SIGNALS:
    // A press on the field while it is read-only (a panel is open).
    void pressedWhileReadOnly();

protected:
    void inputMethodEvent(QInputMethodEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void pushToController();
    void pullFromController();
    void updateHeight();
    [[nodiscard]] int heightForLines(int lines) const;

    QPointer<ConversationMentionController> m_controller;
    QSyntaxHighlighter *m_highlighter = nullptr;
    bool m_syncing = false;
    bool m_composing = false;
};
