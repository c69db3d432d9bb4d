#pragma once

#include <QWidget>

class QLabel;

// The heading of a collection section: a short accent-green bar, the title in bold and the count in grey.
class MineSectionLabel final : public QWidget {
    Q_OBJECT

public:
    MineSectionLabel(const QString &title, qint64 count, QWidget *parent = nullptr);

    void setCount(qint64 count);
    [[nodiscard]] QString title() const;
    [[nodiscard]] QString countText() const;

private:
    QLabel *m_title = nullptr;
    QLabel *m_count = nullptr;
};
