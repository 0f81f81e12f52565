/*
 * Empties an open in-memory table, cancelling any pending edit first.
 */
#include "platform/data/MemoryDataSet.h"

namespace data {

void MemoryDataSet::emptyTable()
{
    checkActive();
    if (editing())
        cancel();
    clearRows();
    rebuildView();
}

} // namespace data
