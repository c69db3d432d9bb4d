/*
 * Wraps the report form in a screen that ends once and tells whether the report was filed. A
 * subclass calls showState(), which passes content and note to the form, shows a new message and
 * closes on success; present() opens the screen and awaits the outcome.
 */
#include "components/report/report_form_screen.h"

#include "async/completer.h"
#include "components/common/nuvo_toast.h"
#include "components/legal/legal_page_stack.h"

#include <QVBoxLayout>

ReportFormScreen::ReportFormScreen(ReportFormOptions options, QWidget *parent)
    : QWidget(parent)
{
    m_form = new ReportForm(std::move(options), this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_form);
}

ReportFormScreen::~ReportFormScreen() = default;

void ReportFormScreen::showState(const ReportFormScreenState &state)
{
    m_form->setContent(state.content);
    m_form->setNoteText(state.note);
    if (state.messageSerial != m_shownMessage) {
        m_shownMessage = state.messageSerial;
        NuvoToast::show(this, state.message);
    }
    if (state.filed)
        close(true);
}

void ReportFormScreen::close(bool filed)
{
    if (m_closed)
        return;
    // Set before the signal, so a receiver that calls close() again returns at once.
    m_closed = true;
    Q_EMIT finished(filed);
    hide();
    deleteLater();
}

QCoro::Task<bool> ReportFormScreen::present(QWidget *context, ReportFormScreen *screen)
{
    Completer<bool> result;
    QObject::connect(screen, &ReportFormScreen::finished, [result](bool filed) mutable { result.complete(filed); });
    // Covers a screen deleted without close(); on a normal close finished() comes first.
    QObject::connect(screen, &QObject::destroyed, [result]() mutable { result.complete(false); });
    LegalPageStack::open(context, screen);
    auto waiting = result.future();
    const bool filed = co_await std::move(waiting);
    co_return filed;
}
