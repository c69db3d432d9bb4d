/*
 * Builds a bottom sheet of interest chips in two looks, chosen by creatorSettingsStyle, and keeps
 * the working selection. The constructor builds the header and the category list, then calls
 * render(). A chip click runs toggle(), which changes m_selection or refuses, and render() then
 * brings chips, counter, names and confirm button into line with it. m_selection is the one source
 * of truth: chips do not decide their own state. layoutContent() sizes the sheet, fits the chip
 * width and moves the header for low windows; confirm() emits the selection and finishes the
 * sheet.
 */
#include "components/common/nuvo_text_label.h"
#include "pages/auth/interest_multi_select_sheet.h"

#include "components/auth/auth_style.h"
#include "components/common/nuvo_flow_row.h"
#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_sheet_surface.h"
#include "components/common/nuvo_toast.h"
#include "constants/theme/nuvo_css.h"
#include "constants/theme/nuvo_theme.h"
#include "pages/auth/interest_sheet_style.h"
#include "pages/auth/interest_tag.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// The desktop has no text scaling of its own beyond the fonts, so the grid and the compact rule use 1.
constexpr qreal kTextScale = 1.0;

// A creator-settings chip: one common width set by the sheet, a check mark only when selected (its room kept
// when not), and the name on one line, cut with an ellipsis.
class CreatorInterestChip final : public QAbstractButton {
public:
    CreatorInterestChip(const QString &name, QWidget *parent)
        : QAbstractButton(parent)
    {
        setText(name);
        setAccessibleName(name);
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
    }

    [[nodiscard]] QSize sizeHint() const override
    {
        const InterestSheetStyle &style = InterestSheetStyle::standard();
        // Once layoutContent() has fixed the width, the hint reports that width, so chips of one
        // grid ask for the same size whatever their names.
        return QSize(std::max(width(), style.chipMinWidth), style.chipHeight);
    }

protected:
    // Left empty so that a click does not flip the check state by itself. Only render() sets it,
    // which keeps a refused chip from showing as selected.
    void nextCheckState() override {}

    void paintEvent(QPaintEvent *) override
    {
        const InterestSheetStyle &style = InterestSheetStyle::standard();
        const bool selected = isChecked();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Moved in by half a pixel so that the one-pixel outline falls wholly inside the widget.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const qreal radius = std::min<qreal>(style.chipRadius, box.height() / 2);
        painter.setPen(selected ? Qt::NoPen : QPen(style.chipOutline, 1));
        painter.setBrush(selected ? style.chipSelectedFill : style.chipFill);
        painter.drawRoundedRect(box, radius, radius);

        const NuvoTextStyle &label = selected ? style.chipSelectedLabel : style.chipLabel;
        painter.setFont(label.font);
        // The check mark's room is taken off whether or not it is drawn. With width 100, padding
        // 8, check 12 and gap 4, the name gets 100 - 16 - 12 - 4 = 68; a name 40 wide makes a
        // group of 56, which starts at 22 with its text at 38.
        const int room = std::max(0, width() - 2 * style.chipPadding - style.chipCheckSize - style.chipCheckGap);
        const QString shown = painter.fontMetrics().elidedText(text(), Qt::ElideRight, room);
        const int group = style.chipCheckSize + style.chipCheckGap + painter.fontMetrics().horizontalAdvance(shown);
        const qreal left = std::max<qreal>(style.chipPadding, (width() - group) / 2.0);
        if (selected) {
            const QRectF check(left, (height() - style.chipCheckSize) / 2.0, style.chipCheckSize, style.chipCheckSize);
            NuvoIcons::paint(painter, NuvoIconShape::Check, check, style.chipCheck);
        }
        painter.setPen(label.color);
        const qreal textLeft = left + style.chipCheckSize + style.chipCheckGap;
        painter.drawText(QRectF(textLeft, 0, width() - textLeft, height()), Qt::AlignLeft | Qt::AlignVCenter, shown);
    }
};

