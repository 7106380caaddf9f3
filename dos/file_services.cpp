// INT 21h file services both DOSes give alike.
#include "dos/file_services.h"

#include "disk/machine/pc_facts.h"
#include "dos/far.h"
#include "dos/file_store.h"
#include "dos/files.h"
#include "dos/handles.h"
#include "dos/layout.h"
#include "dos/services.h"

namespace dos {

namespace {

// Reads and writes pass between the store and the caller in pieces of this.
constexpr uint16_t ChunkBytes = 2048;
uint8_t Chunk[ChunkBytes];

// Until a 1Ah, the program's disk transfer area is its PSP's command tail.
bool DtaSet;
CallerBuffer Dta;

// 36h: DOS's ceiling for large disks. Clusters of at most 64 sectors and
// at most FFFFh of them keep the product below 2 GiB, so that no signed
// 32-bit multiply of it turns negative.
constexpr uint16_t MaxSectorsPerCluster = 64;
constexpr uint32_t MaxClusters = 0xFFFF;

void Fail(Regs &r, uint16_t error) {
  r.carry = true;
  r.ax = error;
}

void Succeed(Regs &r, uint16_t ax) {
  r.carry = false;
  r.ax = ax;
}

// The next piece of a count of which done bytes have moved.
uint16_t Piece(uint16_t count, uint16_t done) {
  const uint16_t left = uint16_t(count - done);
  return left < ChunkBytes ? left : ChunkBytes;
}

uint16_t Clusters(uint32_t sectors, uint16_t perCluster) {
  const uint32_t n = sectors / perCluster;
  return uint16_t(n > MaxClusters ? MaxClusters : n);
}

void PutWord(uint8_t *p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}

// The find record (dos/layout.h): the search's state, then the entry.
void FillRecord(const store::Entry &e, uint8_t mask,
                uint8_t record[find::Bytes]) {
  for (uint16_t i = 0; i < find::Bytes; ++i) record[i] = 0;
  record[find::Drive] = e.drive;
  for (uint8_t i = 0; i < FormLength; ++i)
    record[find::Pattern + i] = uint8_t(e.pattern[i]);
  record[find::Mask] = mask;
  PutWord(record + find::Index, e.index);
  record[find::Attributes] = e.attributes;
  PutWord(record + find::Time, e.time);
  PutWord(record + find::Date, e.date);
  PutWord(record + find::Size, uint16_t(e.size));
  PutWord(record + find::Size + 2, uint16_t(e.size >> 16));
  for (uint8_t i = 0; i + 1 < ComponentBytes && e.name[i]; ++i)
    record[find::Name + i] = uint8_t(e.name[i]);
}

void ToDta(const uint8_t *record, uint16_t count) {
  if (DtaSet) return ToCaller(Dta, 0, record, count);
  for (uint16_t i = 0; i < count; ++i)
    SetFarByte(ProgramPsp(), uint16_t(psp::Tail + i), record[i]);
}

}  // namespace

void ResetDta() {
  DtaSet = false;
}

void Int21_1A(Regs &, CallerBuffer dta) {
  Dta = dta;
  DtaSet = true;
}

// The cluster follows the drive's size, as a format sets it once: the
// fewest sectors that keep the clusters within FFFFh, up to 64; past that
// both counts stop at FFFFh. A store's free space above its total (a file
// cut that was there before the drive's size was taken) counts as both.
void Int21_36(Regs &r) {
  uint32_t free, total;
  if (!store::Space(r.dl(), free, total)) {
    r.ax = pc::doserr::NoSuchDrive;
    return;
  }
  if (total < free) total = free;
  uint16_t perCluster = 1;
  while (total / perCluster > MaxClusters && perCluster < MaxSectorsPerCluster)
    perCluster = uint16_t(perCluster * 2);
  r.ax = perCluster;
  r.bx = Clusters(free, perCluster);
  r.cx = pc::SectorBytes;
  r.dx = Clusters(total, perCluster);
}

// An existing file is cut only when the create can give a handle for it;
// the new or cut file carries the attributes given and the archive bit, as
// DOS sets it for every file it writes.
void Int21_3C(Regs &r, const char *name) {
  bool exists;
  if (const uint16_t e = store::FindPlace(name, exists)) return Fail(r, e);
  constexpr uint8_t NoFile = attr::VolumeLabel | attr::Directory;
  if ((r.cx & NoFile) || store::Refuses(ReadWrite))
    return Fail(r, pc::doserr::AccessDenied);
  uint16_t file;
  if (exists) {
    if (store::FoundAttributes() & (attr::ReadOnly | attr::Directory))
      return Fail(r, pc::doserr::AccessDenied);
    if (store::FoundNumber(file) &&
        SharingConflict(file, ReadWrite, Compatibility))
      return Fail(r, pc::doserr::SharingViolation);
  }
  if (!HandleLeft()) return Fail(r, pc::doserr::TooManyOpenFiles);
  const uint8_t attributes = uint8_t((r.cx & attr::Settable) | attr::Archive);
  if (const uint16_t e = store::CreateFound(attributes, file))
    return Fail(r, e);
  uint16_t handle;
  (void)AddOpen(file, ReadWrite, Compatibility, handle);  // one is left
  store::Opened(handle);
  Succeed(r, handle);
}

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

// Short only at the end of the file; a read that fails moves nothing.
void Int21_3F(Regs &r, CallerBuffer buffer) {
  OpenFile *o = OpenOf(r.bx);
  if (!o) return Fail(r, pc::doserr::InvalidHandle);
  if (!Reads(o->access)) return Fail(r, pc::doserr::AccessDenied);
  uint16_t done = 0;
  while (done < r.cx) {
    const uint16_t want = Piece(r.cx, done);
    uint16_t got;
    if (const uint16_t e =
            store::Read(r.bx, o->pointer + done, Chunk, want, got))
      return Fail(r, e);
    ToCaller(buffer, done, Chunk, got);
    done = uint16_t(done + got);
    if (got < want) break;
  }
  o->pointer += done;
  Succeed(r, done);
}

// A full store takes what fits and answers the shorter count without the
// carry, as DOS does. A count of 0 cuts or extends the file at the pointer.
void Int21_40(Regs &r, CallerBuffer buffer) {
  OpenFile *o = OpenOf(r.bx);
  if (!o) return Fail(r, pc::doserr::InvalidHandle);
  if (!Writes(o->access)) return Fail(r, pc::doserr::AccessDenied);
  if (r.cx == 0) {
    if (const uint16_t e = store::SetLength(r.bx, o->pointer))
      return Fail(r, e);
    return Succeed(r, 0);
  }
  uint16_t done = 0;
  while (done < r.cx) {
    const uint16_t want = Piece(r.cx, done);
    FromCaller(Chunk, buffer, done, want);
    uint16_t put;
    if (const uint16_t e =
            store::Write(r.bx, o->pointer + done, Chunk, want, put))
      return Fail(r, e);
    done = uint16_t(done + put);
    if (put < want) break;
  }
  o->pointer += done;
  Succeed(r, done);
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

void Int21_4E(Regs &r, const char *name) {
  const uint8_t mask = uint8_t(r.cx);
  store::Entry entry;
  if (const uint16_t e = store::FindEntry(name, mask, entry)) return Fail(r, e);
  uint8_t record[find::Bytes];
  FillRecord(entry, mask, record);
  ToDta(record, find::Bytes);
  Succeed(r, 0);
}

void Int21_60(Regs &r, const char *name, CallerBuffer full) {
  static char text[store::FullNameBytes];
  if (const uint16_t e = store::FullName(name, text)) return Fail(r, e);
  uint16_t length = 0;
  while (text[length]) ++length;
  ToCaller(full, 0, text, uint16_t(length + 1));
  Succeed(r, 0);
}

}  // namespace dos
