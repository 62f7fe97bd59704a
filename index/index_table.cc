/*
 * Zeroes the block, which has no initializer of its own.
 */
#include "index/index_table.h"

namespace quiv {

IndexTable::IndexTable() { block_.fill(0); }

}  // namespace quiv
