#pragma once

#include "components/common/nuvo_bottom_sheet.h"

#include <QList>
#include <QString>

// The bottom sheet of the choice sheet: a handle, the title and the options, each with a check circle
// when selected or an empty circle otherwise; resolves with the tapped option's index.
class NuvoChoiceSheet final : public NuvoBottomSheet {
    Q_OBJECT

public:
    struct Option {
        QString label;
        bool selected = false;
    };

    NuvoChoiceSheet(QWidget *anchor, const QString &title, const QList<Option> &options);
};
