/*
 * Builds the report page and keeps it in step with the content its caller sets. The constructor
 * lays out the widgets once; after that setContent() is the path by which the chosen reason, the
 * evidence and the submitting and picking states reach them. User actions leave as signals and are
 * not written to m_content, and the caller answers them with new content. The note is the
 * exception: it lives in the text field and is read from there. While submitting is set, the
 * inputs are disabled.
 */
#include "components/report/report_form.h"

#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_label.h"
#include "components/common/nuvo_screen_frame.h"
#include "components/common/nuvo_secondary_app_bar.h"
#include "components/report/report_evidence_thumbnail.h"
#include "components/report/report_form_style.h"
#include "constants/theme/nuvo_css.h"
#include "constants/theme/nuvo_theme.h"
#include "utils/text.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QLabel *reportFormLabel(const QString &text, const NuvoTextStyle &style, QWidget *parent = nullptr)
{
    auto *label = new NuvoLabel(text, parent);
    label->setFont(style.font);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(nuvoCssColor(style.color)));
    label->setWordWrap(true);
    // Keeps a label that contains angle brackets from being read as markup.
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

ReportForm::ReportForm(ReportFormOptions options, QWidget *parent)
    : QWidget(parent)
    , m_options(std::move(options))
{
    const ReportFormStyle &style = ReportFormStyle::standard();
    setObjectName(QStringLiteral("report-form"));
    NuvoScreenFrameOptions frameOptions;
    frameOptions.title = m_options.title;
    frameOptions.background = style.pageBackground;
    NuvoScreenFrame *frame = NuvoScreenFrame::on(this, frameOptions);
    m_appBar = frame->appBar();
    m_appBar->leadingButton()->setVisible(m_options.hasBack);
    for (QWidget *action : m_options.trailingActions)
        m_appBar->addAction(action);
    frame->setBackAction([this] { Q_EMIT backRequested(); });
    // buildBody() reads m_options and creates widgets that setContent() writes to, so it has to
    // run before the setContent() call at the end.
    frame->setBody(buildBody());

    auto *bottom = new QWidget;
    bottom->setObjectName(QStringLiteral("report-form-bottom-bar"));
    bottom->setAttribute(Qt::WA_StyledBackground, true);
    bottom->setStyleSheet(QStringLiteral("#report-form-bottom-bar { background: %1; border-top: 1px solid %2; }")
                              .arg(nuvoCssColor(style.surface), nuvoCssColor(style.hairline)));
    auto *bottomRow = new QHBoxLayout(bottom);
    bottomRow->setContentsMargins(style.pageInset, style.bottomBarPadding, style.pageInset, style.bottomBarPadding);
    m_submit = new QPushButton(QStringLiteral("提交举报"), bottom);
    m_submit->setObjectName(QStringLiteral("report-form-submit"));
    NuvoTheme::setButtonKind(m_submit, NuvoButtonKind::Filled);
    m_submit->setMinimumHeight(style.submitMinHeight);
    bottomRow->addWidget(m_submit);
    connect(m_submit, &QPushButton::clicked, this, &ReportForm::submitRequested);
    frame->setBottomBar(bottom);

    // Empty content gives the first consistent state: no reason checked, submit disabled and the
    // evidence row hidden.
    setContent(ReportFormContent {});
}

