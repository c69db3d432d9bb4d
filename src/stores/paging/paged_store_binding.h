#pragma once

class PagedStore;
class Ref;

// Wires a paged store built by a provider's factory to the session identity (results of an older
// identity are dropped, a new one clears the rows) and to the entity change bus, for the life of the
// store, then loads its first page.
void bindPagedStore(Ref &ref, PagedStore &store);
