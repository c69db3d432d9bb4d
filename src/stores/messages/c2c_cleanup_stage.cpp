/*
 * Turns clean-up stages into their stored names and back, with the way back searching through the
 * same names so the two cannot disagree.
 */
#include "stores/messages/c2c_cleanup_stage.h"

QString c2cCleanupStageName(C2cCleanupStage stage)
{
    switch (stage) {
    case C2cCleanupStage::history:
        return QStringLiteral("history");
    case C2cCleanupStage::conversation:
        return QStringLiteral("conversation");
    case C2cCleanupStage::complete:
        return QStringLiteral("complete");
    case C2cCleanupStage::unsupported:
        return QStringLiteral("unsupported");
    }
    // Reached only by a value outside the enumeration.
    return QStringLiteral("unsupported");
}

std::optional<C2cCleanupStage> c2cCleanupStageFromName(const QString &name)
{
    // A new stage must join this list too, or its stored name reads back as none.
    for (const C2cCleanupStage stage : { C2cCleanupStage::history, C2cCleanupStage::conversation,
             C2cCleanupStage::complete, C2cCleanupStage::unsupported }) {
        if (name == c2cCleanupStageName(stage))
            return stage;
    }
    return std::nullopt;
}
