#pragma once

#include "components/report/report_form.h"

#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

// What a report screen's holder says the screen shows now.
struct ReportFormScreenState final {
    ReportFormContent content;
    QString note;
    // A toast to show once; the serial tells a new one from the last.
    quint64 messageSerial = 0;
    QString message;
    // The report went through: the screen closes with true.
    bool filed = false;
};

// The frame of a report screen that another screen pushes and waits on: the report form filling it, the toast of
// each new message, and one close with the outcome. The screens on it wire the form to their holder and say what
// their holder's state shows.
class ReportFormScreen : public QWidget {
    Q_OBJECT

public:
    explicit ReportFormScreen(ReportFormOptions options, QWidget *parent = nullptr);
    ~ReportFormScreen() override;

    [[nodiscard]] ReportForm *form() const { return m_form; }

    // Closes the screen with the outcome (once); it is deleted afterwards.
    void close(bool filed);

    // Shows the screen over the context's window (or on the page stack the context sits in) and completes with
    // true once the report was filed, false when the screen went away any other way (its back button, the back
    // key, its layer closing with the opener). Takes the screen.
    static QCoro::Task<bool> present(QWidget *context, ReportFormScreen *screen);

Q_SIGNALS:
    void finished(bool filed);

protected:
    void showState(const ReportFormScreenState &state);

private:
    ReportForm *m_form = nullptr;
    quint64 m_shownMessage = 0;
    bool m_closed = false;
};
