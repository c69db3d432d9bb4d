#pragma once

#include <QPlainTextEdit>
#include <QPointer>

class ConversationMentionController;
class QFontMetrics;
class QSyntaxHighlighter;

// The composer's text field: 1 to 4 lines tall, bound both ways to the mention controller, with the
// controller's mentions highlighted. It knows whether an input method is still composing, so Enter that
// confirms a composition never sends.
class ConversationComposerInput final : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit ConversationComposerInput(ConversationMentionController *controller, QWidget *parent = nullptr);

    [[nodiscard]] bool isComposing() const { return m_composing; }
    // "输入消息… Enter 发送 · Shift+Enter 换行 · Esc 关闭/取消", shown while the field is empty.
    [[nodiscard]] const QString &hint() const { return m_hint; }
    // As much of the hint as fits the width: whole " · " segments from the start, so it is never cut inside a word
    // ("换…"); only a first segment that does not fit is cut, with an ellipsis.
    [[nodiscard]] static QString fittedHint(const QString &hint, const QFontMetrics &metrics, int width);
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

Q_SIGNALS:
    // A press on the field while it is read-only (a panel is open).
    void pressedWhileReadOnly();

protected:
    void inputMethodEvent(QInputMethodEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void pushToController();
    void pullFromController();
    void updateHeight();
    [[nodiscard]] int heightForLines(int lines) const;
    [[nodiscard]] qreal sampleLineHeight() const;

    QPointer<ConversationMentionController> m_controller;
    QSyntaxHighlighter *m_highlighter = nullptr;
    QString m_hint;
    bool m_syncing = false;
    bool m_composing = false;
};
