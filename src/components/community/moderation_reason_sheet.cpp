/*
 * Asks for one reason out of a fixed table plus a note, and hands the answer to an awaiting
 * caller. Every tap on a reason and every edit of the note ends in refresh, which derives the note
 * label, the counter and the confirm button from the selection and the text. confirm stores the
 * choice and closes the sheet. showCommunityModerationReason wraps this in a coroutine and copies
 * the choice out before the sheet is gone.
 */
#include "components/community/moderation_reason_sheet.h"

#include "components/common/nuvo_content_height_scroll_area.h"
#include "components/common/nuvo_label.h"
#include "components/community/moderation_view_style.h"
#include "constants/theme/nuvo_css.h"
#include "constants/theme/nuvo_theme.h"
#include "utils/text.h"

#include <QButtonGroup>
#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTextCursor>
#include <QVBoxLayout>

#include <memory>

namespace {

// Used both in the table and in refresh, so the row that makes the note mandatory and the test for
// it stay in step.
constexpr QLatin1StringView kOtherReasonCode("other");

QLabel *reasonSheetLabel(const QString &text, const NuvoTextStyle &style, QWidget *parent)
{
    auto *label = new NuvoLabel(text, parent);
    // Titles and descriptions may come from the caller; as plain text, any markup in them shows
    // literally.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(style.font);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(nuvoCssColor(style.color)));
    return label;
}

} // namespace

const QList<ModerationReasonOption> &moderationReasons()
{
    static const QList<ModerationReasonOption> reasons {
        { QStringLiteral("spam"), QStringLiteral("垃圾广告") },
        { QStringLiteral("harassment"), QStringLiteral("骚扰辱骂") },
        { QStringLiteral("pornography"), QStringLiteral("色情低俗") },
        { QStringLiteral("violence"), QStringLiteral("暴力内容") },
        { QStringLiteral("fraud"), QStringLiteral("欺诈引流") },
        { QStringLiteral("illegal_content"), QStringLiteral("涉嫌违法") },
        { QStringLiteral("privacy_violation"), QStringLiteral("侵犯隐私") },
        { QStringLiteral("copyright"), QStringLiteral("侵犯版权") },
        { QStringLiteral("platform_policy"), QStringLiteral("违反平台规则") },
        { kOtherReasonCode, QStringLiteral("其他原因") },
    };
    return reasons;
}

std::optional<QString> moderationReasonLabel(const QString &code)
{
    // Codes must match exactly, case included: "spam" gives "垃圾广告", "Spam" gives none.
    for (const ModerationReasonOption &reason : moderationReasons()) {
        if (reason.code == code)
            return reason.label;
    }
    return std::nullopt;
}

CommunityModerationReasonSheet::CommunityModerationReasonSheet(
    QWidget *anchor, const ModerationReasonSheetOptions &options)
    : NuvoBottomSheet(anchor, ModerationViewStyle::standard().sheetSurface, ModerationViewStyle::standard().sheetBarrier,
          ModerationViewStyle::standard().sheetTopRadius, 0.9)
{
    const ModerationViewStyle &style = ModerationViewStyle::standard();
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("moderation-reason-sheet"));
    auto *outer = new QVBoxLayout(content);
    outer->setContentsMargins(0, 0, 0, 0);

    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(style.sheetInset);
    layout->setSpacing(style.sheetGap);

    // value_or replaces only an absent title, so one that is set but empty stays empty. With no
    // title and hide false, the sheet is headed "交由平台判断".
    m_title = reasonSheetLabel(options.title.value_or(
                                   options.hide ? QStringLiteral("临时隐藏并提交平台") : QStringLiteral("交由平台判断")),
        style.sheetTitle, column);
    m_title->setObjectName(QStringLiteral("moderation-reason-title"));
    layout->addWidget(m_title);
    m_description = reasonSheetLabel(options.description.value_or(options.hide
                                             ? QStringLiteral("内容将暂时停止公开展示，由平台审核后决定是否恢复。")
                                             : QStringLiteral("内容保持当前状态，由平台作出最终处理。")),
        style.sheetDescription, column);
    m_description->setObjectName(QStringLiteral("moderation-reason-description"));
    layout->addWidget(m_description);

    auto *group = new QButtonGroup(column);
    group->setExclusive(true);
    for (const ModerationReasonOption &reason : moderationReasons()) {
        auto *row = new QRadioButton(reason.label, column);
        row->setObjectName(QStringLiteral("moderation-reason-") + reason.code);
        row->setFont(style.reason.font);
        row->setMinimumHeight(style.reasonRowHeight);
        group->addButton(row);
        m_reasonButtons.append(row);
        const QString code = reason.code;
        // Moving the check from one row to another toggles both. Only the newly checked row may
        // select, otherwise the row losing its check could overwrite the new code with its own.
        connect(row, &QRadioButton::toggled, this, [this, code](bool checked) {
            if (checked)
                select(code);
        });
        layout->addWidget(row);
    }

    m_noteLabel = reasonSheetLabel(QString(), style.noteLabel, column);
    m_noteLabel->setObjectName(QStringLiteral("moderation-reason-note-label"));
    layout->addWidget(m_noteLabel);
    m_note = new QPlainTextEdit(column);
    m_note->setObjectName(QStringLiteral("moderation-reason-note"));
    m_note->setPlaceholderText(QStringLiteral("请说明具体问题，便于平台审核"));
    m_note->setFont(style.reason.font);
    m_note->setTabChangesFocus(true);
    m_note->setStyleSheet(QStringLiteral("QPlainTextEdit { border: 1px solid %1; border-radius: %2px; padding: %3px; }")
                              .arg(nuvoCssColor(style.fieldBorder))
                              .arg(style.noteRadius)
                              .arg(style.notePadding));
    // The field grows between two heights measured in text lines, with the padding counted at top
    // and bottom. For example, a line spacing of 20, 3 lines and a padding of 10 would give 60 +
    // 20 + 4 = 84 pixels.
    const int line = QFontMetrics(style.reason.font).lineSpacing();
    m_note->setMinimumHeight(line * style.noteMinLines + 2 * style.notePadding + 4);
    m_note->setMaximumHeight(line * style.noteMaxLines + 2 * style.notePadding + 4);
    connect(m_note, &QPlainTextEdit::textChanged, this, &CommunityModerationReasonSheet::onNoteEdited);
    layout->addWidget(m_note);
    m_counter = reasonSheetLabel(QString(), style.counter, column);
    m_counter->setObjectName(QStringLiteral("moderation-reason-counter"));
    m_counter->setAlignment(Qt::AlignRight);
    layout->addWidget(m_counter);

    m_confirm = new QPushButton(options.confirmLabel, column);
    m_confirm->setObjectName(QStringLiteral("moderation-reason-confirm"));
    NuvoTheme::setButtonKind(m_confirm, NuvoButtonKind::Filled);
    connect(m_confirm, &QPushButton::clicked, this, &CommunityModerationReasonSheet::confirm);
    layout->addWidget(m_confirm);

    auto *scroll = new NuvoContentHeightScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The viewport and the column are made transparent so that the sheet's own surface colour
    // shows behind the rows.
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    scroll->setWidget(column);
    outer->addWidget(scroll);
    setContent(content);
    // Must follow the creation of the note label, the note, the counter and the confirm button, as
    // it reads or writes all four. It fills the two labels created empty and leaves confirm
    // disabled, since nothing is selected yet.
    refresh();
}

