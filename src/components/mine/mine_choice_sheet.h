#pragma once

#include "components/mine/mine_bottom_sheet.h"

#include <QList>
#include <QPair>

#include <optional>

class QAbstractButton;

// What a choice sheet offers and how its controls are found again.
struct MineChoiceSheetOptions final {
    QString title;
    QString initial; // selected at first; may be no option's code
    QList<QPair<QString, QString>> choices; // code, label, in order
    QString rowKeyPrefix = QStringLiteral("profile-choice-"); // a row's key is this and its code
    // When set, names the sheet's controls after it (see MineBottomSheet::setKeys).
    QString sheetKey;
    int rowHeight = 0; // at least this high; 0 is the style's choice row height
    bool ruleUnderLast = false; // a hairline under the last row as well
    bool ringMark = false; // the selected mark as a ring with a dot, not a filled disc
    bool scrolling = false; // the rows scroll in a box of the style's height
    QString listKey; // the key of that box
};

// A titled list of choices with a check mark at each row's end. A tap moves the selection; "确定" closes with
// the code selected then (also an initial one that is no option's code), "取消" or a dismissal with nothing.
class MineChoiceSheet final : public MineBottomSheet {
    Q_OBJECT

public:
    MineChoiceSheet(QWidget *anchor, MineChoiceSheetOptions options);

    [[nodiscard]] static QCoro::Task<std::optional<QString>> choose(QWidget *anchor, MineChoiceSheetOptions options);

    [[nodiscard]] const QString &selected() const { return m_selected; }
    void select(const QString &code);

private:
    void render();

    MineChoiceSheetOptions m_options;
    QString m_selected;
    QList<QAbstractButton *> m_rows;
};
