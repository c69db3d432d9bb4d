/*
 * Builds a card of label and value rows from a profile. The constructor first collects the texts,
 * then turns each pair into a fixed-height row with a divider between neighbours, and records the
 * labels in the same order for labels(). The rounded background is painted by the card itself,
 * beneath its child rows.
 */
#include "components/user/public_user_profile_facts.h"

#include "api/profile/public_user_profile.h"
#include "components/common/nuvo_elided_label.h"
#include "components/common/nuvo_label.h"
#include "components/user/public_user_profile_style.h"
#include "constants/theme/nuvo_css.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

PublicUserProfileFacts::PublicUserProfileFacts(const PublicUserProfile &profile, QWidget *parent)
    : QWidget(parent)
{
    const PublicUserProfileStyle &s = PublicUserProfileStyle::standard();
    setObjectName(QStringLiteral("public-profile-facts"));
    QList<QPair<QString, QString>> rows { { QStringLiteral("发布的帖子"), QString::number(profile.postCount) },
        { QStringLiteral("公共群"), QString::number(profile.publicGroupCount) } };
    // With an empty source label the row is left out altogether, so the card has two rows instead
    // of three.
    if (!profile.relationship.sourceLabel.isEmpty())
        rows.append({ QStringLiteral("来源"), profile.relationship.sourceLabel });

    auto *column = new QVBoxLayout(this);
    // Only the sides are padded; the vertical room comes from the fixed row height.
    column->setContentsMargins(s.cardPaddingX, 0, s.cardPaddingX, 0);
    column->setSpacing(0);
    for (qsizetype i = 0; i < rows.size(); ++i) {
        // The divider goes before every row but the first, so three rows get two lines and none
        // touches the card's edge.
        if (i > 0) {
            auto *line = new QFrame;
            line->setFixedHeight(s.borderWidth);
            line->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(nuvoCssColor(s.divider)));
            column->addWidget(line);
        }
        // Rows and dividers are created without a parent; adding them to the column's layout makes
        // the card their owner.
        auto *row = new QWidget;
        row->setFixedHeight(s.cardRowHeight);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        auto *label = new NuvoLabel(rows.at(i).first);
        label->setFont(s.factLabel.font);
        label->setStyleSheet(QStringLiteral("color: %1;").arg(nuvoCssColor(s.factLabel.color)));
        auto *value = new NuvoElidedLabel;
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        value->setFont(s.factValue.font);
        value->setStyleSheet(QStringLiteral("color: %1;").arg(nuvoCssColor(s.factValue.color)));
        value->setFullText(rows.at(i).second);
        line->addWidget(label);
        // The stretch gives the value all the width the label leaves, so it can align to the right
        // edge and elide a long text.
        line->addWidget(value, 1);
        column->addWidget(row);
        m_labels.append(rows.at(i).first);
    }
}

// A widget paints before its children, so the card's fill lies behind the rows and dividers.
void PublicUserProfileFacts::paintEvent(QPaintEvent *)
{
    const PublicUserProfileStyle &s = PublicUserProfileStyle::standard();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(s.card);
    painter.drawRoundedRect(rect(), s.cardRadius, s.cardRadius);
}
