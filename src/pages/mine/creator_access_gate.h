#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class AsyncBody;
class CreatorAccessGateViewModel;
class PageNavigation;

// Shows a creator-only screen only while the signed-in user's creator identity is in force: the screen itself
// (made the first time it may show), a spinner while the own profile loads, or the refusal with "返回我的": the
// frame's async body with the gate's own spinner and refusal.
class CreatorAccessGate final : public QWidget {
    Q_OBJECT

public:
    using ChildFactory = std::function<QWidget *()>;

    // The container must outlive the gate.
    CreatorAccessGate(std::unique_ptr<CreatorAccessGateViewModel> viewModel, QPointer<PageNavigation> navigation,
        ChildFactory child, QWidget *parent = nullptr);
    ~CreatorAccessGate() override;

    [[nodiscard]] CreatorAccessGateViewModel *viewModel() const { return m_viewModel.get(); }
    // The screen once made; null before.
    [[nodiscard]] QWidget *child() const { return m_child; }
    [[nodiscard]] QWidget *refusal() const { return m_refusal; }
    [[nodiscard]] QWidget *spinner() const { return m_spinner; }
    [[nodiscard]] QWidget *current() const;

private:
    void render();
    [[nodiscard]] QWidget *buildRefusal();

    QPointer<PageNavigation> m_navigation;
    ChildFactory m_factory;
    std::unique_ptr<CreatorAccessGateViewModel> m_viewModel;
    AsyncBody *m_body = nullptr;
    QPointer<QWidget> m_child;
    QWidget *m_refusal = nullptr;
    QWidget *m_spinner = nullptr;
};
