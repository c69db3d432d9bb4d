#pragma once

#include <QWidget>

#include <functional>

class AppRouter;
class AsyncBody;
class ProviderContainer;
class ShareDeepLinkViewModel;

// The screen of "/s/:share_token": a spinner while the link resolves, "内容暂不可用" with "重试" after a failure;
// on success it gives way to the target's screen.
class ShareDeepLinkPage final : public QWidget {
    Q_OBJECT

public:
    ShareDeepLinkPage(ShareDeepLinkViewModel *viewModel, QWidget *parent = nullptr);

    [[nodiscard]] ShareDeepLinkViewModel *viewModel() const { return m_viewModel; }
    [[nodiscard]] bool showsFailure() const;
    void setBackAction(std::function<void()> action) { m_back = std::move(action); }

    // Registers the page for "/s/:share_token"; the container must outlive the router.
    static void registerPages(AppRouter &router, ProviderContainer &container);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void startResolve();

    ShareDeepLinkViewModel *m_viewModel;
    AsyncBody *m_body = nullptr;
    std::function<void()> m_back;
    bool m_started = false;
};