QFrame *divider(QWidget *parent)
{
    const InterestSheetStyle &style = InterestSheetStyle::standard();
    auto *line = new QFrame(parent);
    line->setFixedHeight(style.dividerHeight);
    line->setStyleSheet(QStringLiteral("background-color: %1;").arg(nuvoCssColor(style.divider)));
    return line;
}

} // namespace

// In the creator settings' look the base gets a transparent background, because the
// NuvoSheetSurface made below is given the colour and the rounded corners instead.
InterestMultiSelectSheet::InterestMultiSelectSheet(
    QWidget *anchor, QList<InterestCategory> categories, QStringList initialSelection, InterestSheetOptions options)
    : NuvoBottomSheet(anchor,
          options.creatorSettingsStyle ? QColor(Qt::transparent) : InterestSheetStyle::standard().background,
          InterestSheetStyle::standard().barrier, InterestSheetStyle::standard().topCornerRadius,
          InterestSheetStyle::standard().heightFraction)
    , m_categories(std::move(categories))
    , m_selection(std::move(initialSelection))
    , m_options(options)
{
    const InterestSheetStyle &style = InterestSheetStyle::standard();
    setObjectName(QStringLiteral("interest-multi-select-sheet"));
    auto *body = new QWidget;
    m_outer = new QVBoxLayout(body);
    m_outer->setContentsMargins(0, 0, 0, 0);
    m_outer->setSpacing(0);
    m_header = buildHeader();
    m_outer->addWidget(m_header);
    m_scroll = new QScrollArea(body);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Makes the scroll area, its viewport and the list see-through, so the sheet's own background
    // shows behind the chips.
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    m_scroll->setWidget(buildCategories());
    m_outer->addWidget(m_scroll, 1);

    if (m_options.creatorSettingsStyle) {
        auto *surface = new NuvoSheetSurface;
        surface->setBackground(style.background);
        surface->setTopCornerRadius(style.topCornerRadius);
        surface->setChild(body);
        setContent(surface);
    } else {
        setContent(body);
    }
    // Has to come last: it uses the confirm button, the labels and the chips that the two build
    // methods create.
    render();
}

InterestMultiSelectSheet::~InterestMultiSelectSheet() = default;

QWidget *InterestMultiSelectSheet::buildHeader()
{
    const InterestSheetStyle &style = InterestSheetStyle::standard();
    auto *header = new QWidget;
    auto *column = new QVBoxLayout(header);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *lines = new QVBoxLayout;
    lines->setContentsMargins(style.horizontalPadding, style.headerTopPadding, style.horizontalPadding,
        style.headerBottomPadding);
    lines->setSpacing(style.headerLineGap);
    auto *row = new QHBoxLayout;
    m_title = nuvoTextLabel(QStringLiteral("主营行业标签"), style.title, header);
    m_title->setObjectName(QStringLiteral("interest-sheet-title"));
    m_title->setWordWrap(false);
    row->addWidget(m_title, 1);
    m_confirm = new QPushButton(QStringLiteral("确定"), header);
    m_confirm->setObjectName(QStringLiteral("creator-settings-sheet-confirm"));
    m_confirm->setCursor(Qt::PointingHandCursor);
    NuvoTheme::setButtonKind(m_confirm, NuvoButtonKind::Text);
    connect(m_confirm, &QPushButton::clicked, this, &InterestMultiSelectSheet::confirm);
    row->addWidget(m_confirm);
    lines->addLayout(row);
    // m_count and m_names exist in this look only and stay null in the other, where render()
    // returns before it reaches them.
    if (m_options.creatorSettingsStyle) {
        lines->addWidget(nuvoTextLabel(QStringLiteral("选择 %1～%2 个主营行业标签").arg(kMinimum).arg(kMaximum), style.hint,
            header));
        m_count = nuvoTextLabel(QString(), style.hint, header);
        m_count->setObjectName(QStringLiteral("interest-sheet-count"));
        lines->addWidget(m_count);
        m_names = nuvoTextLabel(QString(), style.selectedNames, header);
        m_names->setObjectName(QStringLiteral("interest-sheet-selected-names"));
        lines->addWidget(m_names);
    }
    column->addLayout(lines);
    column->addWidget(divider(header));
    return header;
}

