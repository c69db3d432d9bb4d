#pragma once

#include <QWidget>

class NuvoSpinner;
class QLabel;
class QPushButton;

// The end of a collection list, 52 px high: a small spinner while the next page loads, else a text button
// "加载更多"; with the list's own status, "没有更多了" at the end and "加载更多失败，点击重试" after a failure.
class MineCollectionFooter final : public QWidget {
    Q_OBJECT

public:
    enum class Mode { LoadMore, Loading, NoMore, Failed };

    explicit MineCollectionFooter(QWidget *parent = nullptr);

    void setMode(Mode mode);
    [[nodiscard]] Mode mode() const { return m_mode; }
    [[nodiscard]] QPushButton *button() const { return m_button; }

Q_SIGNALS:
    void loadMoreRequested();

private:
    Mode m_mode = Mode::LoadMore;
    NuvoSpinner *m_spinner = nullptr;
    QPushButton *m_button = nullptr;
    QLabel *m_end = nullptr;
};
