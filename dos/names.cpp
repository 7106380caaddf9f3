// DOS's 8.3 names.
#include "dos/names.h"

namespace dos {

namespace {

// Characters DOS accepts in a name besides letters and digits; bytes of 80h
// and above are code-page letters.
bool NameCharacter(char c, bool wildcards) {
  // Plain char may be signed, and bytes from 80h up would then compare as negative.
  const auto u = uint8_t(c);
  if (u >= 0x80) return true;
  if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  if (wildcards && (c == '*' || c == '?')) return true;
  for (const char *p = "!#$%&'()-@^_`{}~"; *p; ++p)
    if (c == *p) return true;
  return false;
}

bool Same(const char *a, const char *b, uint8_t length) {
  for (uint8_t i = 0; i < length; ++i)
    if (a[i] != b[i]) return false;
  return true;
}

// One field of the form from text up to a dot or the end.
const char *PadField(const char *text, char *field, uint8_t width) {
  uint8_t at = 0;
  bool star = false;
  for (; *text && *text != '.'; ++text) {
    if (*text == '*') star = true;
    if (!star && at < width) field[at++] = *text;
  }
  while (at < width) field[at++] = star ? '?' : ' ';
  return text;
}

}  // namespace

char Upper(char c) {
  return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

bool Component(const char *text, uint16_t length, bool wildcards,
               char out[ComponentBytes]) {
  // A dot equal to length means no dot was found.
  uint16_t dot = length;
  for (uint16_t i = 0; i < length; ++i) {
    if (text[i] != '.') continue;
    if (dot != length) return false;  // a second dot
    dot = i;
  }
  const uint16_t extension = dot == length ? 0 : uint16_t(length - dot - 1);
  // An empty text, ".", ".." and ".TXT" all fail here or above. These limits also keep the result
  // within out: 8 + 1 + 3 characters and the zero.
  if (dot == 0 || dot > BaseLength || extension > ExtensionLength) return false;
  uint8_t n = 0;
  for (uint16_t i = 0; i < length; ++i) {
    if (i == dot) {
      // For "NAME." the extension length is 5 - 4 - 1 = 0, so the dot is dropped.
      if (extension) out[n++] = '.';
      continue;
    }
    const char c = Upper(text[i]);
    if (!NameCharacter(c, wildcards)) return false;
    out[n++] = c;
  }
  out[n] = 0;
  return true;
}

void Form(const char *component, char form[FormLength]) {
  const char *rest = PadField(component, form, BaseLength);
  // Without a dot, rest stands on the terminating zero and must stay there; the extension field
  // then fills with blanks.
  PadField(*rest ? rest + 1 : rest, form + BaseLength, ExtensionLength);
}

void ComponentOfForm(const char form[FormLength], char out[ComponentBytes]) {
  uint8_t n = 0;
  for (uint8_t i = 0; i < BaseLength && form[i] != ' '; ++i) out[n++] = form[i];
  if (form[BaseLength] != ' ') {
    out[n++] = '.';
    for (uint8_t i = BaseLength; i < FormLength && form[i] != ' '; ++i)
      out[n++] = form[i];
  }
  out[n] = 0;
}

bool Matches(const char pattern[FormLength], const char name[FormLength]) {
  for (uint8_t i = 0; i < FormLength; ++i)
    if (pattern[i] != '?' && pattern[i] != name[i]) return false;
  return true;
}

// Only the eight base characters are compared, so an extension changes nothing. Form does not
// change case, so the component must already be in upper case.
bool IsDeviceName(const char *component) {
  char form[FormLength];
  Form(component, form);
  static const char devices[][BaseLength + 1] = {
      "CON     ", "NUL     ", "AUX     ", "PRN     ", "CLOCK$  "};
  for (const char *d : devices)
    if (Same(form, d, BaseLength)) return true;
  // The four blanks after the digit keep longer names out: COM1 is a device, COM10 is not.
  return (Same(form, "COM", 3) || Same(form, "LPT", 3)) && form[3] >= '1' &&
         form[3] <= '9' && Same(form + 4, "    ", 4);
}

}  // namespace dos
