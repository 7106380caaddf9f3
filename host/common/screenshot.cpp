// Console fonts (PSF1, PSF2), drawing the text screen, and the PNG.
#include "host/common/screenshot.h"

#include <png.h>
#include <zlib.h>

#include <cstring>
#include <map>

#include "host/common/errors.h"
#include "vpc/cp437.h"

namespace host {

// Bit 0 of the index is blue, bit 1 green, bit 2 red and bit 3 bright; entry 6 has its green
// halved, which gives brown instead of dark yellow. WritePng hands the array to libpng as the
// palette, so the bytes must stay in R, G, B order.
const std::array<std::array<uint8_t, 3>, 16> TextColours = {{
    {0x00, 0x00, 0x00},
    {0x00, 0x00, 0xAA},
    {0x00, 0xAA, 0x00},
    {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00},
    {0xAA, 0x00, 0xAA},
    {0xAA, 0x55, 0x00},
    {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55},
    {0x55, 0x55, 0xFF},
    {0x55, 0xFF, 0x55},
    {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55},
    {0xFF, 0x55, 0xFF},
    {0xFF, 0xFF, 0x55},
    {0xFF, 0xFF, 0xFF},
}};

namespace {

constexpr uint8_t FirstLineGraphic = 0xC0, LastLineGraphic = 0xDF;

// A font's glyphs and, per Unicode code point, the glyph that draws it.
struct PsfFont {
  // glyphOf stays empty for a font without a Unicode table, and GlyphFor then goes by position.
  uint32_t count = 0, height = 0, width = 0, bytesPerGlyph = 0;
  std::vector<uint8_t> glyphs;
  std::map<uint32_t, uint32_t> glyphOf;
};

// gzread hands over a file that is not gzip-compressed unchanged, so one loop serves both kinds.
// It returns 0 at the end and a negative number on an error, which is why n is checked after the
// loop.
std::string ReadAll(const std::string &path, std::string &bytes) {
  gzFile f = gzopen(path.c_str(), "rb");
  if (!f) return message::CannotOpenFont(path);
  char chunk[65536];
  int n;
  while ((n = gzread(f, chunk, sizeof chunk)) > 0)
    bytes.append(chunk, size_t(n));
  const bool ok = n == 0;
  gzclose(f);
  return ok ? std::string() : "cannot read the console font " + path;
}

uint32_t Le32(const std::string &b, size_t at) {
  // Each byte goes through uint8_t first, because a signed char of 80h or more would otherwise
  // spread its sign over the higher bits. The caller makes sure that four bytes are there.
  return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 |
         uint32_t(uint8_t(b[at + 2])) << 16 |
         uint32_t(uint8_t(b[at + 3])) << 24;
}

// PSF1: 2-byte magic, mode, height; 256 or 512 glyphs of 8 pixels a row; the
// Unicode table: per glyph 16-bit code points up to FFFFh, FFFEh before
// sequences.
bool ParsePsf1(const std::string &b, PsfFont &font) {
  if (b.size() < 4 || uint8_t(b[0]) != 0x36 || uint8_t(b[1]) != 0x04)
    return false;
  const uint8_t mode = uint8_t(b[2]);
  font.count = mode & 0x01 ? 512 : 256;
  font.height = font.bytesPerGlyph = uint8_t(b[3]);
  font.width = 8;
  const size_t tableAt = 4 + size_t(font.count) * font.bytesPerGlyph;
  if (b.size() < tableAt) return false;
  font.glyphs.assign(b.begin() + 4, b.begin() + long(tableAt));
  if (!(mode & 0x06)) return true;
  uint32_t glyph = 0;
  bool inSequence = false;
  // A lone last byte is ignored, and entries beyond the last glyph are not read.
  for (size_t at = tableAt; at + 1 < b.size() && glyph < font.count; at += 2) {
    const uint16_t u = uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8);
    if (u == 0xFFFF) {
      ++glyph;
      inSequence = false;
    } else if (u == 0xFFFE) {
      inSequence = true;
    } else if (!inSequence) {
      // emplace keeps the first glyph that claims a code point. Sequences are skipped because they
      // describe combined characters, not a single code point.
      font.glyphOf.emplace(u, glyph);
    }
  }
  return true;
}

// One UTF-8 character at b[at]; advances at.
uint32_t NextUtf8(const std::string &b, size_t &at) {
  const uint8_t first = uint8_t(b[at++]);
  const int more = first >= 0xF0   ? 3
                   : first >= 0xE0 ? 2
                   : first >= 0xC0 ? 1
                                   : 0;
  // The mask keeps the lead byte's payload bits. E2h 94h 80h has two more bytes, so the mask is
  // 0Fh and u goes 2h, 94h, 2500h. A character cut off by the end of the data ends the loop early.
  uint32_t u = more ? first & (0x3F >> more) : first;
  for (int i = 0; i < more && at < b.size(); ++i)
    u = u << 6 | (uint8_t(b[at++]) & 0x3F);
  return u;
}

// PSF2: a 32-byte header; the Unicode table in UTF-8, FFh ends a glyph's
// entry, FEh starts its sequences.
bool ParsePsf2(const std::string &b, PsfFont &font) {
  if (b.size() < 32 || Le32(b, 0) != 0x864AB572) return false;
  const uint32_t headerSize = Le32(b, 8), flags = Le32(b, 12);
  font.count = Le32(b, 16);
  font.bytesPerGlyph = Le32(b, 20);
  font.height = Le32(b, 24);
  font.width = Le32(b, 28);
  // The sum is done in 64 bits, since the header's 32-bit values could wrap: 10000h glyphs of
  // 10000h bytes would come out as 0 and pass the size check.
  const uint64_t tableAt =
      uint64_t(headerSize) + uint64_t(font.count) * font.bytesPerGlyph;
  if (b.size() < tableAt) return false;
  font.glyphs.assign(b.begin() + headerSize, b.begin() + long(tableAt));
  if (!(flags & 1)) return true;
  uint32_t glyph = 0;
  bool inSequence = false;
  for (size_t at = size_t(tableAt); at < b.size() && glyph < font.count;) {
    const uint8_t c = uint8_t(b[at]);
    // FFh and FEh never occur in UTF-8, so they can be told apart before a character is decoded.
    if (c == 0xFF) {
      ++glyph, ++at;
      inSequence = false;
    } else if (c == 0xFE) {
      inSequence = true, ++at;
    } else {
      const uint32_t u = NextUtf8(b, at);
      if (!inSequence) font.glyphOf.emplace(u, glyph);
    }
  }
  return true;
}

// The glyph of code page 437 character code, or none.
const uint8_t *GlyphFor(const PsfFont &font, uint8_t code) {
  if (font.glyphOf.empty())
    return &font.glyphs[size_t(code) * font.bytesPerGlyph];
  const auto it = font.glyphOf.find(vpc::Cp437ToUnicode(code));
  // The caller leaves a character without a glyph blank.
  if (it == font.glyphOf.end()) return nullptr;
  return &font.glyphs[size_t(it->second) * font.bytesPerGlyph];
}

// The program's glyphs replace the font's in character block 0, later
// loads over earlier ones.
void ApplyLoadedGlyphs(const std::vector<vpc::GlyphLoad> &loads,
                       CodePageFont &font) {
  for (const vpc::GlyphLoad &load : loads) {
    if (load.block != 0 || load.bytesPerGlyph == 0) continue;
    for (uint32_t i = 0; i < load.count; ++i) {
      const uint32_t code = load.firstCode + i;
      // A load may run past the last character; the rest of it has no place in the 256 glyphs.
      if (code > 0xFF) break;
      auto &glyph = font.glyphs[code];
      // Clearing first keeps rows of the replaced glyph from showing below a shorter one: a 14-row
      // glyph leaves rows 14 and 15 blank. Taller glyphs are cut to 16 rows, while the source
      // still advances by their full size.
      glyph.fill(0);
      const size_t rows =
          load.bytesPerGlyph < CellHeight ? load.bytesPerGlyph : CellHeight;
      std::memcpy(glyph.data(), &load.patterns[size_t(i) * load.bytesPerGlyph],
                  rows);
    }
  }
}

void DrawCell(const ScreenPicture &p, const CodePageFont &font, int col,
              int row, std::vector<uint8_t> &pixels) {
  // The low byte is the character, the high byte its colours: 1F41h is an "A" in colour 15 on
  // colour 1.
  const uint16_t cell = p.screen.cells[size_t(row * Columns + col)];
  const uint8_t code = uint8_t(cell), attr = uint8_t(cell >> 8);
  const uint8_t fg = attr & 0x0F, bg = attr >> 4 & 0x07;
  const bool lineGraphic = code >= FirstLineGraphic && code <= LastLineGraphic;
  const bool cursorHere = p.screen.cursorVisible &&
                          p.screen.cursorColumn == col &&
                          p.screen.cursorRow == row;
  for (int y = 0; y < CellHeight; ++y) {
    const uint8_t bits = font.glyphs[code][size_t(y)];
    const bool cursorLine =
        cursorHere && y >= p.cursorStart && y <= p.cursorEnd;
    uint8_t *line = &pixels[size_t((row * CellHeight + y) * PictureWidth +
                                   col * CellWidth)];
    for (int x = 0; x < CellWidth; ++x) {
      // Bit 7 is the leftmost pixel. The ninth column has no bit of its own: it takes bit 0 for
      // line graphics and is background otherwise, except on a cursor line, which fills all nine.
      const bool on = x < 8 ? bits >> (7 - x) & 1 : lineGraphic && (bits & 1);
      line[x] = on || cursorLine ? fg : bg;
    }
  }
}

std::string WritePng(const std::string &path,
                     const std::vector<uint8_t> &pixels) {
  png_image image;
  // libpng's simplified interface needs the structure zeroed and the version set before the call.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = PictureWidth;
  image.height = PictureHeight;
  // With a colour-map format each pixel byte is an index into TextColours, so DrawCell's colour
  // numbers go in unconverted.
  image.format = PNG_FORMAT_RGB_COLORMAP;
  image.colormap_entries = uint32_t(TextColours.size());
  if (!png_image_write_to_file(&image, path.c_str(), 0, pixels.data(),
                               PictureWidth, TextColours.data()))
    return message::CannotWrite(path, image.message);
  return {};
}

// The VGA firmware's cursor emulation: a shape given for 8-line cells
// (both lines 0-7) is moved into the 16-line cell, an underline to its
// bottom lines, a taller shape down to the last line.
void EmulateCursorShape(uint8_t &start, uint8_t &end) {
  constexpr uint8_t LastLine = CellHeight - 1;
  // Left as they are: shapes already meant for taller cells, those ending in the top four lines,
  // and those whose end comes before their start.
  if (start > 7 || end > 7 || end <= 3 || end < start) return;
  if (start + 2 < end) {
    if (start > 2) start = CellHeight / 2;
    end = LastLine;
  } else {
    start = uint8_t(start - end + LastLine - 1);
    end = LastLine - 1;
  }
}

}  // namespace

