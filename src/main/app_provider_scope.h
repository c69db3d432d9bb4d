#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>

class ProviderContainer;

// The root of the running application: the one provider container of the process, with the start-up overrides,
// and the root view drawn from it. The view goes before the container.
class AppProviderScope final : public QWidget {
    Q_OBJECT

public:
    explicit AppProviderScope(std::unique_ptr<ProviderContainer> container, QWidget *parent = nullptr);
    ~AppProviderScope() override;

    // Takes ownership of the view.
    void setChild(QWidget *child);
    [[nodiscard]] QWidget *child() const { return m_child; }
    [[nodiscard]] ProviderContainer &container() const { return *m_container; }

private:
    std::unique_ptr<ProviderContainer> m_container;
    QPointer<QWidget> m_child;
};
