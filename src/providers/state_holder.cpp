/*
 * Anchors the signal-carrying QObject base with its constructor and destructor.
 */
#include "providers/state_holder.h"

StateHolderBase::StateHolderBase(QObject *parent)
    : QObject(parent)
{
}

StateHolderBase::~StateHolderBase() = default;
