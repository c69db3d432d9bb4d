#pragma once

#include "components/common/nuvo_label.h"

// A one-line label that shows as much of its text as its width allows, with an ellipsis, and the whole text
// as its tooltip.
class NuvoElidedLabel final : public NuvoLabel {
    Q_OBJECT

public:
    explicit NuvoElidedLabel(QWidget *parent = nullptr, Qt::TextElideMode mode = Qt::ElideRight);

    void setFullText(const QString &text);
    [[nodiscard]] const QString &fullText() const { return m_full; }
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void elide();

    QString m_full;
    Qt::TextElideMode m_mode;
};