std::string LoadConsoleFont(const std::string &path, CodePageFont &font) {
  std::string bytes;
  const std::string error = ReadAll(path, bytes);
  if (!error.empty()) return error;
  PsfFont psf;
  // Both parsers can share psf: each checks its magic before storing anything, so a broken PSF1
  // file is turned down by ParsePsf2 as well.
  if (!ParsePsf1(bytes, psf) && !ParsePsf2(bytes, psf))
    return message::NotAFont(path);
  if (psf.width != 8 || psf.height != CellHeight)
    return message::NotAnEightBySixteenFont(path);
  // The caller's font is cleared only once the file has been accepted; on an error it keeps its
  // old glyphs.
  font = {};
  // Character 0 is skipped and stays blank, as CellCharacter shows it.
  for (int code = 1; code < 256; ++code) {
    const uint8_t *glyph = GlyphFor(psf, uint8_t(code));
    if (glyph) std::memcpy(font.glyphs[size_t(code)].data(), glyph, CellHeight);
  }
  return {};
}

ScreenPicture CurrentPicture() {
  ScreenPicture p;
  p.screen = ReadScreen();
  const uint16_t shape = FirmwareWord(pc::bda::CursorShape);
  p.cursorEnd = shape & 0x1F;
  p.cursorStart = shape >> 8 & 0x1F;
  EmulateCursorShape(p.cursorStart, p.cursorEnd);
  p.glyphs = vpc::LoadedGlyphs();
  return p;
}

std::vector<uint8_t> DrawScreen(const ScreenPicture &picture,
                                const CodePageFont &font) {
  // The program's glyphs go into a copy, so the caller's font, which may be the shared built-in
  // one, stays unchanged.
  CodePageFont glyphs = font;
  ApplyLoadedGlyphs(picture.glyphs, glyphs);
  std::vector<uint8_t> pixels(size_t(PictureWidth) * PictureHeight);
  for (int row = 0; row < Rows; ++row)
    for (int col = 0; col < Columns; ++col)
      DrawCell(picture, glyphs, col, row, pixels);
  return pixels;
}

std::string WriteScreenshot(const std::string &path,
                            const ScreenPicture &picture) {
  return WritePng(path, DrawScreen(picture, BuiltInFont()));
}

}  // namespace host
