#pragma once

#include <QWidget>

class NuvoSpinner;
class QLabel;
class QPushButton;

// Below the comment list: a small spinner while a further page loads, "评论加载失败，点击重试" after a failed
// page, a gap while more pages are left, else "没有更多评论"; then the 36 px space that ends the screen.
class PostCommentsFooter final : public QWidget {
    Q_OBJECT

public:
    enum class Mode { hidden, loading, failed, more, end };

    explicit PostCommentsFooter(QWidget *parent = nullptr);

    void setMode(Mode mode);
    [[nodiscard]] Mode mode() const { return m_mode; }
    [[nodiscard]] QPushButton *retryButton() const { return m_retry; }
    [[nodiscard]] QLabel *endLabel() const { return m_end; }

Q_SIGNALS:
    void retryRequested();

private:
    Mode m_mode = Mode::hidden;
    QWidget *m_row = nullptr;
    NuvoSpinner *m_spinner = nullptr;
    QPushButton *m_retry = nullptr;
    QLabel *m_end = nullptr;
};
