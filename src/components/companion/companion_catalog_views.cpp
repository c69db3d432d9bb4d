/*
 * Builds the catalogue's product card and the text widget that limits its description to a few
 * lines. The text widget breaks its text anew for the current width both when it sizes itself and
 * when it paints, so the two agree. The card is put together once from the product; the caller
 * supplies the button's label, whether it acts and what a click does.
 */
#include "components/companion/companion_catalog_views.h"

#include "api/companion/companion_product.h"
#include "components/common/nuvo_label.h"
#include "components/companion/companion_blocks.h"
#include "components/companion/companion_cover.h"
#include "components/companion/companion_formats.h"
#include "components/companion/companion_provider_workbench_views.h"
#include "components/companion/companion_style.h"
#include "components/post/post_feed_card_layout.h"
#include "constants/theme/nuvo_theme.h"

#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>

namespace {

constexpr int kCatalogCoverHeight = 152;
constexpr int kCatalogDescriptionLines = 3;
// Extra space between the lines of a wrapped text.
constexpr int kClampedLeading = 4;

} // namespace

// At least one line is kept, even for a limit of 0 or less. The height for 200 px is provisional,
// until the first resize brings the real width. The accessible name carries the whole text,
// including what is cut off on screen.
CompanionClampedText::CompanionClampedText(QString text, NuvoTextStyle style, int maxLines, QWidget *parent)
    : QWidget(parent)
    , m_text(std::move(text))
    , m_style(std::move(style))
    , m_maxLines(std::max(1, maxLines))
{
    // Its height follows its width (resizeEvent), and the layout never squeezes it.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFixedHeight(heightForWidth(200));
    setAccessibleName(m_text);
}

// setFixedHeight causes another resize event; the comparison ends that, since the same width gives
// the same height the second time.
void CompanionClampedText::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int height = heightForWidth(width());
    if (height != this->height())
        setFixedHeight(height);
}

QStringList CompanionClampedText::lines(int width) const
{
    return PostFeedCardLayout::elidedLines(m_text, m_style.font, width, m_maxLines);
}

// Three lines at a line spacing of 20 px take 3 * (20 + 4) = 72 px. paintEvent steps by the same
// sum, so a change here must be made there as well or the last line is cut.
int CompanionClampedText::heightForWidth(int width) const
{
    return int(lines(width).size()) * (QFontMetrics(m_style.font).lineSpacing() + kClampedLeading);
}

QSize CompanionClampedText::sizeHint() const
{
    return { std::max(width(), 200), height() };
}

// The width of 0 lets a narrow column shrink the text below the 200 px of the size hint; it then
// breaks into shorter lines.
QSize CompanionClampedText::minimumSizeHint() const
{
    return { 0, height() };
}

void CompanionClampedText::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setFont(m_style.font);
    painter.setPen(m_style.color);
    const int spacing = QFontMetrics(m_style.font).lineSpacing() + kClampedLeading;
    int y = 0;
    for (const QString &line : lines(width())) {
        painter.drawText(QRect(0, y, width(), spacing), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, line);
        y += spacing;
    }
}

// 90 minutes give "90分钟 · " followed by the price, which is handed to companionMoney in minor
// units.
QString companionCatalogDurationAndPrice(const CompanionProduct &product)
{
    return QString::number(product.durationMinutes) + QStringLiteral("分钟 · ") + companionMoney(product.priceMinor);
}

// The panel is returned without a parent, so the caller has to place it. An empty location or
// description adds no row, which avoids a blank gap.
CompanionPanel *companionCatalogProductPanel(
    const CompanionProduct &product, const QString &buttonLabel, bool acts, std::function<void()> onReserve)
{
    const CompanionStyle &style = CompanionStyle::standard();
    auto *panel = new CompanionPanel;
    panel->setObjectName(QStringLiteral("package-") + product.id);
    panel->addView(new CompanionCover(product.serviceType, product.coverImageUrl, kCatalogCoverHeight));
    const NuvoTextStyle title = NuvoTextStyle::make(style.cardTitle.font, 18, QFont::DemiBold, style.cardTitle.color);
    panel->addView(companionProviderText(product.title, title, QStringLiteral("catalog-title")));
    if (!product.locationName.isEmpty())
        panel->addView(companionProviderText(product.locationName, style.cardLine, QStringLiteral("catalog-location")));
    panel->addView(companionProviderText(
        companionCatalogDurationAndPrice(product), style.sectionTitle, QStringLiteral("catalog-price")));
    if (!product.description.isEmpty()) {
        auto *description = new CompanionClampedText(product.description, style.cardLine, kCatalogDescriptionLines);
        description->setObjectName(QStringLiteral("catalog-description"));
        panel->addView(description);
    }
    panel->addView(companionProviderText(
        QStringLiteral("发布后等待人员接单，确认人员后付款"), style.cardLine, QStringLiteral("catalog-flow-note")));
    auto *reserve = new QPushButton(buttonLabel);
    reserve->setObjectName(QStringLiteral("catalog-book-") + product.id);
    NuvoTheme::setButtonKind(reserve, NuvoButtonKind::Filled);
    reserve->setCursor(Qt::PointingHandCursor);
    // Without action: shown disabled, and nothing is connected.
    reserve->setEnabled(acts);
    // Needs both conditions, as calling an empty std::function throws. With the button as context,
    // the connection and the callback it holds end together with the button.
    if (acts && onReserve)
        QObject::connect(reserve, &QPushButton::clicked, reserve, [onReserve = std::move(onReserve)] { onReserve(); });
    panel->addView(reserve);
    return panel;
}
