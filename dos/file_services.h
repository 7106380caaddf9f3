// INT 21h file services both DOSes give alike, over the open files
// (dos/handles.h), the file store each supplies (dos/file_store.h) and the
// caller's memory (dos/caller.h). Success clears the carry; failure sets
// it with the DOS error code in AX.
#pragma once

#include <cstdint>

#include "dos/caller.h"
#include "dos/regs.h"

namespace dos {

// A program starts with its disk transfer area at PSP:80h.
void ResetDta();
void Int21_1A(Regs &r, CallerBuffer dta);  // set the disk transfer area
// 36h free space of drive DL (0 the default): AX sectors per cluster, BX
// free clusters, CX bytes per sector, DX all clusters; AX FFFFh alone for
// a drive there is not.
void Int21_36(Regs &r);
// 3Ch create, or cut to nothing, name (the caller's text at DS:DX) with the
// attributes in CX: AX the handle, open for reading and writing.
void Int21_3C(Regs &r, const char *name);
// 3Dh open name (the caller's text at DS:DX), AL access and sharing: AX
// the handle.
void Int21_3D(Regs &r, const char *name);
void Int21_3E(Regs &r);                       // close BX
void Int21_3F(Regs &r, CallerBuffer buffer);  // read CX bytes from BX: AX
void Int21_40(Regs &r, CallerBuffer buffer);  // write CX bytes to BX (0: cut)
void Int21_42(Regs &r);  // move BX's pointer by CX:DX from AL: DX:AX
// 4300h get (CX, and AX) or 4301h set (CX) the attributes of name, the
// caller's text at DS:DX.
void Int21_43(Regs &r, const char *name);
// 4Eh find first of name (the caller's text at DS:DX) with the attribute
// mask in CX: the find record in the disk transfer area.
void Int21_4E(Regs &r, const char *name);
// 60h the full name of name (the caller's text at DS:SI) into full (ES:DI).
void Int21_60(Regs &r, const char *name, CallerBuffer full);

}  // namespace dos
