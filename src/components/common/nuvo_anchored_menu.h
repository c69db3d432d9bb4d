#pragma once

#include "components/common/nuvo_overlay.h"

#include <QIcon>
#include <QList>
#include <QRect>
#include <QString>

class QFrame;
class QScrollArea;

// One row as drawn: the icon (an 18-px picture), the label and an optional object name for finding it.
struct NuvoAnchoredMenuRow final {
    QIcon icon;
    QString label;
    QString key;
};

// The card of the anchored action menu over a faint barrier; resolves with the chosen row's index.
// Use showAnchoredActionMenu(), which maps the index back to the entry's value.
class NuvoAnchoredMenu final : public NuvoOverlay {
    Q_OBJECT

public:
    // The anchor's box is taken now, once, in the host window's coordinates.
    NuvoAnchoredMenu(QWidget *anchor, const QList<NuvoAnchoredMenuRow> &rows, const QString &surfaceKey);
    // Anchored to a box inside a widget (a painted button of a list row), in that widget's coordinates.
    NuvoAnchoredMenu(
        QWidget *within, const QRect &box, const QList<NuvoAnchoredMenuRow> &rows, const QString &surfaceKey);

    [[nodiscard]] QFrame *card() const { return m_card; }
    [[nodiscard]] QRect anchorRect() const { return m_anchor; }

protected:
    [[nodiscard]] QRect contentRect() const override;
    void layoutContent() override;

private:
    QRect m_anchor;
    int m_count = 0;
    QFrame *m_card = nullptr;
    QScrollArea *m_scroll = nullptr;
};
