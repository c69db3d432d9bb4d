/*
 * Stacks a small caption over a selectable value, and reads both texts back from the labels, which
 * are their only store.
 */
#include "components/companion/companion_record_field.h"

#include "components/common/nuvo_label.h"
#include "components/companion/companion_benefit_views.h"
#include "components/companion/companion_style.h"

#include <QVBoxLayout>

CompanionRecordField::CompanionRecordField(const QString &label, const QString &value, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("companion-record-field"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(5);
    // The cast is unchecked and relies on companionBenefitText creating a NuvoLabel; the same
    // holds for the value below.
    m_label = static_cast<NuvoLabel *>(companionBenefitText(label, 12, 400, CompanionStyle::standard().cardLine.color));
    m_label->setObjectName(QStringLiteral("companion-record-field-label"));
    column->addWidget(m_label);
    m_value = static_cast<NuvoLabel *>(companionBenefitText(value, CompanionStyle::standard().benefitText));
    m_value->setObjectName(QStringLiteral("companion-record-field-value"));
    m_value->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // With these flags QLabel also takes focus on a click, so the copy shortcut reaches the
    // selected text.
    m_value->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    column->addWidget(m_value);
}

QString CompanionRecordField::label() const
{
    return m_label->text();
}

QString CompanionRecordField::value() const
{
    return m_value->text();
}
