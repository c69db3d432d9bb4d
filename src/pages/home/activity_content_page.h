#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QVBoxLayout;

// The fixed sample screen of "/activity-content" ("精选参与内容"): three tabs and two sample cards; it loads
// nothing and its cards do not react.
class ActivityContentPage final : public QWidget {
    Q_OBJECT

public:
    explicit ActivityContentPage(QWidget *parent = nullptr);

    void setBackAction(std::function<void()> action) { m_back = std::move(action); }
    [[nodiscard]] int selectedTab() const { return m_selectedTab; }
    // Also what a click or the arrow keys on the tab row do.
    void selectTab(int index);

private:
    void rebuildCards();

    std::function<void()> m_back;
    int m_selectedTab = 1;
    QWidget *m_tabs = nullptr;
    QVBoxLayout *m_cards = nullptr;
};
