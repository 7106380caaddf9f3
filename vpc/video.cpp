// Interrupt 10h in text modes 3 and 7.
#include "vpc/video.h"

#include <cstring>

#include "vpc/clock.h"
#include "vpc/host_hooks.h"
#include "vpc/memory.h"

namespace vpc {

// Answers text-mode video calls from the machine's own memory: cursor, mode and sizes live in the
// BIOS data area, characters and attributes in the screen segment. ResetVideo has to run first,
// since it sets the display class and segment the handlers rely on. Handlers take their arguments
// and leave their results in the same registers, and the font and display queries leave them
// untouched on a display class that lacks the function.
VideoState video;

namespace {

constexpr uint8_t Columns = pc::video::Columns;
constexpr uint16_t PageBytes = pc::video::PageBytes;

bool EgaOrBetter() {
  return video.display == DisplayClass::Ega ||
         video.display == DisplayClass::Vga;
}

uint8_t Rows() {
  // The data area holds the index of the last row, so 24 means 25 rows. It is read anew on each
  // call, so a changed byte moves the row where teletype output scrolls.
  return uint8_t(ReadByte(bda::Segment, bda::RowsMinusOne) + 1);
}

void SetCursor(uint8_t page, uint8_t row, uint8_t column) {
  // Each page has one word with the row in the high byte: row 12, column 40 is stored as 0C28h.
  // The mask keeps the write within eight page slots.
  WriteWord(bda::Segment, uint16_t(bda::CursorPos + (page & 7) * 2),
            uint16_t(row << 8 | column));
}

void ScrollUp() {
  const uint8_t rows = Rows();
  const uint16_t rowBytes = pc::video::RowBytes;
  uint8_t *page = &memory.bytes[Linear(video.segment, 0)];
  // Source and destination overlap, which memcpy does not allow.
  std::memmove(page, page + rowBytes, size_t(rows - 1) * rowBytes);
  uint8_t *last = page + size_t(rows - 1) * rowBytes;
  // The move leaves the bottom row as it was, so its last cell still gives the attribute for the
  // blank row.
  const uint8_t attr = last[rowBytes - 1];
  for (uint16_t i = 0; i < rowBytes; i += 2) {
    last[i] = ' ';
    last[i + 1] = attr;
  }
}

}  // namespace

void ResetVideo(const Config &config) {
  const VideoConfig &v = config.video;
  video = {};
  // Set before EgaOrBetter is asked for the character height below.
  video.display = v.display;
  video.segment = pc::video::TextSegment(v.mode);
  WriteByte(bda::Segment, bda::VideoMode, v.mode);
  WriteWord(bda::Segment, bda::Columns, Columns);
  WriteWord(bda::Segment, bda::PageSize, 0x1000);
  WriteWord(bda::Segment, bda::CrtcPort, pc::video::CrtcPort(v.mode));
  WriteWord(bda::Segment, bda::CursorShape, v.cursorShape);
  WriteByte(bda::Segment, bda::RowsMinusOne, v.rowsMinusOne);
  const bool ega = v.display == DisplayClass::Ega;
  WriteWord(bda::Segment, bda::CharHeight, EgaOrBetter() ? (ega ? 14 : 16) : 8);
  SetCursor(0, v.cursorRow, v.cursorColumn);
  // Fills the page with spaces in attribute 07h first, so a configured screen shorter than the
  // page leaves blanks after it; a longer one is cut at the page size.
  for (uint16_t i = 0; i < PageBytes; i += 2)
    WriteWord(video.segment, i, 0x0720);
  if (!v.screen.empty())
    CopyIn(video.segment, 0, v.screen.data(),
           uint32_t(v.screen.size() < PageBytes ? v.screen.size() : PageBytes));
}

void Int10_01(Regs &r) {
  WriteWord(bda::Segment, bda::CursorShape, r.cx);
}

void Int10_02(Regs &r) {
  SetCursor(r.bh(), r.dh(), r.dl());
}

void Int10_03(Regs &r) {
  r.cx = ReadWord(bda::Segment, bda::CursorShape);
  r.dx = ReadWord(bda::Segment, uint16_t(bda::CursorPos + (r.bh() & 7) * 2));
}

// Teletype on page 0: BEL sounds, CR, LF and BS move the cursor, anything
// else is written in the cell's attribute and the cursor advances.
void Int10_0E(Regs &r) {
  const uint16_t pos = ReadWord(bda::Segment, bda::CursorPos);
  uint8_t row = uint8_t(pos >> 8), column = uint8_t(pos);
  switch (r.al()) {
    case 0x07: {
      Entry e;
      e.kind = Entry::Kind::Bell;
      e.startMs = NowMs();
      CurrentTraffic().Record(e);
      // The bell is recorded whether or not the host has a hook for it, and the cursor stays where
      // it was.
      if (CurrentHostHooks().bell) CurrentHostHooks().bell();
      return;
    }
    case 0x0D:
      column = 0;
      break;
    case 0x0A:
      ++row;
      break;
    case 0x08:
      if (column) --column;
      break;
    default:
      // Only the character byte is written. With 80 columns, row 2, column 5 is offset (2 * 80 +
      // 5) * 2 = 330, and the attribute at 331 stays.
      WriteByte(video.segment, uint16_t((row * Columns + column) * 2), r.al());
      if (++column == Columns) {
        column = 0;
        ++row;
      }
  }
  // Reached by a line feed or a wrap on the last row: with 25 rows, row 25 scrolls the page once
  // and becomes 24.
  if (row >= Rows()) {
    ScrollUp();
    row = uint8_t(Rows() - 1);
  }
  SetCursor(0, row, column);
}

void Int10_0F(Regs &r) {
  r.ax = uint16_t(ReadByte(bda::Segment, bda::Columns) << 8 |
                  ReadByte(bda::Segment, bda::VideoMode));
  r.bx = uint16_t(ReadByte(bda::Segment, bda::ActivePage) << 8 | r.bl());
}

// EGA, MCGA and VGA load glyphs; the load is recorded, patterns and all.
void Int10_11(Regs &r, const void *table) {
  if (r.al() != 0x00) return;
  if (!EgaOrBetter() && video.display != DisplayClass::Mcga) return;
  GlyphLoad load;
  load.count = r.cx;
  load.firstCode = r.dx;
  load.bytesPerGlyph = r.bh();
  load.block = r.bl();
  const auto *bytes = static_cast<const uint8_t *>(table);
  // Copies CX * BH bytes, 4096 for 256 glyphs of 16, so table must hold that many but need not
  // outlive the call.
  load.patterns.assign(bytes, bytes + size_t(r.cx) * r.bh());
  video.glyphs.push_back(std::move(load));
}

// BL=10h: BH 0 colour or 1 mono, BL 3 (256 KiB), CX switches; without an
// EGA BIOS the registers come back as passed.
void Int10_12(Regs &r) {
  if (r.bl() != 0x10 || !EgaOrBetter()) return;
  const bool mono =
      ReadByte(bda::Segment, bda::VideoMode) == pc::video::MonochromeMode;
  r.bx = uint16_t((mono ? 1 : 0) << 8 | 0x03);
  r.cx = 0x0009;
}

// 1A00h: VGA and MCGA only; AL 1Ah, BL the active display, BH none.
void Int10_1A(Regs &r) {
  if (r.al() != 0x00) return;
  const bool mono =
      ReadByte(bda::Segment, bda::VideoMode) == pc::video::MonochromeMode;
  uint8_t code;
  if (video.display == DisplayClass::Vga)
    code = mono ? 0x07 : 0x08;
  else if (video.display == DisplayClass::Mcga)
    code = mono ? 0x0B : 0x0C;
  else
    return;
  // AL 1Ah tells the caller the function exists; the early returns leave AL at the 00h it passed.
  r.ax = 0x001A;
  r.bx = code;
}

}  // namespace vpc
