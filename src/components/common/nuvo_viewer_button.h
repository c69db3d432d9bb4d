#pragma once

#include "components/common/nuvo_icons.h"

#include <QToolButton>

// A round white-on-dark icon button of the full-screen viewers, at least 44 by 44, its text as tooltip.
class NuvoViewerButton final : public QToolButton {
    Q_OBJECT

public:
    NuvoViewerButton(NuvoIconShape icon, const QString &tooltip, QWidget *parent = nullptr);
};
