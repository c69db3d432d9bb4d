/*
 * Gives a benefits tab its padded column and, once the rows are in, closes it with a stretch that
 * takes the spare height.
 */
#include "pages/companion/companion_benefits_tab_view.h"

#include <QVBoxLayout>

CompanionBenefitsTabView::CompanionBenefitsTabView(CompanionBenefitsKit &kit, QWidget *parent)
    : QWidget(parent)
    , m_kit(kit)
{
    setObjectName(QStringLiteral("companion-benefits-content"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(16, 12, 16, 24);
    m_column->setSpacing(8);
}

CompanionBenefitsTabView::~CompanionBenefitsTabView() = default;

void CompanionBenefitsTabView::endColumn()
{
    // A row added after this would land below the stretch.
    m_column->addStretch(1);
}