QWidget *ReportForm::buildBody()
{
    const ReportFormStyle &style = ReportFormStyle::standard();
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("report-form-body"));
    scroll->setWidget(content);
    auto *body = new QVBoxLayout(content);
    body->setContentsMargins(style.pageInset, style.pageInset, style.pageInset, style.pageInset);
    body->setSpacing(style.rowGap);

    body->addWidget(reportFormLabel(QStringLiteral("选择举报原因"), style.heading));
    m_reasonGroup = new QButtonGroup(this);
    m_reasonGroup->setExclusive(true);
    for (const auto &[code, label] : m_options.reasons) {
        auto *row = new QRadioButton(label, content);
        // setContent() reads the reason code back out of this name, so the prefix must be the same
        // in both places.
        row->setObjectName(QStringLiteral("report-reason-") + code);
        row->setFont(style.reason.font);
        row->setMinimumHeight(style.reasonRowHeight);
        m_reasonGroup->addButton(row);
        m_reasonButtons.append(row);
        const QString chosen = code;
        // setChecked() does not emit clicked(), so a reason set by the caller raises no
        // reasonChanged().
        connect(row, &QRadioButton::clicked, this, [this, chosen] {
            if (m_content.submitting)
                return;
            Q_EMIT reasonChanged(chosen);
        });
        body->addWidget(row);
    }

    // The layout already puts one row gap between widgets, so 20 - 8 = 12 extra pixels make up the
    // section gap.
    body->addSpacing(style.sectionGap - style.rowGap);
    m_noteLabel = reportFormLabel(m_options.noteLabel, style.heading);
    body->addWidget(m_noteLabel);
    m_note = new QPlainTextEdit(content);
    m_note->setObjectName(QStringLiteral("report-form-note"));
    m_note->setPlaceholderText(QStringLiteral("请描述具体问题，便于平台核查"));
    m_note->setFont(style.fieldText.font);
    m_note->setStyleSheet(QStringLiteral("QPlainTextEdit { background: %1; border: 1px solid %2; border-radius: %3px; "
                                         "padding: %4px; }")
                              .arg(nuvoCssColor(style.surface), nuvoCssColor(style.hairline))
                              .arg(style.fieldRadius)
                              .arg(style.fieldPadding));
    const int line = QFontMetrics(style.fieldText.font).lineSpacing();
    // With a line spacing of 20 the field is at least 3 * 20 + 2 * 10 + 4 = 84 pixels high and at
    // most 5 * 20 + 24 = 124; a longer note scrolls.
    m_note->setMinimumHeight(line * style.noteMinLines + 2 * style.fieldPadding + 4);
    m_note->setMaximumHeight(line * style.noteMaxLines + 2 * style.fieldPadding + 4);
    body->addWidget(m_note);
    m_counter = reportFormLabel(QString(), style.hint);
    m_counter->setObjectName(QStringLiteral("report-form-note-counter"));
    m_counter->setAlignment(Qt::AlignRight);
    body->addWidget(m_counter);
    // A paste that brings the note to 503 graphemes leaves the first 500, with the cursor moved to
    // the end because setPlainText() puts it at the start. The blocker keeps the replacement from
    // entering this handler again, so noteChanged() goes out once, after the cut.
    connect(m_note, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = m_note->toPlainText();
        if (Text::graphemeLength(text) > kNoteLimit) {
            // The field never holds more than the limit.
            const QSignalBlocker blocker(m_note);
            m_note->setPlainText(Text::truncateGraphemes(text, kNoteLimit));
            m_note->moveCursor(QTextCursor::End);
        }
        // Reads the field again, since the text taken above may have been cut.
        m_counter->setText(QStringLiteral("%1/%2").arg(Text::graphemeLength(m_note->toPlainText())).arg(kNoteLimit));
        Q_EMIT noteChanged();
    });
    m_counter->setText(QStringLiteral("0/%1").arg(kNoteLimit));

    body->addSpacing(style.sectionGap - style.rowGap);
    auto *evidenceHeader = new QHBoxLayout;
    evidenceHeader->setContentsMargins(0, 0, 0, 0);
    evidenceHeader->addWidget(reportFormLabel(QStringLiteral("证据截图"), style.heading), 1);
    m_add = new QPushButton(QStringLiteral("添加"), content);
    m_add->setObjectName(QStringLiteral("report-form-add-evidence"));
    NuvoTheme::setButtonKind(m_add, NuvoButtonKind::Text);
    m_add->setIcon(NuvoIcons::icon(NuvoIconShape::Landscape, style.accent, style.addIconSize));
    connect(m_add, &QPushButton::clicked, this, &ReportForm::addEvidenceRequested);
    evidenceHeader->addWidget(m_add);
    body->addLayout(evidenceHeader);
    auto *hint = reportFormLabel(m_options.evidenceHint, style.hint);
    hint->setObjectName(QStringLiteral("report-form-evidence-hint"));
    body->addWidget(hint);

    m_evidenceRow = new QWidget(content);
    m_evidenceRow->setObjectName(QStringLiteral("report-form-evidence"));
    m_evidenceLayout = new QHBoxLayout(m_evidenceRow);
    m_evidenceLayout->setContentsMargins(0, 0, 0, 0);
    m_evidenceLayout->setSpacing(style.thumbnailGap);
    body->addWidget(m_evidenceRow);
    body->addStretch(1);
    return scroll;
}

