// The file services over the store: the folder's files, loaded from the CD
// into extended memory at boot, one root directory as drive C:, and the
// files the program changed reported back at its end.
#include "dos/files.h"

#include "disk/machine/machine.h"
#include "dos/file_store.h"
#include "dos/handles.h"
#include "dos/layout.h"
#include "dos/names.h"
#include "pcdos/pcdos.h"

namespace pcdos {

namespace {

constexpr uint32_t Granule = StoreGranule;  // room a file gets beyond its size
using dos::attr::Archive, dos::attr::ReadOnly, dos::attr::Directory,
    dos::attr::VolumeLabel;

struct StoredFile {
  bool used, changed;
  char name[dos::FormLength];  // as a directory entry keeps it
  uint8_t attributes;
  uint32_t size, base, room;
};
StoredFile Files[MaxFiles];
uint32_t StoreEnd;  // the end of extended memory
uint32_t StoreTop;  // the end of the last file's room

uint16_t DtaSegment, DtaOffset;
bool DtaSet;

// The caller's zero-terminated name at DS:DX, at most 127 characters.
void CallerName(char *out, uint16_t offset, uint16_t segment) {
  for (uint8_t i = 0; i < 127; ++i) {
    const char c = char(machine::PeekByte(segment, uint16_t(offset + i)));
    out[i] = c;
    if (!c) return;
  }
  out[127] = 0;
}

// "C:\NAME.EXT", "\NAME.EXT" or "NAME.EXT" (one root directory) into its
// form; badName is the error for a name that is not a valid 8.3 name (02h,
// or 03h for create, as DOS gives them). 0 or the DOS error.
uint16_t ParseName(const char *name, char form[dos::FormLength], bool wildcards,
                   uint16_t badName) {
  if (name[0] && name[1] == ':') {
    if (dos::Upper(name[0]) != 'C') return pc::doserr::PathNotFound;
    name += 2;
  }
  if (*name == '\\' || *name == '/') ++name;
  uint16_t length = 0;
  for (; name[length]; ++length)
    if (name[length] == '\\' || name[length] == '/')
      return pc::doserr::PathNotFound;
  for (uint8_t i = 0; i < dos::FormLength; ++i) form[i] = ' ';
  if (length == 0) return wildcards ? 0 : badName;
  char component[dos::ComponentBytes];
  if (!dos::Component(name, length, wildcards, component)) return badName;
  if (dos::IsDeviceName(component)) return pc::doserr::AccessDenied;
  dos::Form(component, form);
  return 0;
}

// The root holds files only: this mask admits every one.
constexpr uint8_t EveryFile = dos::attr::Hidden | dos::attr::System;

// The first file that matches form and that mask admits (dos/files.h).
StoredFile *Find(const char form[dos::FormLength], uint8_t mask = EveryFile) {
  for (StoredFile &f : Files)
    if (f.used && dos::Matches(form, f.name) &&
        dos::MaskAdmits(mask, f.attributes))
      return &f;
  return nullptr;
}

// A file's number in the handle table (dos/handles.h): its place here.
uint16_t NumberOf(const StoredFile *f) {
  return uint16_t(f - Files);
}

bool SharingConflict(const StoredFile *f, uint8_t access, uint8_t sharing) {
  return dos::SharingConflict(NumberOf(f), access, sharing);
}

uint32_t Free() {
  return StoreEnd - StoreTop;
}

// Room for at least bytes at the store's top; the file moves there when it
// is not the last one already.
bool Grow(StoredFile &f, uint32_t bytes) {
  if (bytes <= f.room) return true;
  if (f.base + f.room == StoreTop) {
    if (f.base + bytes > StoreEnd) return false;
    const uint32_t want = (bytes + Granule - 1) / Granule * Granule;
    f.room = f.base + want <= StoreEnd ? want : StoreEnd - f.base;
    StoreTop = f.base + f.room;
    return true;
  }
  const uint32_t want = (bytes + Granule - 1) / Granule * Granule;
  if (want > Free()) return false;
  const uint32_t to = StoreTop;
  for (uint32_t done = 0; done < f.size; done += BounceBytes) {
    const uint16_t words = uint16_t((BounceBytes / 2));
    if (!MoveWords(LinearOf(Bounce), f.base + done, words) ||
        !MoveWords(to + done, LinearOf(Bounce), words))
      return false;
  }
  f.base = to;
  f.room = want;
  StoreTop = to + want;
  return true;
}

StoredFile *NewFile(const char form[dos::FormLength], uint8_t attributes) {
  for (StoredFile &f : Files) {
    if (f.used) continue;
    f = {};
    f.used = true;
    for (uint8_t i = 0; i < dos::FormLength; ++i) f.name[i] = form[i];
    f.attributes = attributes;
    f.base = StoreTop;
    f.room = 0;
    return &f;
  }
  return nullptr;
}

// The open of handle and its file, or null.
dos::OpenFile *Handle(uint16_t handle, StoredFile *&file) {
  dos::OpenFile *o = dos::OpenOf(handle);
  if (o) file = &Files[o->file];
  return o;
}

void GiveHandle(StoredFile *f, uint8_t access, uint8_t sharing) {
  uint16_t handle;
  if (const uint16_t e = dos::AddOpen(NumberOf(f), access, sharing, handle))
    return Fail(e);
  Succeed();
  SetAx(handle);
}

// The name at DS:DX parsed; false (and the error given) when it is bad.
bool NameOfCaller(char form[dos::FormLength], bool wildcards,
                  uint16_t badName) {
  char text[128];
  CallerName(text, Dx(), pcdos_frame.ds);
  const uint16_t e = ParseName(text, form, wildcards, badName);
  if (e) Fail(e);
  return e == 0;
}

// Bytes between the file at position and the caller's buffer at DS:DX,
// through the bounce buffer; an odd end is kept by reading its word first.
bool Transfer(StoredFile &f, uint32_t position, uint16_t count, bool write) {
  uint16_t done = 0;
  while (done < count) {
    const uint16_t n =
        count - done < BounceBytes ? uint16_t(count - done) : BounceBytes - 2;
    const uint16_t words = uint16_t((n + 1) / 2);
    const uint32_t at = f.base + position + done;
    const uint16_t offset = uint16_t(Dx() + done);
    if (write) {
      if ((n & 1) && !MoveWords(LinearOf(Bounce + n - 1), at + n - 1, 1))
        return false;
      machine::CopyFromFar(Bounce, pcdos_frame.ds, offset, n);
      if (!MoveWords(at, LinearOf(Bounce), words)) return false;
    } else {
      if (!MoveWords(LinearOf(Bounce), at, words)) return false;
      machine::CopyToFar(pcdos_frame.ds, offset, Bounce, n);
    }
    done = uint16_t(done + n);
  }
  return true;
}

}  // namespace

void LoadStore() {
  dos::ClearHandles();
  uint16_t kib = 0x8800;
  asm volatile("pushl %%ebp\n\tint $0x15\n\tpopl %%ebp"
               : "+a"(kib)
               :
               : "ebx", "ecx", "edx", "esi", "edi", "memory");
  StoreEnd = 0x100000 + uint32_t(kib) * 1024;
  StoreTop = StoreBase;
  if (StoreEnd <= StoreBase) FailRun("no extended memory for the files");
  for (uint8_t i = 0; i < Run.fileCount && i < MaxFiles; ++i) {
    const RunFile &r = Run.files[i];
    char form[dos::FormLength];
    dos::Form(r.name, form);
    StoredFile *f = NewFile(form, r.attributes);
    if (!f || !Grow(*f, r.size ? r.size : 1)) FailRun("the files do not fit");
    f->size = r.size;
    constexpr uint16_t PerRead = BounceBytes / CdSectorBytes;
    for (uint32_t done = 0, sector = r.sector; done < r.size;
         done += BounceBytes, sector += PerRead) {
      if (!ReadCd(sector, PerRead, Bounce)) FailRun("the CD could not be read");
      if (!MoveWords(f->base + done, LinearOf(Bounce), BounceBytes / 2))
        FailRun("extended memory could not be written");
    }
  }
}

// One File record for every file the program created or changed.
void ReportChangedFiles() {
  for (StoredFile &f : Files) {
    if (!f.used || !f.changed) continue;
    char text[dos::ComponentBytes];
    dos::ComponentOfForm(f.name, text);
    BeginRecord(File);
    PutHex(f.attributes);
    PutHex(f.size);
    PutByte(' ');
    PutText(text);
    EndLine();
    for (uint32_t done = 0; done < f.size; done += BounceBytes) {
      const uint32_t left = f.size - done;
      const uint16_t n = left < BounceBytes ? uint16_t(left) : BounceBytes;
      if (!MoveWords(LinearOf(Bounce), f.base + done, uint16_t((n + 1) / 2)))
        FailRun("extended memory could not be read");
      for (uint16_t i = 0; i < n; ++i) PutByte(Bounce[i]);
    }
  }
}

const char *CallerText() {
  static char text[128];
  CallerName(text, Dx(), pcdos_frame.ds);
  return text;
}

void Int21_1A() {
  DtaSegment = pcdos_frame.ds;
  DtaOffset = Dx();
  DtaSet = true;
}

// 36h: drive 0 (default) or 3 (C:); 32 KiB clusters of 512-byte sectors.
void Int21_36() {
  const uint8_t drive = uint8_t(Dx());
  if (drive != 0 && drive != 3) {
    SetAx(0xFFFF);
    return;
  }
  constexpr uint32_t Cluster = 64 * 512;
  const uint32_t total = (StoreEnd - StoreBase) / Cluster;
  const uint32_t free = Free() / Cluster;
  SetAx(64);
  SetBx(uint16_t(free > 0xFFFF ? 0xFFFF : free));
  SetCx(512);
  SetDx(uint16_t(total > 0xFFFF ? 0xFFFF : total));
}

// 3Ch: a new or truncated file carries the attributes given, and the
// archive bit as DOS sets it for every file it writes.
void Int21_3C() {
  char form[dos::FormLength];
  if (!NameOfCaller(form, false, pc::doserr::PathNotFound)) return;
  if (Cx() & (VolumeLabel | Directory)) return Fail(pc::doserr::AccessDenied);
  StoredFile *f = Find(form);
  if (f && (f->attributes & ReadOnly)) return Fail(pc::doserr::AccessDenied);
  if (f && SharingConflict(f, dos::ReadWrite, dos::Compatibility))
    return Fail(pc::doserr::SharingViolation);
  if (!f) f = NewFile(form, 0);
  if (!f) return Fail(pc::doserr::AccessDenied);
  f->attributes = uint8_t((Cx() & dos::attr::Settable) | Archive);
  f->size = 0;
  f->changed = true;
  GiveHandle(f, dos::ReadWrite, dos::Compatibility);
}

void Int21_3F() {
  StoredFile *file;
  dos::OpenFile *o = Handle(Bx(), file);
  if (!o) return Fail(pc::doserr::InvalidHandle);
  if (!dos::Reads(o->access)) return Fail(pc::doserr::AccessDenied);
  StoredFile &f = *file;
  const uint32_t left = o->pointer < f.size ? f.size - o->pointer : 0;
  const uint16_t n = left < Cx() ? uint16_t(left) : Cx();
  if (!Transfer(f, o->pointer, n, false)) return Fail(pc::doserr::AccessDenied);
  o->pointer += n;
  Succeed();
  SetAx(n);
}

// 40h: a count of 0 sets the file's end at the position; a full store
// writes what fits.
void Int21_40() {
  StoredFile *file;
  dos::OpenFile *o = Handle(Bx(), file);
  if (!o) return Fail(pc::doserr::InvalidHandle);
  if (!dos::Writes(o->access)) return Fail(pc::doserr::AccessDenied);
  StoredFile &f = *file;
  f.changed = true;
  if (Cx() == 0) {
    if (!Grow(f, o->pointer)) return Fail(pc::doserr::AccessDenied);
    f.size = o->pointer;
    Succeed();
    SetAx(0);
    return;
  }
  uint32_t end = o->pointer + Cx();
  while (end > o->pointer && !Grow(f, end)) --end;
  const uint16_t n = uint16_t(end - o->pointer);
  if (!Transfer(f, o->pointer, n, true)) return Fail(pc::doserr::AccessDenied);
  o->pointer += n;
  if (o->pointer > f.size) f.size = o->pointer;
  Succeed();
  SetAx(n);
}

// 4Eh: the first match the mask in CX admits, in the DTA (attribute,
// time, date, size, name).
void Int21_4E() {
  char form[dos::FormLength];
  if (!NameOfCaller(form, true, pc::doserr::FileNotFound)) return;
  StoredFile *f = Find(form, uint8_t(Cx()));
  if (!f) return Fail(pc::doserr::NoMoreFiles);
  const uint16_t seg = DtaSet ? DtaSegment : ProgramSegment;
  const uint16_t off = DtaSet ? DtaOffset : 0x80;
  uint8_t entry[dos::find::Bytes] = {};
  entry[dos::find::Attributes] = f->attributes;
  entry[dos::find::Date] = uint8_t(dos::find::NoDate);
  for (uint8_t i = 0; i < 4; ++i)
    entry[dos::find::Size + i] = uint8_t(f->size >> (8 * i));
  dos::ComponentOfForm(f->name,
                       reinterpret_cast<char *>(entry + dos::find::Name));
  machine::CopyToFar(seg, off, entry, sizeof entry);
  Succeed();
}

// 60h: the full name: drive, root and the name in upper case.
void Int21_60() {
  char text[128];
  CallerName(text, Low16(pcdos_frame.esi), pcdos_frame.ds);
  char form[dos::FormLength];
  if (uint16_t e = ParseName(text, form, true, pc::doserr::FileNotFound))
    return Fail(e);
  char full[16] = "C:\\";
  dos::ComponentOfForm(form, full + 3);
  machine::CopyToFar(pcdos_frame.es, Low16(pcdos_frame.edi), full, sizeof full);
  Succeed();
}

}  // namespace pcdos

namespace dos::store {

int64_t Size(uint16_t handle) {
  return pcdos::Files[OpenOf(handle)->file].size;
}

namespace {
pcdos::StoredFile *Found;  // for the service that asked
}  // namespace

uint16_t Find(const char *name) {
  char form[FormLength];
  Found = nullptr;
  if (const uint16_t e =
          pcdos::ParseName(name, form, false, pc::doserr::FileNotFound))
    return e;
  Found = pcdos::Find(form);
  return Found ? 0 : pc::doserr::FileNotFound;
}

uint8_t FoundAttributes() {
  return Found->attributes;
}

uint16_t SetFoundAttributes(uint8_t attributes) {
  Found->attributes = attributes;
  Found->changed = true;
  return 0;
}

uint16_t Refuses(uint8_t) {
  return 0;
}

bool FoundNumber(uint16_t &file) {
  file = pcdos::NumberOf(Found);
  return true;
}

uint16_t OpenFound(uint8_t, uint16_t &file) {
  file = pcdos::NumberOf(Found);
  return 0;
}

// The pointer is the open's alone, and an open holds nothing here.
void Moved(uint16_t, uint32_t) {}
void Closing(uint16_t) {}
void Opened(uint16_t) {}

}  // namespace dos::store
