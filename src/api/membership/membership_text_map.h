#pragma once

#include <QList>
#include <QString>

#include <utility>

// Members of a decoded object in the reply's order (legal revisions and the like).
using MembershipTextMap = QList<std::pair<QString, QString>>;