void CommunityModerationReasonSheet::select(const QString &code)
{
    m_selected = code;
    refresh();
}

void CommunityModerationReasonSheet::onNoteEdited()
{
    const QString text = m_note->toPlainText();
    // The limit counts graphemes, not UTF-16 units, so an emoji made of several code points uses
    // up one of the 500.
    if (Text::graphemeLength(text) > kNoteLimit) {
        // The field never holds more than the limit.
        const QSignalBlocker blocker(m_note);
        // setPlainText emits textChanged, which would enter this slot again without the blocker.
        // The refresh after this block still updates the counter: pasting 510 characters into an
        // empty field ends at "500/500".
        m_note->setPlainText(Text::truncateGraphemes(text, kNoteLimit));
        // Replacing the text puts the cursor back at the start; without this, further typing would
        // land before the existing note.
        m_note->moveCursor(QTextCursor::End);
    }
    refresh();
}

void CommunityModerationReasonSheet::refresh()
{
    // With nothing selected the comparison is false, so the note starts out labelled as optional.
    const bool other = m_selected == kOtherReasonCode;
    m_noteLabel->setText(other ? QStringLiteral("处理说明（必填）") : QStringLiteral("处理说明（选填）"));
    const QString note = m_note->toPlainText();
    m_counter->setText(QStringLiteral("%1/%2").arg(Text::graphemeLength(note)).arg(kNoteLimit));
    // "spam" with a blank note can be confirmed; "other" with only spaces cannot, because the note
    // is trimmed before the test. Without a selection the button stays disabled whatever the note
    // holds.
    m_confirm->setEnabled(m_selected.has_value() && (!other || !Text::trim(note).isEmpty()));
}

void CommunityModerationReasonSheet::confirm()
{
    // Keeps a second tap from changing the choice of a sheet that has already finished, and makes
    // sure m_selected holds a value before it is dereferenced below.
    if (isFinished() || !m_confirm->isEnabled() || !m_selected)
        return;
    const QString note = Text::trim(m_note->toPlainText());
    m_choice = ModerationReasonChoice { *m_selected, note.isEmpty() ? std::nullopt : std::optional<QString>(note) };
    // Comes after m_choice is set, because handlers of the finished signal read choice().
    finish(1);
}

QCoro::Task<std::optional<ModerationReasonChoice>> showCommunityModerationReason(
    QWidget *context, ModerationReasonSheetOptions options)
{
    auto *sheet = new CommunityModerationReasonSheet(context, options);
    // Shared by this coroutine and the handler below, so the answer outlives the sheet. When the
    // sheet is dismissed, choice() was never set and the copy stays empty.
    auto choice = std::make_shared<std::optional<ModerationReasonChoice>>();
    // The sheet deletes itself once closed: its answer is copied in the same turn as the closing tap.
    QObject::connect(sheet, &NuvoOverlay::finished, sheet, [sheet, choice](std::optional<int>) { *choice = sheet->choice(); });
    (void)co_await sheet->result();
    // Reads the copy and not the sheet, which may already be deleted when the coroutine resumes.
    co_return *choice;
}
