#pragma once

#include <QWidget>

// What a picture shows when there is nothing to draw: the pale accent box with a spinner while it loads,
// or with a landscape icon when it cannot load (or images are degraded offline).
class NuvoImageFallback final : public QWidget {
    Q_OBJECT

public:
    explicit NuvoImageFallback(bool loading, QWidget *parent = nullptr);

    [[nodiscard]] bool isLoading() const { return m_loading; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    bool m_loading;
    QWidget *m_spinner = nullptr;
};
