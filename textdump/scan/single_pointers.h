// Pointers outside tables: the immediate operands of the instructions that load an
// address, and plain 32-bit values, read under mappings that tables confirmed or that the
// user gave.
#pragma once

#include <cstdint>
#include <vector>

#include "scan/table_finder.h"

struct SinglePointer {
  uint32_t address = 0;  // of the value
  uint32_t offset = 0;   // of the text it names
  bool inCode = false;   // an instruction's operand, not a plain value
  bool sure = false;
};

// Whether the bytes at address belong to a kept table or a text: no single pointer there.
class TakenBytes {
 public:
  TakenBytes(const std::vector<FoundTable>& tables, const TextMap& texts);
  bool holds(uint32_t from, uint32_t to) const;

 private:
  std::vector<std::pair<uint32_t, uint32_t>> tables_;
  const TextMap& texts_;
};

// x86 `mov r16, imm16` (B8-BF) and `push imm16` (68) under the 16-bit little-endian
// mappings whose 64 KiB window holds the instruction (never sure: one byte of code in
// twenty is such an opcode); 68000 `lea`, `pea`, `move.l #imm, -(sp)` and `movea.l #imm`
// under the 32-bit big-endian ones; plain 32-bit values, aligned, under any mapping.
std::vector<SinglePointer> findSinglePointers(const ScanField& field,
                                              const std::vector<Mapping>& mappings,
                                              const TakenBytes& taken);
