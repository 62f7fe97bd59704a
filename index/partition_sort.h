// The partition sort: puts entries 1 to count of a table of fixed-size
// entries into ascending order of a key that is a fixed stretch of bytes in
// every entry, compared as signed bytes (key_order.h). It is not stable, and
// the order in which it leaves equal keys is part of its result: it follows
// steps that take the lower middle entry of a part as the pivot, run an
// upward and a downward scan that both pass keys equal to the pivot, place
// the pivot where the scans meet, and always sort the lower part before the
// upper one, keeping the bounds of waiting parts on a bound stack instead of
// recursing, with every exchange of two entries going through entry 0, the
// scratch slot. The order of the entries is exactly what those steps leave.
// It does not recurse, allocates nothing, moves whole entries, reads only key
// bytes (where they lie) and writes only entries 0 to count and the bound
// stack.
//
// The steps themselves are partition_steps.h, the definition that the
// faster rooms of the sort reproduce; sort_driver.h says which room takes
// which part of the program's tables.
#ifndef QUIVSORT_INDEX_PARTITION_SORT_H_
#define QUIVSORT_INDEX_PARTITION_SORT_H_

#include <cstddef>
#include <cstdint>
#include <span>

namespace quiv {

// The number of bound-stack words that a sort of `count` entries may need:
// word 0 is never written and level k is word k; a sort of count entries
// reaches at most level count - 1 (when all keys are equal).
constexpr std::size_t BoundStackWords(std::uint16_t count) { return count; }

// Sorts entries 1 to `count` of the table in `table_block`.
//   entry_size (E): bytes per entry; an exchange moves E bytes per entry.
//   key_start (S), key_length (K): the key is the K bytes beginning at byte
//     S of an entry, the entry's first byte counting as 1.
//   bound_stack: the sort's work area; word k receives the bound of level k.
//   table_block: the table's own block; entry 0 (the scratch slot) is its
//     first E bytes.
//   start_of_entry1: the byte offset of entry 1 in the block (the table's
//     callers pass E); entry p begins (p - 1) * E bytes after it.
//   count: the number of entries sorted.
// Requires S >= 1, K >= 1, S + K - 1 <= E, count <= 32766, and for a count
// of 2 or more a bound stack of at least BoundStackWords(count) words. A
// count of 0 or 1 returns at once with nothing written. Otherwise entries 1
// to count are left in the steps' order and entries past count untouched.
// Entry 0 and the bound stack are the sort's work areas: what they hold on
// return is no part of the result, except where entry 0 shares bytes with
// entry 1 (start_of_entry1 below E), which then hold what the steps leave.
// Raises a RunTimeError, before anything is read or written, when the
// parameters would take the sort outside its storage (a count above 32766,
// a bound stack shorter than BoundStackWords(count), entries lying past the
// block's end, a key outside its entry); the program's own calls never do.
// The table itself is never refused: it always lies in a block of its own.
void PartitionSort(std::uint16_t entry_size, std::uint16_t key_start, std::uint16_t key_length,
                   std::span<std::uint16_t> bound_stack, std::span<std::uint8_t> table_block,
                   std::uint16_t start_of_entry1, std::uint16_t count);

}  // namespace quiv

#endif  // QUIVSORT_INDEX_PARTITION_SORT_H_
