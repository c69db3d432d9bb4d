#pragma once

#include "utils/json.h"

#include <QList>
#include <QWidget>

class LegalTextLabel;
class MineSettingRow;

// One consent record of the history: its purpose as the title, the consent time in Beijing time, then one
// row per document consented to ("隐私政策" / "用户协议" with "版本 " and the revision). Tapping a row asks
// for that document (a copy of its object).
class LegalConsentRecordCard final : public QWidget {
    Q_OBJECT

public:
    explicit LegalConsentRecordCard(const Json &record, QWidget *parent = nullptr);

    [[nodiscard]] LegalTextLabel *titleLabel() const { return m_title; }
    [[nodiscard]] LegalTextLabel *timeLabel() const { return m_time; }
    [[nodiscard]] QList<MineSettingRow *> documentRows() const { return m_rows; }

Q_SIGNALS:
    void documentOpened(const Json &document);

private:
    LegalTextLabel *m_title = nullptr;
    LegalTextLabel *m_time = nullptr;
    QList<MineSettingRow *> m_rows;
};
