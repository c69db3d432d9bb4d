#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class NuvoPageController;
class QTimer;

// Pages side by side, one page wide, moved by its controller (tab taps) or by horizontal scrolling (touchpads).
// A page is built when it first comes into view and stays alive afterwards; pages out of view are hidden, which
// also pauses what they animate.
class NuvoPageView final : public QWidget {
    Q_OBJECT

public:
    using PageBuilder = std::function<QWidget *(int index)>;

    explicit NuvoPageView(QWidget *parent = nullptr);
    ~NuvoPageView() override;

    // Not owned; the view detaches itself when either goes away.
    void setController(NuvoPageController *controller);
    [[nodiscard]] NuvoPageController *controller() const;
    void setPages(int count, PageBuilder builder);
    [[nodiscard]] int count() const { return m_count; }
    // The page at index once built, else null.
    [[nodiscard]] QWidget *page(int index) const;
    // Off: horizontal scrolling does not move the pages; only the controller does.
    void setUserScrollable(bool scrollable) { m_userScrollable = scrollable; }
    // The page that is mostly in view.
    [[nodiscard]] int currentPage() const { return m_currentPage; }

Q_SIGNALS:
    // The page mostly in view changed (during a swipe or an animation).
    void currentPageChanged(int page);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    friend class NuvoPageController;
    void positionChanged(qreal position);
    void relayout();

    QPointer<NuvoPageController> m_controller;
    PageBuilder m_builder;
    int m_count = 0;
    QList<QPointer<QWidget>> m_pages;
    int m_currentPage = 0;
    QTimer *m_settle = nullptr;
    bool m_userScrollable = true;
};
