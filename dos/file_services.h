// INT 21h file services both DOSes give alike, over the open files
// (dos/handles.h) and the file store each supplies (dos/file_store.h).
// Success clears the carry; failure sets it with the DOS error code in AX.
#pragma once

#include "dos/regs.h"

namespace dos {

// 3Dh open name (the caller's text at DS:DX), AL access and sharing: AX
// the handle.
void Int21_3D(Regs &r, const char *name);
void Int21_3E(Regs &r);  // close BX
void Int21_42(Regs &r);  // move BX's pointer by CX:DX from AL: DX:AX
// 4300h get (CX, and AX) or 4301h set (CX) the attributes of name, the
// caller's text at DS:DX.
void Int21_43(Regs &r, const char *name);

}  // namespace dos
