#pragma once

#include <QString>
#include <QWidget>

class NuvoSpinner;
class QLabel;
class QPushButton;

// The row above the oldest message while older history can be paged in: a small spinner ("正在加载历史消息")
// while loading, "没有更多了" at the start of the history, else a text button "加载更早消息" (or
// "加载失败，点击重试" after a failed load).
class ConversationHistoryHeader final : public QWidget {
    Q_OBJECT

public:
    static inline const QString kLoadingText = QStringLiteral("正在加载历史消息");
    static inline const QString kEndText = QStringLiteral("没有更多了");
    static inline const QString kRetryText = QStringLiteral("加载失败，点击重试");
    static inline const QString kLoadOlderText = QStringLiteral("加载更早消息");

    enum class Mode { Loading, End, Failed, Older };

    explicit ConversationHistoryHeader(QWidget *parent = nullptr);

    void setMode(Mode mode);
    [[nodiscard]] Mode mode() const { return m_mode; }

Q_SIGNALS:
    void loadOlderRequested();

private:
    Mode m_mode = Mode::Older;
    NuvoSpinner *m_spinner = nullptr;
    QLabel *m_end = nullptr;
    QPushButton *m_button = nullptr;
};
