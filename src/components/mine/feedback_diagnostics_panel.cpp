/*
 * Builds a card holding the diagnostics text with its opt-in box, the draft and copy buttons, and
 * a note for signed-out users. State enters through setState() and render() copies it to the
 * widgets; user actions leave as signals without changing the state here. The owner therefore has
 * to answer a request with a new state before the box shows it. The constructor calls render()
 * last, when the widgets it touches exist.
 */
#include "components/mine/feedback_diagnostics_panel.h"

#include "components/common/nuvo_label.h"
#include "components/mine/mine_card_divider.h"
#include "components/mine/mine_section_card.h"
#include "components/mine/support_page_style.h"
#include "constants/theme/nuvo_css.h"
#include "constants/theme/nuvo_theme.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

// The parent may be null, as for the signed-out note, which is handed to the card afterwards.
QLabel *panelTextLabel(const QString &text, const NuvoTextStyle &style, QWidget *parent)
{
    auto *label = new NuvoLabel(text, parent);
    label->setFont(style.font);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(nuvoCssColor(style.color)));
    label->setWordWrap(true);
    return label;
}

QPushButton *textButton(const QString &text, const QString &key, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(key);
    NuvoTheme::setButtonKind(button, NuvoButtonKind::Text);
    return button;
}

} // namespace

FeedbackDiagnosticsPanel::FeedbackDiagnosticsPanel(const QString &supportEmail, QWidget *parent)
    : QWidget(parent)
{
    const SupportPageStyle &style = SupportPageStyle::standard();
    setObjectName(QStringLiteral("help-feedback-diagnostics-panel"));

    // One container for title, hint, text, box and divider lets render() hide them together, along
    // with the bottom margin that separates them from the buttons.
    m_section = new QWidget;
    auto *section = new QVBoxLayout(m_section);
    section->setContentsMargins(0, 0, 0, style.blockGap);
    section->setSpacing(style.smallGap);
    section->addWidget(panelTextLabel(QStringLiteral("诊断信息"), style.panelTitle, m_section));
    section->addWidget(panelTextLabel(QStringLiteral("仅勾选后附带提交或复制"), style.note, m_section));
    m_text = panelTextLabel(QString(), style.diagnosticsText, m_section);
    m_text->setObjectName(QStringLiteral("help-feedback-diagnostics-text"));
    // The default format detection would render diagnostics that look like HTML as markup.
    m_text->setTextFormat(Qt::PlainText);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_text->setMargin(style.diagnosticsBoxPadding);
    // This replaces the style sheet set by panelTextLabel(), so the text colour has to be given
    // again.
    m_text->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: %3px;")
                              .arg(nuvoCssColor(style.diagnosticsText.color),
                                  nuvoCssColor(style.tintedBox))
                              .arg(style.diagnosticsBoxRadius));
    section->addWidget(m_text);
    m_include = new QCheckBox(QStringLiteral("附带上述诊断信息"), m_section);
    m_include->setObjectName(QStringLiteral("help-feedback-include-diagnostics"));
    m_include->setFont(style.fieldText.font);
    section->addWidget(m_include);
    section->addWidget(new MineCardDivider(m_section));

    auto *buttons = new QWidget;
    auto *row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 0, 0, 0);
    m_save = textButton(QStringLiteral("保存文字草稿"), QStringLiteral("help-feedback-save-draft"), buttons);
    m_restore = textButton(QStringLiteral("恢复草稿"), QStringLiteral("help-feedback-restore-draft"), buttons);
    m_copy = textButton(QStringLiteral("复制反馈内容"), QStringLiteral("help-feedback-copy"), buttons);
    row->addWidget(m_save);
    row->addWidget(m_restore);
    row->addWidget(m_copy);
    row->addStretch(1);

    m_signedOut = panelTextLabel(QStringLiteral("未登录可保存草稿或复制内容，发送至 ") + supportEmail
            + QStringLiteral("；截图请自行添加为邮件附件。"),
        style.note, nullptr);
    m_signedOut->setObjectName(QStringLiteral("help-feedback-signed-out-note"));
    m_signedOut->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);

    auto *card = new MineSectionCard(MineSectionCardOptions { { m_section, buttons, m_signedOut }, QMargins(),
        QMargins(style.cardInset, style.cardInset, style.cardInset, style.cardInset), style.cardRadius, {} });
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(card);

    // The box never changes by itself: it shows the page's flag and asks for the other value.
    connect(m_include, &QCheckBox::clicked, this, [this](bool) {
        // Qt has already flipped the box when clicked() arrives, so the wanted value is taken from
        // the state instead. With the flag false, a click asks for true and render() unticks the
        // box again until setState() brings the new value.
        const bool requested = !m_state.includeDiagnostics;
        render();
        Q_EMIT includeDiagnosticsChanged(requested);
    });
    connect(m_save, &QPushButton::clicked, this, &FeedbackDiagnosticsPanel::saveDraftRequested);
    connect(m_restore, &QPushButton::clicked, this, &FeedbackDiagnosticsPanel::restoreDraftRequested);
    connect(m_copy, &QPushButton::clicked, this, &FeedbackDiagnosticsPanel::copyRequested);
    render();
}

void FeedbackDiagnosticsPanel::setState(const FeedbackDiagnosticsPanelState &state)
{
    // Dropping an equal state is fine even after a declined request, because the click handler has
    // already put the box back.
    if (state == m_state)
        return;
    m_state = state;
    render();
}

void FeedbackDiagnosticsPanel::render()
{
    // Presence decides, not content: an empty string still shows the section, while a missing
    // value hides it and clears the text.
    const bool hasText = m_state.diagnostics.has_value();
    m_section->setVisible(hasText);
    m_text->setText(m_state.diagnostics.value_or(QString()));
    {
        // setChecked() emits toggled() when the value changes, though not clicked(). Blocking
        // keeps this copy of the state from looking like user input, and the inner scope ends the
        // block straight away.
        const QSignalBlocker blocker(m_include);
        m_include->setChecked(m_state.includeDiagnostics);
    }
    // While a submission runs, the opt-in and the draft buttons are locked so that neither can be
    // used halfway through.
    m_include->setEnabled(!m_state.submitting);
    m_save->setEnabled(!m_state.submitting);
    m_restore->setEnabled(!m_state.submitting);
    // Copying stays open while sending and while signed out: it is the way out when sending is not possible.
    m_copy->setEnabled(true);
    m_signedOut->setVisible(!m_state.authenticated);
}
