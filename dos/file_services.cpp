// INT 21h file services both DOSes give alike.
#include "dos/file_services.h"

#include "disk/machine/pc_facts.h"
#include "dos/file_store.h"
#include "dos/files.h"
#include "dos/handles.h"

namespace dos {

namespace {

void Fail(Regs &r, uint16_t error) {
  r.carry = true;
  r.ax = error;
}

}  // namespace

void Int21_3D(Regs &r, const char *name) {
  if (!ValidOpenMode(r.al())) return Fail(r, pc::doserr::InvalidAccess);
  const uint8_t access = AccessOf(r.al()), sharing = SharingOf(r.al());
  if (const uint16_t e = store::Find(name)) return Fail(r, e);
  if (const uint16_t e = store::Refuses(access)) return Fail(r, e);
  if (Writes(access) && (store::FoundAttributes() & attr::ReadOnly))
    return Fail(r, pc::doserr::AccessDenied);
  uint16_t file;
  if (store::FoundNumber(file) && SharingConflict(file, access, sharing))
    return Fail(r, pc::doserr::SharingViolation);
  if (!HandleLeft()) return Fail(r, pc::doserr::TooManyOpenFiles);
  if (const uint16_t e = store::OpenFound(access, file)) return Fail(r, e);
  uint16_t handle;
  (void)AddOpen(file, access, sharing, handle);  // one is left, as checked
  store::Opened(handle);
  r.carry = false;
  r.ax = handle;
}

void Int21_3E(Regs &r) {
  if (!OpenOf(r.bx)) return Fail(r, pc::doserr::InvalidHandle);
  store::Closing(r.bx);
  RemoveOpen(r.bx);
  r.carry = false;
}

void Int21_42(Regs &r) {
  OpenFile *o = OpenOf(r.bx);
  if (!o) return Fail(r, pc::doserr::InvalidHandle);
  uint32_t target;
  if (const uint16_t e =
          SeekTarget(r.al(), r.cx, r.dx, o->pointer, store::Size(r.bx), target))
    return Fail(r, e);
  o->pointer = target;
  store::Moved(r.bx, target);
  r.carry = false;
  r.ax = uint16_t(target);
  r.dx = uint16_t(target >> 16);
}

void Int21_43(Regs &r, const char *name) {
  if (r.al() > 1) return Fail(r, pc::doserr::InvalidFunction);
  if (const uint16_t e = store::Find(name)) return Fail(r, e);
  r.carry = false;
  if (r.al() == 0) {
    r.cx = store::FoundAttributes();
    r.ax = r.cx;
    return;
  }
  if (r.cx & ~uint16_t(attr::Settable))
    return Fail(r, pc::doserr::AccessDenied);
  if (const uint16_t e = store::SetFoundAttributes(uint8_t(r.cx))) Fail(r, e);
}

}  // namespace dos
