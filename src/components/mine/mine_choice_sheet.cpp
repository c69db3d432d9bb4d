/*
 * Builds a bottom sheet of choice rows and turns the user's pick into an awaitable answer.
 * m_selected is the single source of the selection: a click on a row goes to select(), which
 * stores the code, and render() then sets each row's checked state from it. choose() creates the
 * sheet, waits for its result and hands back the code held when it finished, or nothing when it
 * finished without a result.
 */
#include "components/mine/mine_choice_sheet.h"

#include "components/mine/mine_style.h"

#include <QAbstractButton>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// One choice: its label and a mark at the end. A checkable button, so assistive technology reads it as one
// control with a checked state; the sheet keeps exactly one checked.
class MineChoiceRow final : public QAbstractButton {
public:
    // The height serves twice, as the minimum and as the size hint, so a layout may stretch a row
    // but not press it lower.
    MineChoiceRow(const QString &label, int height, bool rule, bool ring)
        : m_height(height)
        , m_rule(rule)
        , m_ring(ring)
    {
        setText(label);
        setAccessibleName(label);
        setCheckable(true);
        setMinimumHeight(height);
        setCursor(Qt::PointingHandCursor);
    }
    [[nodiscard]] QSize sizeHint() const override { return { 200, m_height }; }

protected:
    // Only the sheet moves the check, so a tap on the checked row keeps it checked.
    void nextCheckState() override { }

    void paintEvent(QPaintEvent *) override
    {
        const MineStyle &style = MineStyle::standard();
        const MineStyle::Account &sheet = style.account;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The weight follows the checked state, so the selected label stands out by more than its
        // mark.
        QFont font = sheet.body.font;
        font.setWeight(isChecked() ? QFont::DemiBold : QFont::Normal);
        painter.setFont(font);
        painter.setPen(style.ink);
        const int radio = sheet.radioSize;
        // Text starts 4 px in and stops radio + 8 before the right edge. The mark begins at radio
        // + 4, which leaves 4 px between them: with a radio of 20 in a 200 px row, text ends at
        // 172 and the mark starts at 176.
        painter.drawText(rect().adjusted(4, 0, -(radio + 8), 0), Qt::AlignVCenter | Qt::AlignLeft, text());
        const QRectF mark(width() - radio - 4, (height() - radio) / 2.0, radio, radio);
        if (isChecked() && m_ring) {
            painter.setPen(QPen(style.brand, 2));
            painter.setBrush(Qt::NoBrush);
            // A 2 px pen is centred on its path, so the 1 px inset keeps the whole stroke inside
            // the mark's square.
            painter.drawEllipse(mark.adjusted(1, 1, -1, -1));
            painter.setPen(Qt::NoPen);
            painter.setBrush(style.brand);
            // Taking 28 % off each side leaves a dot 44 % as wide as the mark.
            painter.drawEllipse(mark.adjusted(radio * 0.28, radio * 0.28, -radio * 0.28, -radio * 0.28));
        } else if (isChecked()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(style.brand);
            painter.drawEllipse(mark);
            // The disc is filled first and its middle, 40 % of the width, is painted over in the
            // surface colour, so the order of the two ellipses matters.
            painter.setBrush(style.surface);
            painter.drawEllipse(mark.adjusted(radio * 0.3, radio * 0.3, -radio * 0.3, -radio * 0.3));
        } else {
            painter.setPen(QPen(style.hairline, 2));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(mark.adjusted(1, 1, -1, -1));
        }
        if (m_rule) {
            painter.setPen(QPen(style.hairline, 1));
            painter.drawLine(0, height() - 1, width(), height() - 1);
        }
    }

private:
    int m_height;
    bool m_rule;
    bool m_ring;
};

} // namespace

// The base class is built first and reads options.title before the options are moved away.
// m_selected must come after m_options, because it takes its start value from the moved-to member.
MineChoiceSheet::MineChoiceSheet(QWidget *anchor, MineChoiceSheetOptions options)
    : MineBottomSheet(anchor, options.title)
    , m_options(std::move(options))
    , m_selected(m_options.initial)
{
    const MineStyle::Account &style = MineStyle::standard().account;
    const int rowHeight = m_options.rowHeight > 0 ? m_options.rowHeight : style.choiceMinHeight;
    auto *list = new QWidget;
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const auto &choices = m_options.choices;
    for (qsizetype i = 0; i < choices.size(); ++i) {
        const QString code = choices.at(i).first;
        // With three choices, rows 0 and 1 get a rule, and row 2 only when ruleUnderLast is set.
        const bool rule = i + 1 < choices.size() || m_options.ruleUnderLast;
        auto *row = new MineChoiceRow(choices.at(i).second, rowHeight, rule, m_options.ringMark);
        row->setObjectName(m_options.rowKeyPrefix + code);
        connect(row, &QAbstractButton::clicked, this, [this, code] { select(code); });
        // Rows are appended in the order of the choices; render() pairs the two lists by index.
        m_rows.append(row);
        column->addWidget(row);
    }
    if (m_options.scrolling) {
        auto *area = new QScrollArea;
        area->setObjectName(m_options.listKey);
        area->setWidget(list);
        area->setWidgetResizable(true);
        area->setFrameShape(QFrame::NoFrame);
        area->setFixedHeight(style.choiceScrollHeight);
        body()->addWidget(area);
    } else {
        body()->addWidget(list);
    }
    body()->addSpacing(style.buttonGap);
    addButtons();
    if (!m_options.sheetKey.isEmpty())
        setKeys(m_options.sheetKey);
    // The number passed is no row index. choose() only checks that a result is present, so even a
    // sheet without choices, which finishes with 0, counts as confirmed.
    connect(this, &MineBottomSheet::confirmed, this, [this] { finish(int(m_options.choices.size())); });
    render();
}

void MineChoiceSheet::select(const QString &code)
{
    m_selected = code;
    render();
}

void MineChoiceSheet::render()
{
    // A selection that matches no code leaves every row unchecked, yet selected() still returns
    // it.
    for (qsizetype i = 0; i < m_rows.size(); ++i)
        m_rows.at(i)->setChecked(m_options.choices.at(i).first == m_selected);
}

QCoro::Task<std::optional<QString>> MineChoiceSheet::choose(QWidget *anchor, MineChoiceSheetOptions options)
{
    auto *sheet = new MineChoiceSheet(anchor, std::move(options));
    // The answer lives outside the sheet and is shared with the handler, so it can be read after
    // the await without touching the sheet again.
    auto answer = std::make_shared<std::optional<QString>>();
    connect(sheet, &NuvoOverlay::finished, sheet, [sheet, answer](std::optional<int> result) {
        if (result)
            *answer = sheet->selected();
    });
    (void)co_await sheet->result();
    co_return *answer;
}