QWidget *InterestMultiSelectSheet::buildCategories()
{
    const InterestSheetStyle &style = InterestSheetStyle::standard();
    auto *list = new QWidget;
    m_inner = new QVBoxLayout(list);
    m_inner->setContentsMargins(style.horizontalPadding, style.categoryGap, style.horizontalPadding, style.bottomPadding);
    m_inner->setSpacing(0);
    for (const InterestCategory &category : std::as_const(m_categories)) {
        // An empty category is dropped with its heading in the creator settings' look; the other
        // look still shows the heading.
        if (m_options.creatorSettingsStyle && category.interests.isEmpty())
            continue;
        m_inner->addWidget(nuvoTextLabel(category.name, style.categoryTitle, list));
        m_inner->addSpacing(style.categoryTitleGap);
        auto *flow = new NuvoFlowRow(
            m_options.creatorSettingsStyle ? style.chipGap : AuthStyle::standard().tagGap, list);
        for (const InterestOption &option : category.interests) {
            QAbstractButton *chip = m_options.creatorSettingsStyle
                ? static_cast<QAbstractButton *>(new CreatorInterestChip(option.name, flow))
                : static_cast<QAbstractButton *>(new InterestTag(option.name, false, flow));
            chip->setObjectName(QStringLiteral("interest-option-") + option.id);
            // The lambda holds its own copy of the id, so the connection does not depend on the
            // loop's reference.
            const QString id = option.id;
            connect(chip, &QAbstractButton::clicked, this, [this, id] { toggle(id); });
            flow->addItem(chip);
            // An id that appears in two categories gets two entries here, and render() switches
            // both chips together.
            m_chips.append({ id, chip });
        }
        m_inner->addWidget(flow);
        m_inner->addSpacing(style.categoryGap);
    }
    // Takes up spare height, so a short list stays at the top of the scroll area.
    m_inner->addStretch(1);
    return list;
}

int InterestMultiSelectSheet::chipColumns(int sheetWidth, qreal textScale)
{
    const InterestSheetStyle &style = InterestSheetStyle::standard();
    const qreal available = std::max(0, sheetWidth - 2 * style.horizontalPadding);
    const qreal least = std::max<qreal>(
        style.chipMinWidth, style.chipCharacters * style.chipTextSize * textScale + style.chipExtraWidth);
    // n chips need n * least + (n - 1) * gap, so adding one gap to the available width allows a
    // plain division. With least 100 and gap 10, 320 gives 330 / 110 = 3 columns, while 319 gives
    // 2. The clamp keeps one column even when the sheet is narrower than a chip.
    const int columns = int(std::floor((available + style.chipGap) / (least + style.chipGap)));
    return std::clamp(columns, 1, style.chipMaxColumns);
}

int InterestMultiSelectSheet::chipWidth(int sheetWidth, qreal textScale)
{
    const InterestSheetStyle &style = InterestSheetStyle::standard();
    const int available = std::max(0, sheetWidth - 2 * style.horizontalPadding);
    const int columns = chipColumns(sheetWidth, textScale);
    // The integer division rounds down, so a row never outgrows the available width: 321 with 3
    // columns and gap 10 gives (321 - 20) / 3 = 100, and the odd pixel stays free.
    return std::max(0, (available - (columns - 1) * style.chipGap) / columns);
}

void InterestMultiSelectSheet::layoutContent()
{
    QWidget *surface = sheet();
    // There is nothing to place until the sheet's surface and the main column both exist.
    if (!surface || !m_outer)
        return;
    const InterestSheetStyle &style = InterestSheetStyle::standard();
    // As tall as the share of the window, whatever the content: the categories scroll inside.
    const int height = int(this->height() * style.heightFraction);
    surface->setGeometry(0, this->height() - height, width(), height);
    if (!m_options.creatorSettingsStyle)
        return;
    // Judged by the sheet's height, not the window's, and repeated on each layout pass, so the
    // header moves back once there is room again.
    setHeaderScrolls(height < style.compactHeight * kTextScale);
    const int chip = chipWidth(width(), kTextScale);
    // m_chipWidth starts at -1 and chipWidth() never returns less than 0, so the first pass always
    // sets the chips; later passes with the same width stop here.
    if (chip == m_chipWidth)
        return;
    m_chipWidth = chip;
    for (const auto &[id, button] : std::as_const(m_chips))
        button->setFixedWidth(chip);
    // The chips' new width can change how many fit in a row, so each flow row has to report its
    // size again.
    for (NuvoFlowRow *flow : findChildren<NuvoFlowRow *>())
        flow->updateGeometry();
}

