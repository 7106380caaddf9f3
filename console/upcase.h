// Upper-casing of keys and texts: only a to z change; code-page letters above
// 7Fh and every other byte stay as they are.
#pragma once

#include "runtime/bstring.h"
#include "runtime/variant.h"

namespace console {

// The text with a to z upper-cased.
runtime::BString UpcaseText(const runtime::BString &text);

// The character with a to z upper-cased (drvclone's key comparisons).
char UpcaseKey(char c);

}  // namespace console
