#pragma once

#include "components/common/nuvo_label.h"

#include <QString>

// A text with every occurrence of the keyword drawn bold in dark green, cut with an ellipsis after a number of
// lines. The stretches are found on the whole text and kept to what is shown, so a cut never splits them
// outside the text.
class SearchHighlightedLabel final : public NuvoLabel {
    Q_OBJECT

public:
    SearchHighlightedLabel(const QString &text, const QString &keyword, int maxLines, const QFont &font,
        const QColor &color, QWidget *parent = nullptr);

    [[nodiscard]] const QString &plainText() const { return m_text; }
    // The text as shown, the ellipsis included.
    [[nodiscard]] const QString &shownText() const { return m_shown; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void render(int width);

    QString m_text;
    QString m_keyword;
    QString m_shown;
    int m_maxLines = 1;
    QColor m_color;
    int m_renderedWidth = -1;
};