void InterestMultiSelectSheet::setHeaderScrolls(bool scrolls)
{
    if (scrolls == m_headerScrolls)
        return;
    m_headerScrolls = scrolls;
    // A low window: the header scrolls away with the categories instead of taking what room there is.
    m_outer->removeWidget(m_header);
    // The header sits in one of the two layouts; removing it from the other does nothing, so both
    // calls can run in either direction.
    m_inner->removeWidget(m_header);
    if (scrolls) {
        m_header->setParent(m_scroll->widget());
        m_inner->insertWidget(0, m_header);
    } else {
        m_header->setParent(m_outer->parentWidget());
        m_outer->insertWidget(0, m_header);
    }
    // setParent() hides a widget, so without this the header would vanish after each move.
    m_header->show();
}

void InterestMultiSelectSheet::toggle(const QString &id)
{
    // The limit applies only to adding: with three chosen, a fourth id is refused, but a click on
    // a chosen one still removes it.
    if (!m_selection.contains(id) && m_selection.size() >= kMaximum) {
        NuvoToast::show(this, QStringLiteral("最多选择 %1 个标签").arg(kMaximum));
        // The selection has not changed, but this puts the clicked chip back to its unselected
        // look in case the click altered it.
        render();
        return;
    }
    QStringList next = m_selection;
    if (next.contains(id))
        next.removeAll(id);
    else
        next.append(id);
    m_selection = next;
    render();
}

void InterestMultiSelectSheet::confirm()
{
    // The isFinished() check keeps a second click from emitting the selection again once the sheet
    // has been answered.
    if (m_selection.size() < kMinimum || isFinished())
        return;
    // Emitted before finish(), so a listener has the selection by the time the sheet's result
    // arrives.
    Q_EMIT confirmed(m_selection);
    finish(kConfirmed);
}

void InterestMultiSelectSheet::render()
{
    const int count = int(m_selection.size());
    for (const auto &[id, button] : std::as_const(m_chips)) {
        const bool on = m_selection.contains(id);
        // The two kinds of chip take their state differently: InterestTag through setSelected(),
        // the creator chip through the button's checked flag, which its paintEvent() reads.
        if (auto *tag = qobject_cast<InterestTag *>(button)) {
            tag->setSelected(on);
        } else {
            button->setChecked(on);
            button->update();
        }
    }
    m_confirm->setEnabled(count >= kMinimum);
    if (!m_options.creatorSettingsStyle) {
        m_title->setText(QStringLiteral("主营行业标签（%1/%2）").arg(count).arg(kMaximum));
        return;
    }
    const QString counted = QStringLiteral("已选 %1/%2").arg(count).arg(kMaximum);
    // Only a real change is announced, so the render after a refused fourth tag stays silent. The
    // label starts out empty, so the first call always fills it.
    if (m_count->text() != counted) {
        m_count->setText(counted);
        m_count->setAccessibleName(counted);
        // Read out as a live region: the count changes without focus moving.
        QAccessibleEvent changed(m_count, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&changed);
    }
    // Names are gathered by walking the catalogue, so they appear in its order, while m_selection
    // keeps the order chosen. An id the catalogue lacks counts in the total but adds no name.
    QStringList names;
    for (const InterestCategory &category : std::as_const(m_categories)) {
        for (const InterestOption &option : category.interests) {
            if (m_selection.contains(option.id))
                names << option.name;
        }
    }
    m_names->setText(QStringLiteral("已选：") + names.join(QStringLiteral("、")));
    m_names->setVisible(!names.isEmpty());
}
