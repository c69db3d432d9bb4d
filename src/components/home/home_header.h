#pragma once

#include <QWidget>

class QLabel;
class QToolButton;

// The pinned title bar of the home tab: the brand name filling the width and the search button.
class HomeHeader final : public QWidget {
    Q_OBJECT

public:
    explicit HomeHeader(QWidget *parent = nullptr);

    [[nodiscard]] QLabel *brandLabel() const { return m_brand; }
    [[nodiscard]] QToolButton *searchButton() const { return m_search; }

Q_SIGNALS:
    void searchRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_brand = nullptr;
    QToolButton *m_search = nullptr;
};
