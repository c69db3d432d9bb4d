#pragma once

#include <QPointer>
#include <QWidget>

class GuideCanvas;
class IntroGuideStore;
class NuvoPageController;
class NuvoPageView;
class ProviderContainer;

// The four-page introduction a signed-out user sees once per installation before the login page ("/intro").
// Finishing (or skipping) marks the guide completed; the page never navigates itself: the router follows
// the intro guide store and moves on to "/login".
class IntroGuidePage final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kPageCount = 4;

    explicit IntroGuidePage(ProviderContainer &container, QWidget *parent = nullptr);
    ~IntroGuidePage() override;

    [[nodiscard]] int currentPage() const { return m_currentPage; }
    [[nodiscard]] bool finishing() const { return m_finishing; }
    [[nodiscard]] NuvoPageView *pageView() const { return m_pageView; }
    // The canvas of a page once it was built, else null.
    [[nodiscard]] GuideCanvas *canvas(int index) const;
    // Text scaling of the user's settings (1 = normal); above 1 every page is compact.
    void setTextScale(qreal scale);

    // The next page, animated; on the last page this finishes the guide.
    void next();
    // Completes the guide once per page instance.
    void finish();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    ProviderContainer &m_container;
    NuvoPageController *m_controller = nullptr;
    NuvoPageView *m_pageView = nullptr;
    int m_currentPage = 0;
    bool m_finishing = false;
    qreal m_textScale = 1;
};
