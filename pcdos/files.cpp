// The file services over the store: the folder's files, loaded from the CD
// into extended memory at boot, one root directory as drive C:, and the
// files the program changed reported back at its end.
#include "disk/machine/machine.h"
#include "pcdos/pcdos.h"

namespace pcdos {

namespace {

constexpr uint32_t Granule = StoreGranule;  // room a file gets beyond its size
constexpr uint8_t Archive = 0x20, ReadOnly = 0x01, Directory = 0x10,
                  VolumeLabel = 0x08;
constexpr uint16_t FirstHandle = 5;
constexpr uint8_t MaxOpen = 8;

struct StoredFile {
  bool used, changed;
  char name[11];  // as a directory entry keeps it: name and extension
  uint8_t attributes;
  uint32_t size, base, room;
};
StoredFile Files[MaxFiles];
uint32_t StoreEnd;  // the end of extended memory
uint32_t StoreTop;  // the end of the last file's room

struct OpenFile {
  StoredFile *file;
  uint8_t access;
  uint32_t position;
};
OpenFile Open[MaxOpen];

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

char Upper(char c) {
  return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

// "C:\NAME.EXT", "\NAME.EXT" or "NAME.EXT" into directory form; wildcards
// become '?' when allowed. 0 or the DOS error.
uint16_t ParseName(const char *name, char form[11], bool wildcards) {
  if (name[0] && name[1] == ':') {
    if (Upper(name[0]) != 'C') return err::PathNotFound;
    name += 2;
  }
  if (*name == '\\' || *name == '/') ++name;
  for (uint8_t i = 0; i < 11; ++i) form[i] = ' ';
  uint8_t at = 0, limit = 8;
  bool any = false;
  for (; *name; ++name) {
    const char c = Upper(*name);
    if (c == '\\' || c == '/') return err::PathNotFound;
    if (c == '.') {
      if (limit == 11) return err::FileNotFound;
      at = 8;
      limit = 11;
      continue;
    }
    if ((c == '*' || c == '?') && !wildcards) return err::FileNotFound;
    if (c == '*') {
      while (at < limit) form[at++] = '?';
      continue;
    }
    if (uint8_t(c) <= ' ' || c == '"' || c == '+' || c == ',' || c == ';' ||
        c == '=' || c == '[' || c == ']' || c == '|' || c == '<' || c == '>')
      return err::FileNotFound;
    if (at < limit) form[at++] = c;
    any = true;
  }
  return any || wildcards ? 0 : err::FileNotFound;
}

bool Matches(const char pattern[11], const char name[11]) {
  for (uint8_t i = 0; i < 11; ++i)
    if (pattern[i] != '?' && pattern[i] != name[i]) return false;
  return true;
}

StoredFile *Find(const char form[11]) {
  for (StoredFile &f : Files)
    if (f.used && Matches(form, f.name)) return &f;
  return nullptr;
}

void FormFromText(const char *text, char form[11]) {
  ParseName(text, form, false);
}

// "NAME.EXT" from the directory form.
void TextOfForm(const char form[11], char *out) {
  uint8_t n = 0;
  for (uint8_t i = 0; i < 8 && form[i] != ' '; ++i) out[n++] = form[i];
  if (form[8] != ' ') {
    out[n++] = '.';
    for (uint8_t i = 8; i < 11 && form[i] != ' '; ++i) out[n++] = form[i];
  }
  out[n] = 0;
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

StoredFile *NewFile(const char form[11], uint8_t attributes) {
  for (StoredFile &f : Files) {
    if (f.used) continue;
    f = {};
    f.used = true;
    for (uint8_t i = 0; i < 11; ++i) f.name[i] = form[i];
    f.attributes = attributes;
    f.base = StoreTop;
    f.room = 0;
    return &f;
  }
  return nullptr;
}

OpenFile *Handle(uint16_t handle) {
  if (handle < FirstHandle || handle >= FirstHandle + MaxOpen) return nullptr;
  OpenFile &o = Open[handle - FirstHandle];
  return o.file ? &o : nullptr;
}

void GiveHandle(StoredFile *f, uint8_t access) {
  for (uint8_t i = 0; i < MaxOpen; ++i) {
    if (Open[i].file) continue;
    Open[i] = {f, access, 0};
    Succeed();
    SetAx(uint16_t(FirstHandle + i));
    return;
  }
  Fail(err::TooManyOpen);
}

// The name at DS:DX parsed; false (and the error given) when it is bad.
bool NameOfCaller(char form[11], bool wildcards) {
  char text[128];
  CallerName(text, Dx(), pcdos_frame.ds);
  const uint16_t e = ParseName(text, form, wildcards);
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
    char form[11];
    FormFromText(r.name, form);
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
    char text[13];
    TextOfForm(f.name, text);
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

void Int21_3C() {
  char form[11];
  if (!NameOfCaller(form, false)) return;
  StoredFile *f = Find(form);
  if (f && (f->attributes & ReadOnly)) return Fail(err::AccessDenied);
  if (!f) f = NewFile(form, 0);
  if (!f) return Fail(err::AccessDenied);
  f->attributes = uint8_t((Cx() & 0x07) | Archive);
  f->size = 0;
  f->changed = true;
  GiveHandle(f, 2);
}

void Int21_3D() {
  char form[11];
  if (!NameOfCaller(form, false)) return;
  StoredFile *f = Find(form);
  if (!f) return Fail(err::FileNotFound);
  const uint8_t access = Al() & 7;
  if (access > 2) return Fail(err::InvalidAccess);
  if (access != 0 && (f->attributes & ReadOnly)) return Fail(err::AccessDenied);
  GiveHandle(f, access);
}

void Int21_3E() {
  OpenFile *o = Handle(Bx());
  if (!o) return Fail(err::InvalidHandle);
  o->file = nullptr;
  Succeed();
}

void Int21_3F() {
  OpenFile *o = Handle(Bx());
  if (!o) return Fail(err::InvalidHandle);
  if (o->access == 1) return Fail(err::AccessDenied);
  StoredFile &f = *o->file;
  const uint32_t left = o->position < f.size ? f.size - o->position : 0;
  const uint16_t n = left < Cx() ? uint16_t(left) : Cx();
  if (!Transfer(f, o->position, n, false)) return Fail(err::AccessDenied);
  o->position += n;
  Succeed();
  SetAx(n);
}

// 40h: a count of 0 sets the file's end at the position; a full store
// writes what fits.
void Int21_40() {
  OpenFile *o = Handle(Bx());
  if (!o) return Fail(err::InvalidHandle);
  if (o->access == 0) return Fail(err::AccessDenied);
  StoredFile &f = *o->file;
  f.changed = true;
  if (Cx() == 0) {
    if (!Grow(f, o->position)) return Fail(err::AccessDenied);
    f.size = o->position;
    Succeed();
    SetAx(0);
    return;
  }
  uint32_t end = o->position + Cx();
  while (end > o->position && !Grow(f, end)) --end;
  const uint16_t n = uint16_t(end - o->position);
  if (!Transfer(f, o->position, n, true)) return Fail(err::AccessDenied);
  o->position += n;
  if (o->position > f.size) f.size = o->position;
  Succeed();
  SetAx(n);
}

void Int21_42() {
  OpenFile *o = Handle(Bx());
  if (!o) return Fail(err::InvalidHandle);
  const uint32_t offset = (uint32_t(Cx()) << 16) | Dx();
  uint32_t origin = 0;
  if (Al() == 1)
    origin = o->position;
  else if (Al() == 2)
    origin = o->file->size;
  else if (Al() != 0)
    return Fail(err::InvalidFunction);
  o->position = origin + offset;
  Succeed();
  SetAx(uint16_t(o->position));
  SetDx(uint16_t(o->position >> 16));
}

void Int21_43() {
  char form[11];
  if (!NameOfCaller(form, false)) return;
  StoredFile *f = Find(form);
  if (!f) return Fail(err::FileNotFound);
  if (Al() == 0) {
    Succeed();
    SetCx(f->attributes);
  } else if (Al() == 1) {
    if (Cx() & (Directory | VolumeLabel)) return Fail(err::AccessDenied);
    f->attributes = uint8_t(Cx() & 0x27);
    f->changed = true;
    Succeed();
  } else {
    Fail(err::InvalidFunction);
  }
}

// 4Eh: the first match in the DTA (attribute, time, date, size, name).
void Int21_4E() {
  char form[11];
  if (!NameOfCaller(form, true)) return;
  StoredFile *f = Find(form);
  if (!f) return Fail(err::NoMoreFiles);
  const uint16_t seg = DtaSet ? DtaSegment : ProgramSegment;
  const uint16_t off = DtaSet ? DtaOffset : 0x80;
  uint8_t entry[43] = {};
  entry[0x15] = f->attributes;
  entry[0x18] = 0x21;  // 1 January 1980
  entry[0x1A] = uint8_t(f->size);
  entry[0x1B] = uint8_t(f->size >> 8);
  entry[0x1C] = uint8_t(f->size >> 16);
  entry[0x1D] = uint8_t(f->size >> 24);
  TextOfForm(f->name, reinterpret_cast<char *>(entry + 0x1E));
  machine::CopyToFar(seg, off, entry, sizeof entry);
  Succeed();
}

// 60h: the full name: drive, root and the name in upper case.
void Int21_60() {
  char text[128];
  CallerName(text, Low16(pcdos_frame.esi), pcdos_frame.ds);
  char form[11];
  if (uint16_t e = ParseName(text, form, true)) return Fail(e);
  char full[16] = "C:\\";
  TextOfForm(form, full + 3);
  machine::CopyToFar(pcdos_frame.es, Low16(pcdos_frame.edi), full, sizeof full);
  Succeed();
}

}  // namespace pcdos
