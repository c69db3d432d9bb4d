#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

// A home section's title in bold 16 px on the left and its text action on the right.
class HomeSectionHeader final : public QWidget {
    Q_OBJECT

public:
    HomeSectionHeader(const QString &title, const QString &action, QWidget *parent = nullptr);

    [[nodiscard]] QPushButton *actionButton() const { return m_action; }

Q_SIGNALS:
    void actionRequested();

private:
    QLabel *m_title = nullptr;
    QPushButton *m_action = nullptr;
};
