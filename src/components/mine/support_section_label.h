#pragma once

#include <QWidget>

class QLabel;

// The heading strip between the sections of a support page: full width, grey medium text on the page
// background, left-aligned.
class SupportSectionLabel final : public QWidget {
    Q_OBJECT

public:
    explicit SupportSectionLabel(const QString &text, QWidget *parent = nullptr);

    [[nodiscard]] QString text() const;

private:
    QLabel *m_label = nullptr;
};
