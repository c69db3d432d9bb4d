#pragma once

#include <QColor>
#include <QWidget>

// Fills its space with the page it holds; when the window has a top safe-area inset (a notch or a system bar
// drawn over the window), a box of the colour covers exactly that inset, full width, letting every click through.
// Desktop windows have no inset, so it draws nothing there unless an inset is set.
class TopSafeAreaBackground final : public QWidget {
    Q_OBJECT

public:
    TopSafeAreaBackground(const QColor &color, QWidget *child, QWidget *parent = nullptr);

    [[nodiscard]] QWidget *child() const { return m_child; }
    [[nodiscard]] int topInset() const { return m_topInset; }
    void setTopInset(int inset);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void place();

    QWidget *m_child;
    QWidget *m_box;
    int m_topInset = 0;
};
