#pragma once

#include <QString>
#include <QWidget>

class NuvoLabel;

// A labelled value of a record: the label in small grey type, 5 px, then the value in body type, left-aligned,
// selectable so it can be copied. Both are plain text.
class CompanionRecordField final : public QWidget {
    Q_OBJECT

public:
    CompanionRecordField(const QString &label, const QString &value, QWidget *parent = nullptr);

    [[nodiscard]] QString label() const;
    [[nodiscard]] QString value() const;

private:
    NuvoLabel *m_label = nullptr;
    NuvoLabel *m_value = nullptr;
};
