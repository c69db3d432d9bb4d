/*
 * Lists the application version and then one card per library, taken from the about view model's
 * static list. A card gives the name, the licence name and the home page, and adds the path of the
 * full licence text when that file exists on this machine. The text itself is not read or shown.
 * Everything is built once in the constructor, so a file that appears later is noticed when the
 * page is next created.
 */
#include "pages/mine/open_source_licenses_page.h"

#include "components/common/nuvo_label.h"
#include "components/mine/mine_style.h"
#include "components/mine/mine_detail_scaffold.h"
#include "components/mine/mine_section_card.h"
#include "constants/theme/nuvo_css.h"
#include "utils/page_navigation.h"
#include "viewmodels/mine/about_view_model.h"

#include <QFile>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Makes a wrapped label in the given style and colour. It has no parent; the layout or card it is
// handed to takes it over.
QLabel *licenceText(const QString &text, const NuvoTextStyle &style, const QColor &color)
{
    auto *result = new NuvoLabel(text);
    result->setFont(style.font);
    result->setStyleSheet(QStringLiteral("color: %1;").arg(nuvoCssColor(color)));
    result->setWordWrap(true);
    // Lets the user select and copy the text, such as a home page or a file path. The flag covers
    // selection alone, so an address does not open on a click.
    result->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return result;
}

} // namespace

OpenSourceLicensesPage::OpenSourceLicensesPage(
    const QString &version, QPointer<PageNavigation> navigation, QWidget *parent)
    : QWidget(parent)
    , m_navigation(std::move(navigation))
{
    const MineStyle &style = MineStyle::standard();
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(style.account.rowInset, style.account.rowInset, style.account.rowInset, style.account.rowInset);
    layout->setSpacing(style.account.rowGap);
    layout->addWidget(licenceText(QStringLiteral("MaroVane ") + version, style.account.rowTitle, style.ink));
    for (const OpenSourceLibrary &library : AboutViewModel::libraries()) {
        // Made anew for each library, so moving it into the card at the end of the pass leaves
        // nothing behind for the next one.
        MineSectionCardOptions card;
        card.contentInset = QMargins(style.account.rowInset, style.account.rowGap, style.account.rowInset, style.account.rowGap);
        card.key = QStringLiteral("license-") + library.name;
        card.children = {
            licenceText(library.name, style.account.rowTitle, style.ink),
            licenceText(QStringLiteral("许可证：") + library.licence, style.account.caption, style.muted),
            licenceText(library.homepage, style.account.caption, style.brand),
        };
        // The licence text as this system ships it, when it is there.
        if (QFile::exists(library.copyrightFile))
            card.children.append(licenceText(QStringLiteral("许可证全文：") + library.copyrightFile, style.account.caption, style.muted));
        layout->addWidget(new MineSectionCard(std::move(card)));
    }
    // Absorbs the spare height when the list is shorter than the viewport, so the cards are not
    // spread apart.
    layout->addStretch();
    auto *scroll = new QScrollArea;
    scroll->setWidget(column);
    // Gives the column the viewport's width, which the wrapped labels need to break their lines to
    // fit the window.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    MineDetailScaffoldOptions options;
    options.title = QStringLiteral("开源许可");
    options.body = scroll;
    auto *scaffold = MineDetailScaffold::on(this, std::move(options));
    // The navigation may be gone before the page, in which case the press does nothing.
    scaffold->setBackAction([this] {
        if (m_navigation)
            m_navigation->leave(this);
    });
}
