#include "components/common/nuvo_elided_label.h"
#include "components/common/nuvo_label.h"

#include <QTextDocument>

#include <gtest/gtest.h>

namespace {

// What Qt shows of a tooltip: rich text when it looks like markup.
QString shownToolTip(const QString &tip)
{
    if (!Qt::mightBeRichText(tip))
        return tip;
    QTextDocument document;
    document.setHtml(tip);
    return document.toPlainText();
}

const QString kMarkupTexts[] = {
    QStringLiteral("<b>粗体</b>阿木"),
    QStringLiteral("<span style=\"font-size:58px\">大字</span>简介"),
    QStringLiteral("<img src=\"/etc/hostname\">看图"),
    QStringLiteral("  <i>斜体</i> 两个  空格\n第二行 & 更多"),
};

TEST(NuvoLabelTest, ShowsTextThatLooksLikeMarkupAsItsCharacters)
{
    for (const QString &text : kMarkupTexts) {
        SCOPED_TRACE(text.toStdString());
        const NuvoLabel built(text);
        EXPECT_EQ(built.textFormat(), Qt::PlainText);
        EXPECT_EQ(built.text(), text);
        NuvoLabel set;
        set.setText(text);
        EXPECT_EQ(set.textFormat(), Qt::PlainText);
        // A label of the kit that elides keeps the rule, and its tooltip of the whole text shows it as it is.
        NuvoElidedLabel elided;
        elided.setFullText(text);
        EXPECT_EQ(elided.textFormat(), Qt::PlainText);
        EXPECT_EQ(shownToolTip(elided.toolTip()), text);
    }
}

TEST(NuvoLabelTest, OwnMarkupIsNamedAndRendered)
{
    NuvoLabel label;
    nuvoUseOwnMarkup(&label);
    EXPECT_EQ(label.textFormat(), Qt::RichText);
}

TEST(NuvoLabelTest, PlainToolTipShowsTheTextLiterallyAndLeavesOtherTextAlone)
{
    for (const QString &text : kMarkupTexts) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(shownToolTip(nuvoPlainToolTip(text)), text);
    }
    for (const QString &text : { QStringLiteral("返回"), QStringLiteral("a < b & c"), QString() })
        EXPECT_EQ(nuvoPlainToolTip(text), text);
}

} // namespace
