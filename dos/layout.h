// Where DOS keeps its structures, for both of our DOSes: the program
// segment prefix, the find record in the disk transfer area, the memory
// control block and the environment. The offsets a program itself reads
// (PSP:2Ch, PSP:80h) stand in disk/machine/pc_facts.h.
#pragma once

#include <cstdint>

#include "disk/machine/pc_facts.h"

namespace dos {

namespace psp {
using pc::psp::Environment;
using pc::psp::Tail;
constexpr uint16_t Bytes = 0x100;
constexpr uint16_t Paragraphs = Bytes / 16;
constexpr uint16_t Int20 = 0x00;         // word: CD 20h
constexpr uint16_t MemoryTop = 0x02;     // word: first segment past the block
constexpr uint16_t SavedVectors = 0x0A;  // 22h, 23h, 24h as at the start
constexpr uint16_t Parent = 0x16;        // word: the parent's PSP
constexpr uint16_t Handles = 0x18;       // 20 bytes: the job file table
constexpr uint8_t HandleCount = 20;
constexpr uint16_t HandleTableSize = 0x32;     // word: 20
constexpr uint16_t HandleTablePointer = 0x34;  // far pointer to 18h
constexpr uint16_t DosCall = 0x50;             // INT 21h, RETF
constexpr uint16_t Fcb1 = 0x5C, Fcb2 = 0x6C;
}  // namespace psp

// The record find first and find next leave in the disk transfer area.
namespace find {
constexpr uint16_t Drive = 0x00;              // byte: 1 = A
constexpr uint16_t Pattern = 0x01;            // 11 bytes: the pattern's form
constexpr uint16_t Mask = 0x0C;               // byte: the attribute mask
constexpr uint16_t Index = 0x0D;              // word: where find next goes on
constexpr uint16_t Attributes = 0x15;         // byte
constexpr uint16_t Time = 0x16, Date = 0x18;  // words, packed as in FAT
constexpr uint16_t Size = 0x1A;               // double word
constexpr uint16_t Name = 0x1E;               // "NAME.EXT" and its zero
constexpr uint16_t Bytes = 43;
constexpr uint16_t NoDate = 0x0021;  // 1 January 1980
}  // namespace find

// A memory control block: the paragraph below each block of the arena.
namespace mcb {
constexpr uint16_t Type = 0;   // byte: Middle, or Last for the chain's end
constexpr uint16_t Owner = 1;  // word: the owner's PSP, Free or Dos
constexpr uint16_t Size = 3;   // word: paragraphs after the block
constexpr uint8_t Middle = 'M', Last = 'Z';
constexpr uint16_t Free = 0x0000;
constexpr uint16_t Dos = 0x0008;  // the owner DOS writes for its own memory
}  // namespace mcb

// The environment: "NAME=VALUE" strings, an empty one, a word count of 1
// and the program's path (DOS 3 and later).
namespace environment {
constexpr uint16_t PathCount = 1;
}  // namespace environment

// The file attributes of a directory entry.
namespace attr {
constexpr uint8_t ReadOnly = 0x01, Hidden = 0x02, System = 0x04,
                  VolumeLabel = 0x08, Directory = 0x10, Archive = 0x20;
constexpr uint8_t Settable = ReadOnly | Hidden | System | Archive;
}  // namespace attr

}  // namespace dos
