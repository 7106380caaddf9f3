// The file services over the store: the folder's files, loaded from the CD
// into extended memory at boot, one root directory as drive C:, and the
// files the program changed reported back at its end.
#include "dos/files.h"

#include "disk/machine/machine.h"
#include "dos/caller.h"
#include "dos/file_store.h"
#include "dos/handles.h"
#include "dos/layout.h"
#include "dos/names.h"
#include "pcdos/pcdos.h"

namespace pcdos {

namespace {

constexpr uint32_t Granule = StoreGranule;  // room a file gets beyond its size

struct StoredFile {
  bool used, changed;
  char name[dos::FormLength];  // as a directory entry keeps it
  uint8_t attributes;
  uint32_t size, base, room;
};
StoredFile Files[MaxFiles];
uint32_t StoreEnd;  // the end of extended memory
uint32_t StoreTop;  // the end of the last file's room

// "C:\NAME.EXT", "\NAME.EXT" or "NAME.EXT" (one root directory) into its
// form; badName is the error for a name that is not a valid 8.3 name (02h,
// or 03h for create, as DOS gives them). 0 or the DOS error.
uint16_t ParseName(const char *name, char form[dos::FormLength], bool wildcards,
                   uint16_t badName) {
  for (uint16_t i = 0; name[i]; ++i)
    if (i == dos::MaxNameLength) return pc::doserr::PathNotFound;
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

// Bytes between extended memory at linear and the DOS's own memory, by
// words through the firmware's block move; the odd last byte by its word,
// so that the byte after it stays as it was.
uint16_t OddWord;

bool Load(void *to, uint32_t linear, uint16_t count) {
  if (count / 2 && !MoveWords(LinearOf(to), linear, uint16_t(count / 2)))
    return false;
  if (!(count & 1)) return true;
  if (!MoveWords(LinearOf(&OddWord), linear + count - 1, 1)) return false;
  static_cast<uint8_t *>(to)[count - 1] = uint8_t(OddWord);
  return true;
}

bool Store(uint32_t linear, const void *from, uint16_t count) {
  if (count / 2 && !MoveWords(linear, LinearOf(from), uint16_t(count / 2)))
    return false;
  if (!(count & 1)) return true;
  const uint32_t last = linear + count - 1;
  if (!MoveWords(LinearOf(&OddWord), last, 1)) return false;
  OddWord = uint16_t((OddWord & 0xFF00) |
                     static_cast<const uint8_t *>(from)[count - 1]);
  return MoveWords(last, LinearOf(&OddWord), 1);
}

StoredFile &FileOf(uint16_t handle) {
  return Files[dos::OpenOf(handle)->file];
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

const char *CallerText(const dos::Regs &r, uint16_t offset) {
  // One character more than a name may have: ParseName refuses it whole
  // rather than take the first part of it for another name.
  static char text[dos::MaxNameLength + 2];
  for (uint8_t i = 0; i <= dos::MaxNameLength; ++i) {
    text[i] = char(machine::PeekByte(r.ds, uint16_t(offset + i)));
    if (!text[i]) return text;
  }
  text[dos::MaxNameLength + 1] = 0;
  return text;
}

dos::CallerBuffer CallerAtDsDx(const dos::Regs &r) {
  return {uint32_t(r.ds) << 16 | r.dx};
}

}  // namespace pcdos

namespace dos::store {

int64_t Size(uint16_t handle) {
  return pcdos::FileOf(handle).size;
}

uint16_t Read(uint16_t handle, uint32_t position, void *to, uint16_t count,
              uint16_t &read) {
  const pcdos::StoredFile &f = pcdos::FileOf(handle);
  const uint32_t left = position < f.size ? f.size - position : 0;
  const uint16_t n = left < count ? uint16_t(left) : count;
  if (!pcdos::Load(to, f.base + position, n)) return pc::doserr::AccessDenied;
  read = n;
  return 0;
}

// The file takes the most of count its room can grow to.
uint16_t Write(uint16_t handle, uint32_t position, const void *from,
               uint16_t count, uint16_t &written) {
  pcdos::StoredFile &f = pcdos::FileOf(handle);
  f.changed = true;
  uint32_t end = position + count;
  while (end > position && !pcdos::Grow(f, end)) --end;
  const uint16_t n = uint16_t(end - position);
  if (!pcdos::Store(f.base + position, from, n))
    return pc::doserr::AccessDenied;
  if (end > f.size) f.size = end;
  written = n;
  return 0;
}

uint16_t SetLength(uint16_t handle, uint32_t length) {
  pcdos::StoredFile &f = pcdos::FileOf(handle);
  f.changed = true;
  if (!pcdos::Grow(f, length)) return pc::doserr::AccessDenied;
  f.size = length;
  return 0;
}

// Drive 0 (the default) or 3 (C:): extended memory above the store's base.
bool Space(uint8_t drive, uint32_t &freeSectors, uint32_t &totalSectors) {
  if (drive != 0 && drive != 3) return false;
  freeSectors = pcdos::Free() / pc::SectorBytes;
  totalSectors = (pcdos::StoreEnd - pcdos::StoreBase) / pc::SectorBytes;
  return true;
}

// One root directory of files with no time of their own: the record gives
// 1 January 1980.
uint16_t FindEntry(const char *name, uint8_t mask, Entry &entry) {
  if (const uint16_t e =
          pcdos::ParseName(name, entry.pattern, true, pc::doserr::FileNotFound))
    return e;
  if (entry.pattern[0] == ' ') return pc::doserr::PathNotFound;  // "C:\"
  const pcdos::StoredFile *f = pcdos::Find(entry.pattern, mask);
  if (!f) return pc::doserr::NoMoreFiles;
  entry.drive = 3;
  entry.index = pcdos::NumberOf(f);
  entry.attributes = f->attributes;
  entry.size = f->size;
  ComponentOfForm(f->name, entry.name);
  return 0;
}

namespace {
pcdos::StoredFile *Found;     // for the service that asked
char PlacedForm[FormLength];  // FindPlace's, for a file not there yet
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

uint16_t FindPlace(const char *name, bool &exists) {
  Found = nullptr;
  if (const uint16_t e =
          pcdos::ParseName(name, PlacedForm, false, pc::doserr::PathNotFound))
    return e;
  Found = pcdos::Find(PlacedForm);
  exists = Found != nullptr;
  return 0;
}

// A root directory whose entries are all taken has no room: 05h.
uint16_t CreateFound(uint8_t attributes, uint16_t &file) {
  if (!Found) Found = pcdos::NewFile(PlacedForm, 0);
  if (!Found) return pc::doserr::AccessDenied;
  Found->attributes = attributes;
  Found->size = 0;
  Found->changed = true;
  file = pcdos::NumberOf(Found);
  return 0;
}

// Drive, root and the name in upper case.
uint16_t FullName(const char *name, char full[FullNameBytes]) {
  char form[FormLength];
  if (const uint16_t e =
          pcdos::ParseName(name, form, true, pc::doserr::FileNotFound))
    return e;
  full[0] = 'C';
  full[1] = ':';
  full[2] = '\\';
  ComponentOfForm(form, full + 3);
  return 0;
}

// The pointer is the open's alone, and an open holds nothing here.
void Moved(uint16_t, uint32_t) {}
void Closing(uint16_t) {}
void Opened(uint16_t) {}

}  // namespace dos::store

namespace dos {

// The caller's buffer at its far address, segment in the high word.
void ToCaller(CallerBuffer buffer, uint16_t at, const void *from,
              uint16_t count) {
  machine::CopyToFar(uint16_t(buffer.address >> 16),
                     uint16_t(buffer.address + at), from, count);
}

void FromCaller(void *to, CallerBuffer buffer, uint16_t at, uint16_t count) {
  machine::CopyFromFar(to, uint16_t(buffer.address >> 16),
                       uint16_t(buffer.address + at), count);
}

}  // namespace dos