void ReportForm::setContent(const ReportFormContent &content)
{
    // Compared before m_content is overwritten. A change of submitting counts too, because a
    // thumbnail is told only at construction whether it can be removed. m_evidenceDrawn forces the
    // first drawing, when empty content equals the initial m_content.
    const bool evidenceChanged = !m_evidenceDrawn || content.evidence != m_content.evidence
        || content.submitting != m_content.submitting;
    m_content = content;
    for (QRadioButton *row : m_reasonButtons) {
        const QString code = row->objectName().mid(QStringLiteral("report-reason-").size());
        // A check set from content must not look like a user's choice to a listener of toggled().
        const QSignalBlocker blocker(row);
        // An unset selectedReason equals no code, so no row is asked to be checked.
        row->setChecked(m_content.selectedReason == code);
        row->setEnabled(!m_content.submitting);
    }
    if (!m_content.selectedReason) {
        // An exclusive group cannot uncheck its last button by itself.
        m_reasonGroup->setExclusive(false);
        for (QRadioButton *row : m_reasonButtons)
            row->setChecked(false);
        m_reasonGroup->setExclusive(true);
    }
    m_note->setReadOnly(m_content.submitting);
    m_note->setEnabled(!m_content.submitting);
    m_add->setText(m_content.picking ? QStringLiteral("选择中…") : QStringLiteral("添加"));
    // With maxEvidence at 3 the button works for 0 to 2 pictures and is off from the third.
    m_add->setEnabled(!m_content.submitting && !m_content.picking && m_content.evidence.size() < m_options.maxEvidence);
    m_submit->setText(m_content.submitting ? QStringLiteral("提交中…") : QStringLiteral("提交举报"));
    // A chosen reason is the only input required here; a rule about the note is left to the
    // receiver of submitRequested().
    m_submit->setEnabled(m_content.selectedReason.has_value() && !m_content.submitting && !m_content.picking);
    if (evidenceChanged)
        renderEvidence();
}

// Replaces the whole row instead of patching it, so the indexes captured by the remove handlers
// match m_content.evidence until the next rebuild.
void ReportForm::renderEvidence()
{
    m_evidenceDrawn = true;
    while (QLayoutItem *item = m_evidenceLayout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            // The remove button whose click runs this may be among them: gone once the click is done.
            widget->hide();
            widget->deleteLater();
        }
        // takeAt() passes the item to the caller, and deleting an item does not delete its widget.
        // The trailing stretch is taken out here too, so stretches do not pile up.
        delete item;
    }
    for (qsizetype i = 0; i < m_content.evidence.size(); ++i) {
        auto *thumbnail = new ReportEvidenceThumbnail(m_content.evidence.at(i), !m_content.submitting, m_evidenceRow);
        const int index = int(i);
        // The click only asks: the picture goes away when the caller sets content without it.
        connect(thumbnail, &ReportEvidenceThumbnail::removeRequested, this, [this, index] {
            if (!m_content.submitting)
                Q_EMIT removeEvidenceRequested(index);
        });
        m_evidenceLayout->addWidget(thumbnail);
    }
    m_evidenceLayout->addStretch(1);
    // An empty but visible row would still add a gap to the body.
    m_evidenceRow->setVisible(!m_content.evidence.isEmpty());
}

QString ReportForm::noteText() const
{
    return m_note->toPlainText();
}

void ReportForm::setNoteText(const QString &text)
{
    // Setting the same text again would reset the cursor and the undo history, which matters when
    // a screen echoes each typed note back.
    if (m_note->toPlainText() == text)
        return;
    // The blocked textChanged() would have updated the counter, so it is written by hand below.
    const QSignalBlocker blocker(m_note);
    m_note->setPlainText(text);
    m_counter->setText(QStringLiteral("%1/%2").arg(Text::graphemeLength(text)).arg(kNoteLimit));
}

void ReportForm::setNoteLabel(const QString &label)
{
    m_options.noteLabel = label;
    if (m_noteLabel)
        m_noteLabel->setText(label);
}
