#pragma once

#include "components/mine/mine_bottom_sheet.h"

#include <QList>
#include <QPair>

#include <optional>

// The sheet that picks one code from a short list. A tap moves the selection; "确定" closes with the code
// selected then (also an initial one that is no option's code).
class ProfileChoiceSheet final : public MineBottomSheet {
    Q_OBJECT

public:
    using Options = QList<QPair<QString, QString>>; // code, label, in order

    ProfileChoiceSheet(QWidget *anchor, const QString &title, const QString &initial, Options options, bool scrolling);

    [[nodiscard]] static QCoro::Task<std::optional<QString>> choose(
        QWidget *anchor, QString title, QString initial, Options options, bool scrolling = false);

    [[nodiscard]] const QString &selected() const { return m_selected; }
    void select(const QString &code);

private:
    void render();

    Options m_options;
    QString m_selected;
    QList<QWidget *> m_rows;
};
