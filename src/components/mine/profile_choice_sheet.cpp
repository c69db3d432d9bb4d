/*
 * Paints a list of options as radio rows in a bottom sheet and hands the chosen code to an
 * awaiting caller. A tap runs the row's callback into select(), which stores the code, and
 * render() then tells every row whether it is the selected one. The sheet's m_selected is
 * therefore the truth, and a row's own flag only drives its painting. choose() opens the sheet,
 * listens for its end and returns the code or nothing.
 */
#include "components/mine/profile_choice_sheet.h"

#include "components/mine/mine_style.h"
#include "constants/theme/nuvo_css.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// One option: its label and a radio mark at the end; a click selects it.
class ProfileChoiceRow final : public QWidget {
public:
    ProfileChoiceRow(const QString &label, bool last, std::function<void()> onTap)
        : m_label(label)
        , m_last(last)
        , m_onTap(std::move(onTap))
    {
        setMinimumHeight(MineStyle::standard().account.choiceMinHeight);
        setCursor(Qt::PointingHandCursor);
    }
    void setSelected(bool selected)
    {
        // Set from render() only; a tap does not change the row directly, so two rows cannot
        // disagree with the sheet about the choice.
        m_selected = selected;
        update();
    }
    [[nodiscard]] bool selected() const { return m_selected; }
    [[nodiscard]] QSize sizeHint() const override { return { 200, MineStyle::standard().account.choiceMinHeight }; }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // A release outside the row does nothing, so a press can be taken back by dragging away.
        if (rect().contains(event->position().toPoint()))
            m_onTap();
    }
    void paintEvent(QPaintEvent *) override
    {
        const MineStyle &style = MineStyle::standard();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QFont font = style.account.body.font;
        font.setWeight(m_selected ? QFont::DemiBold : QFont::Normal);
        painter.setFont(font);
        painter.setPen(style.ink);
        const int radio = style.account.radioSize;
        // The label stops 4 pixels short of the mark. With a width of 200 and a radio size of 20,
        // the text spans 4 to 172 and the mark starts at 176.
        painter.drawText(rect().adjusted(4, 0, -(radio + 8), 0), Qt::AlignVCenter | Qt::AlignLeft, m_label);
        const QRectF mark(width() - radio - 4, (height() - radio) / 2.0, radio, radio);
        if (m_selected) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(style.brand);
            painter.drawEllipse(mark);
            painter.setBrush(style.surface);
            // Insetting by 0.3 on each side leaves a centre of 0.4 of the diameter, so a mark of
            // 20 gets a dot of 8.
            painter.drawEllipse(mark.adjusted(radio * 0.3, radio * 0.3, -radio * 0.3, -radio * 0.3));
        } else {
            painter.setPen(QPen(style.hairline, 2));
            painter.setBrush(Qt::NoBrush);
            // The pen is 2 wide and straddles its path; the inset of 1 keeps the ring's outer edge
            // on the mark's bounds, the same size as the filled one.
            painter.drawEllipse(mark.adjusted(1, 1, -1, -1));
        }
        if (!m_last) {
            painter.setPen(QPen(style.hairline, 1));
            painter.drawLine(0, height() - 1, width(), height() - 1);
        }
    }

private:
    QString m_label;
    bool m_last;
    std::function<void()> m_onTap;
    bool m_selected = false;
};

} // namespace

ProfileChoiceSheet::ProfileChoiceSheet(
    QWidget *anchor, const QString &title, const QString &initial, Options options, bool scrolling)
    : MineBottomSheet(anchor, title)
    , m_options(std::move(options))
    , m_selected(initial)
{
    const MineStyle &style = MineStyle::standard();
    auto *list = new QWidget;
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (qsizetype i = 0; i < m_options.size(); ++i) {
        // Copied so that the callback owns its code and does not refer into the options list.
        const QString code = m_options.at(i).first;
        auto *row = new ProfileChoiceRow(m_options.at(i).second, i + 1 == m_options.size(), [this, code] { select(code); });
        row->setObjectName(QStringLiteral("profile-choice-") + code);
        // Rows are appended in option order; render() pairs the two lists by index and relies on
        // this.
        m_rows.append(row);
        column->addWidget(row);
    }
    if (scrolling) {
        auto *area = new QScrollArea;
        area->setObjectName(QStringLiteral("occupation-options-list"));
        area->setWidget(list);
        // Makes the rows follow the viewport's width; the height is fixed below, so a long list
        // scrolls inside the sheet.
        area->setWidgetResizable(true);
        area->setFrameShape(QFrame::NoFrame);
        area->setFixedHeight(style.account.choiceScrollHeight);
        body()->addWidget(area);
    } else {
        body()->addWidget(list);
    }
    body()->addSpacing(12);
    addButtons();
    // The number only says that the sheet was confirmed and is no index of the choice; choose()
    // checks that there is a result and then reads selected().
    connect(this, &MineBottomSheet::confirmed, this, [this] { finish(int(m_options.size())); });
    render();
}

void ProfileChoiceSheet::select(const QString &code)
{
    m_selected = code;
    render();
}

void ProfileChoiceSheet::render()
{
    // The cast holds because the constructor puts nothing but ProfileChoiceRow into m_rows. A code
    // matching no option leaves all rows unmarked.
    for (qsizetype i = 0; i < m_rows.size(); ++i)
        static_cast<ProfileChoiceRow *>(m_rows.at(i))->setSelected(m_options.at(i).first == m_selected);
}

QCoro::Task<std::optional<QString>> ProfileChoiceSheet::choose(
    QWidget *anchor, QString title, QString initial, Options options, bool scrolling)
{
    auto *sheet = new ProfileChoiceSheet(anchor, title, initial, std::move(options), scrolling);
    // Shared between the callback and this coroutine, so the answer can be read after the await
    // without touching the sheet. A dismissal carries no result and leaves it empty.
    auto answer = std::make_shared<std::optional<QString>>();
    connect(sheet, &NuvoOverlay::finished, sheet, [sheet, answer](std::optional<int> result) {
        if (result)
            *answer = sheet->selected();
    });
    (void)co_await sheet->result();
    co_return *answer;
}
