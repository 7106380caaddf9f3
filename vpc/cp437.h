// The PC's character set (code page 437) as Unicode, for the screen as the
// harness and the terminal show it.
#pragma once

#include <cstdint>
#include <string>

namespace vpc {

char16_t Cp437ToUnicode(uint8_t code);
// The code page 437 character drawn as codePoint; 0 when none is.
uint8_t Cp437FromUnicode(uint32_t codePoint);
// Appends code as UTF-8: 20h-7Eh as themselves, the rest as their glyphs.
void AppendUtf8(std::string &out, uint8_t code);
// Appends a character of the Basic Multilingual Plane as UTF-8.
void AppendUnicode(std::string &out, char16_t u);

}  // namespace vpc
