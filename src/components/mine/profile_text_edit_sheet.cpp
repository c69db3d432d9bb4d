/*
 * Edits one text in a bottom sheet, in a single-line or a multi-line field depending on the
 * options. Each change goes through onEdited(), which keeps or rolls back the text and updates the
 * counter and the confirm button. Confirming, or Enter in the single line, ends in accept(), which
 * stores the trimmed answer before finishing. edit() copies that answer out when the sheet
 * finishes and returns it to the awaiting caller.
 */
#include "components/mine/profile_text_edit_sheet.h"

#include "components/common/nuvo_label.h"
#include "components/mine/mine_style.h"
#include "utils/text.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

ProfileTextEditSheet::ProfileTextEditSheet(QWidget *anchor, ProfileTextEditOptions options)
    : MineBottomSheet(anchor, options.title)
    , m_options(std::move(options))
{
    const MineStyle &style = MineStyle::standard();
    // A given border colour replaces both outlines, so focus then no longer changes the colour.
    const QColor outline = m_options.borderColor.value_or(style.hairline);
    const QColor focused = m_options.borderColor.value_or(style.brand);
    m_accepted = m_options.initialText;
    if (m_options.singleLine) {
        m_line = new QLineEdit(m_options.initialText);
        m_line->setObjectName(QStringLiteral("profile-text-field"));
        m_line->setPlaceholderText(m_options.hint);
        m_line->setStyleSheet(style.account.fieldStyleSheet(QStringLiteral("QLineEdit"), outline, focused));
        connect(m_line, &QLineEdit::textChanged, this, &ProfileTextEditSheet::onEdited);
        connect(m_line, &QLineEdit::returnPressed, this, [this] {
            // Enter needs non-blank text even where allowEmpty lets the button confirm a blank
            // one.
            if (!Text::trim(text()).isEmpty())
                accept();
        });
        body()->addWidget(m_line);
    } else {
        m_multi = new QPlainTextEdit(m_options.initialText);
        m_multi->setObjectName(QStringLiteral("profile-text-field"));
        m_multi->setPlaceholderText(m_options.hint);
        m_multi->setStyleSheet(style.account.fieldStyleSheet(QStringLiteral("QPlainTextEdit"), outline, focused));
        const int line = m_multi->fontMetrics().lineSpacing();
        // Between four and six text lines plus padding: with a line spacing of 20 and a padding of
        // 12, from 104 to 144 pixels.
        m_multi->setMinimumHeight(line * 4 + 2 * style.account.fieldPadding);
        m_multi->setMaximumHeight(line * 6 + 2 * style.account.fieldPadding);
        connect(m_multi, &QPlainTextEdit::textChanged, this, &ProfileTextEditSheet::onEdited);
        body()->addWidget(m_multi);
    }
    m_counter = new NuvoLabel;
    m_counter->setObjectName(QStringLiteral("profile-text-counter"));
    m_counter->setFont(style.account.counter.font);
    m_counter->setAlignment(Qt::AlignRight);
    body()->addWidget(m_counter);
    body()->addSpacing(style.account.titleGap);
    addButtons();
    connect(this, &MineBottomSheet::confirmed, this, &ProfileTextEditSheet::accept);
    // Sets the counter and the confirm button for the initial text, since the fields' own signals
    // come only with later changes.
    onEdited();
    QWidget *field = m_line ? static_cast<QWidget *>(m_line) : m_multi;
    // Focus waits for the next turn of the event loop; with the field as context, the call is
    // dropped if the field is gone by then.
    QTimer::singleShot(0, field, [field] { field->setFocus(); });
}

QString ProfileTextEditSheet::text() const
{
    return m_line ? m_line->text() : m_multi->toPlainText();
}

void ProfileTextEditSheet::onEdited()
{
    const QString current = text();
    // The whole edit is undone, not cut to fit: with a limit of 20 and 18 characters present,
    // pasting 5 brings the 18 back.
    if (Text::graphemeLength(current) > m_options.maxLength) {
        // Past the limit: the last text within it comes back.
        const QSignalBlocker lineBlock(m_line);
        // Without the blockers, restoring the text would emit textChanged and enter onEdited()
        // again. One of the two fields is null, which QSignalBlocker accepts.
        const QSignalBlocker multiBlock(m_multi);
        if (m_line)
            m_line->setText(m_accepted);
        else {
            m_multi->setPlainText(m_accepted);
            // setPlainText() puts the cursor at the start, where further typing would land in the
            // wrong place.
            m_multi->moveCursor(QTextCursor::End);
        }
    } else {
        m_accepted = current;
    }
    m_counter->setText(QStringLiteral("%1/%2").arg(Text::graphemeLength(m_accepted)).arg(m_options.maxLength));
    confirmButton()->setEnabled(m_options.allowEmpty || !Text::trim(m_accepted).isEmpty());
}

void ProfileTextEditSheet::accept()
{
    if (isFinished())
        return;
    // Must come before finish(), because edit() reads the answer when finished is emitted.
    m_answer = Text::trim(text());
    finish(1);
}

QCoro::Task<std::optional<QString>> ProfileTextEditSheet::edit(QWidget *anchor, ProfileTextEditOptions options)
{
    auto *sheet = new ProfileTextEditSheet(anchor, std::move(options));
    auto answer = std::make_shared<std::optional<QString>>();
    // The result number is ignored: only accept() sets the answer, so a dismissal yields nothing.
    connect(sheet, &NuvoOverlay::finished, sheet, [sheet, answer](std::optional<int>) { *answer = sheet->answer(); });
    (void)co_await sheet->result();
    co_return *answer;
}
