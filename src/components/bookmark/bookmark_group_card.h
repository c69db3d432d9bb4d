#pragma once

#include <QPointer>
#include <QWidget>

// The rounded card of the bookmark group screens: the child on white, or on the pale accent when highlighted,
// inside a hairline border, with a gap below.
class BookmarkGroupCard final : public QWidget {
    Q_OBJECT

public:
    explicit BookmarkGroupCard(QWidget *child, bool highlighted = false, QWidget *parent = nullptr);

    [[nodiscard]] bool highlighted() const { return m_highlighted; }
    [[nodiscard]] QWidget *child() const { return m_child; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPointer<QWidget> m_child;
    bool m_highlighted;
};
