#pragma once

#include <QList>
#include <QWidget>

class MessageTabBadge;
class QIcon;
class QToolButton;

// The bottom tab bar of the main shell: five destinations in branch order, the unread badge on the
// messages tab. It only reports taps; the shell decides what a tap does.
class MainTabBar final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kMessagesTab = 3;

    explicit MainTabBar(QWidget *parent = nullptr);

    void setCurrentIndex(int index);
    [[nodiscard]] int currentIndex() const { return m_current; }
    void setBadgeCount(int count);
    [[nodiscard]] const MessageTabBadge *badge() const { return m_badge; }
    [[nodiscard]] QToolButton *button(int index) const { return m_buttons.value(index); }

    [[nodiscard]] static QStringList labels();
    // The destination's icon: outlined in grey while unselected (off), filled in brand green while selected (on).
    [[nodiscard]] static QIcon icon(int index);

Q_SIGNALS:
    void destinationSelected(int index);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeBadge();

    QList<QToolButton *> m_buttons;
    MessageTabBadge *m_badge = nullptr;
    int m_current = 0;
};
