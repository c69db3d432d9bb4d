#pragma once

#include <QList>
#include <QMargins>
#include <QString>
#include <QWidget>

class QVBoxLayout;

struct MineSectionCardOptions final {
    QList<QWidget *> children; // stacked top to bottom at their natural height; the card takes ownership
    QMargins margin; // outside the card
    QMargins contentInset; // inside the card
    int cornerRadius = 12;
    QString key;
};

// A white rounded card that groups rows. Its content is clipped to the card's outline, so the press
// highlight of a row stays inside the corners, and a hairline border is drawn over it without covering any
// of it (the content sits inside a transparent border of the same width).
class MineSectionCard final : public QWidget {
    Q_OBJECT

public:
    explicit MineSectionCard(MineSectionCardOptions options, QWidget *parent = nullptr);

    [[nodiscard]] const MineSectionCardOptions &options() const { return m_options; }
    // The box the card draws: the widget less the margin.
    [[nodiscard]] QRect cardRect() const;
    // Where the children sit: the card box less its border and the content inset.
    [[nodiscard]] QWidget *content() const { return m_content; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    class Border;

    void updateClip();

    MineSectionCardOptions m_options;
    QWidget *m_clip = nullptr;
    QWidget *m_content = nullptr;
    Border *m_border = nullptr;
};
