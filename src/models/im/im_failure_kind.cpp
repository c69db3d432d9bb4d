/*
 * Sorts SDK failure codes into kinds through grouped case labels; Unknown is not among the
 * results, since unlisted codes reach the default.
 */
#include "models/im/im_failure_kind.h"

ImFailureKind imFailureKindOfSdkCode(long long code)
{
    switch (code) {
    case 6014:
    case 6206:
    case 70001:
        return ImFailureKind::CredentialExpired;
    case 70003:
    case 70009:
    case 70013:
    case 70014:
    case 70016:
    case 70020:
        return ImFailureKind::Configuration;
    case 70051:
    case 70107:
        return ImFailureKind::AccountRejected;
    default:
        return ImFailureKind::Transient;
    }
}
