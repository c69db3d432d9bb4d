#pragma once

#include <QString>
#include <QWidget>

#include <optional>

class NuvoSpinner;
class QLabel;
class QPlainTextEdit;
class QToolButton;
class QWidget;

// The comment bar at the bottom of the post detail screen: the reply target with its cancel button, a text field
// of one to a given number of lines (1000 visible characters at most) and the send button, enabled only for a
// non-blank text while nothing is being sent. Enter sends; Shift+Enter starts a new line when several are allowed.
class PostCommentComposer final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kVisibleCharacterLimit = 1000;

    explicit PostCommentComposer(QWidget *parent = nullptr);

    // Replaces the text only when it differs (keeps the cursor while typing).
    void setText(const QString &text);
    [[nodiscard]] QString text() const;
    // The name of the author being answered, or none for a root comment.
    void setReplyTarget(const std::optional<QString> &authorName);
    void setSubmitting(bool submitting);
    void setMaximumLines(int lines);
    void setFieldFocus(bool focused);

    [[nodiscard]] QPlainTextEdit *field() const { return m_field; }
    [[nodiscard]] QToolButton *sendButton() const { return m_send; }
    [[nodiscard]] QWidget *replyRow() const { return m_replyRow; }
    [[nodiscard]] QToolButton *cancelReplyButton() const { return m_cancelReply; }

Q_SIGNALS:
    void textEdited(const QString &text);
    void sendRequested();
    void cancelReplyRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void onTextChanged();
    void updateSend();
    void updateFieldHeight();

    QWidget *m_replyRow = nullptr;
    QLabel *m_replyLabel = nullptr;
    QToolButton *m_cancelReply = nullptr;
    QPlainTextEdit *m_field = nullptr;
    QToolButton *m_send = nullptr;
    NuvoSpinner *m_spinner = nullptr;
    bool m_submitting = false;
    bool m_replying = false;
    int m_maxLines = 4;
    bool m_applying = false;
};
