#pragma once

#include "stores/paging/paged_list_status.h"

// What the status rows of a cursor-paged list show; worked out by its store.
using NuvoPagedListRows = PagedListStatus;
