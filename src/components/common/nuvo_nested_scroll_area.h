#pragma once

#include <QPointer>
#include <QScrollArea>

class QAbstractScrollArea;

// A header that scrolls away above a body that keeps the whole viewport's height and scrolls by itself (a
// tab view of lists): turning the wheel down first scrolls the header out of sight, then the body's list;
// turning it up scrolls the list back to its top, then brings the header back.
class NuvoNestedScrollArea final : public QScrollArea {
    Q_OBJECT

public:
    NuvoNestedScrollArea(QWidget *header, QWidget *body, QWidget *parent = nullptr);

    // A list of the body that the wheel reaches only once the header is gone.
    void followInner(QAbstractScrollArea *inner);
    // How far the header has scrolled away, 0 when it shows whole.
    [[nodiscard]] int headerOffset() const;
    [[nodiscard]] QWidget *header() const { return m_header; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void fitBody();

    QPointer<QWidget> m_header;
    QPointer<QWidget> m_body;
};
