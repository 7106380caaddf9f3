// DOS's 8.3 names, for both of our DOSes: a component checked and put in
// upper case, its 11-character form as a directory entry keeps it, the
// device names and the comparison find first makes.
#pragma once

#include <cstdint>

namespace dos {

// The longest name a service takes, drive and path included, without its
// terminating zero.
constexpr uint8_t MaxNameLength = 127;
constexpr uint8_t BaseLength = 8, ExtensionLength = 3;
constexpr uint8_t FormLength = BaseLength + ExtensionLength;
// "NAME.EXT" and its zero.
constexpr uint8_t ComponentBytes = BaseLength + 1 + ExtensionLength + 1;

char Upper(char c);

// text[0, length) as DOS keeps a component: upper case, "NAME." as NAME,
// wildcards (* and ?) kept as written when allowed. False when it is not a
// valid 8.3 name (empty base, a field too long, a character DOS refuses).
bool Component(const char *text, uint16_t length, bool wildcards,
               char out[ComponentBytes]);

// The 11-character form of a component: both fields padded with blanks, *
// filling the rest of its field with ?.
void Form(const char *component, char form[FormLength]);
// The component of a form, zero-terminated.
void ComponentOfForm(const char form[FormLength], char out[ComponentBytes]);

// True when name's form matches pattern's: ? matches any character, the
// padding included ("*" matches names without an extension, "*.*" every
// name).
bool Matches(const char pattern[FormLength], const char name[FormLength]);

// True for CON, NUL, AUX, PRN, COM1-9, LPT1-9 and CLOCK$, with or without
// an extension.
bool IsDeviceName(const char *component);

}  // namespace dos
