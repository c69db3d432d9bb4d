#pragma once

#include "components/common/nuvo_bottom_sheet.h"

class MineSettingSwitchRow;
class QLineEdit;

// The publish editor's location sheet: a place name and whether the post shows it. "确认" with an empty name
// keeps the sheet open.
class PublishLocationSheet final : public NuvoBottomSheet {
    Q_OBJECT

public:
    PublishLocationSheet(QWidget *anchor, const QString &text, bool show);
    ~PublishLocationSheet() override;

    void open();
    [[nodiscard]] QLineEdit *field() const { return m_field; }
    void confirm();

Q_SIGNALS:
    void confirmed(const QString &text, bool show);

private:
    QLineEdit *m_field = nullptr;
    MineSettingSwitchRow *m_switch = nullptr;
    bool m_show = true;
};
