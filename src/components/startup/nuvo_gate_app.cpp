/*
 * Hosts one page at a time in a margin-free layout; the constructor and later callers both go
 * through setHome, which retires the old page before showing the new one.
 */
#include "components/startup/nuvo_gate_app.h"

#include <QVBoxLayout>

NuvoGateApp::NuvoGateApp(const NuvoTheme &theme, QWidget *home, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("nuvo-gate-app"));
    setWindowTitle(QStringLiteral("MaroVane"));
    theme.apply(this);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    setHome(home);
}

void NuvoGateApp::setHome(QWidget *home)
{
    if (home == m_home)
        return;
    if (QWidget *old = m_home) {
        m_layout->removeWidget(old);
        old->hide();
        // Deferred, because the swap may be triggered by a button on the old page whose click is
        // still being delivered.
        old->deleteLater();
    }
    m_home = home;
    if (home) {
        m_layout->addWidget(home);
        home->show();
    }
    Q_EMIT homeChanged(home);
}
