#pragma once

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

class QAbstractButton;
class QPropertyAnimation;
class QScrollArea;

// The horizontally scrolling row of category chips of the home tab. The selected chip is filled accent green;
// after a tap, and whenever another chip is selected from outside, the row scrolls the selected chip to its
// middle (the first chip back to the start). A vertical wheel over the row scrolls it sideways.
class IndustryTabs final : public QWidget {
    Q_OBJECT

public:
    explicit IndustryTabs(QWidget *parent = nullptr);
    ~IndustryTabs() override;

    // Rebuilds the chips when the labels change; reveals the selection when either changes.
    void setContent(const QStringList &labels, int selectedIndex);
    [[nodiscard]] QStringList labels() const { return m_labels; }
    [[nodiscard]] int selectedIndex() const { return m_selected; }
    [[nodiscard]] QList<QAbstractButton *> chips() const;
    [[nodiscard]] QScrollArea *scrollArea() const { return m_scroll; }

    // 48 + 1.5 × max(0, s − 14), s being 14 px at the application's text scale.
    [[nodiscard]] static int rowHeight();

Q_SIGNALS:
    void selected(int index);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void rebuild();
    void restyle();
    void queueReveal();
    void reveal();

    QScrollArea *m_scroll = nullptr;
    QWidget *m_row = nullptr;
    QList<QAbstractButton *> m_chips;
    QStringList m_labels;
    int m_selected = 0;
    bool m_revealQueued = false;
    QPointer<QPropertyAnimation> m_animation;
};
