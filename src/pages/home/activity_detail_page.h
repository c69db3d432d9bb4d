#pragma once

#include <QPointer>
#include <QWidget>

class ActivityDetailViewModel;
class AsyncBody;
class NuvoScreenFrame;
class NuvoSecondaryAppBar;
class PageNavigation;
struct ActivityDetail;
struct ActivityDetailState;

// The screen of "/activities/:activity_id": the cover under a header that collapses while the page scrolls, the
// topics, period, summary and text, the rules, and one bottom action (the own entry, joining, or why not).
class ActivityDetailPage final : public QWidget {
    Q_OBJECT

public:
    // The page takes the holder as its child.
    ActivityDetailPage(ActivityDetailViewModel *viewModel, PageNavigation *navigation, QWidget *parent = nullptr);
    ~ActivityDetailPage() override;

    [[nodiscard]] ActivityDetailViewModel *viewModel() const { return m_viewModel; }

private:
    void render(const ActivityDetailState &state);
    [[nodiscard]] QWidget *buildContent(const ActivityDetail &detail);
    void back();
    void open(const QString &location);

    QPointer<PageNavigation> m_navigation;
    ActivityDetailViewModel *m_viewModel;
    NuvoScreenFrame *m_frame = nullptr;
    NuvoSecondaryAppBar *m_failureBar = nullptr;
    AsyncBody *m_body = nullptr;
};
