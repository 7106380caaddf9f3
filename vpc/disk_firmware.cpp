// Interrupt 13h. The status codes and the condition behind each are in
// disk_status.h; the order of the checks is that of a real BIOS: the drive,
// the count, the medium, a floppy buffer's DMA boundary, then each sector's
// address and its faults.
#include "vpc/disk_firmware.h"

#include <cstring>

#include "vpc/disk_status.h"
#include "vpc/drive.h"
#include "vpc/memory.h"
#include "vpc/sector_outcomes.h"

namespace vpc {

namespace {

// Ends a call: AH status, carry for every failure, the status kept in the
// firmware data area as the BIOS keeps it.
void Finish(Regs &r, uint8_t drive, uint8_t status) {
  r.ax = uint16_t(status << 8 | (r.ax & 0xFF));
  r.carry = status != disk_status::Ok;
  WriteByte(bda::Segment,
            pc::drive::IsFloppy(drive) ? bda::FloppyStatus : bda::DiskStatus,
            status);
}

// A drive that is not there: the floppy controller times out, the hard-disk
// firmware refuses the drive number.
uint8_t MissingDriveStatus(uint8_t number) {
  return pc::drive::IsFloppy(number) ? disk_status::Timeout
                                     : disk_status::BadCommand;
}

uint8_t MediaStatus(const Drive &d, bool write) {
  switch (d.media) {
    case Media::Absent:
      return d.IsFloppy() ? disk_status::Timeout : disk_status::NotReady;
    case Media::Unformatted:
      return disk_status::AddressMarkNotFound;
    case Media::WriteProtected:
      return write ? disk_status::WriteProtected : disk_status::Ok;
    case Media::Present:
      break;
  }
  if (write && d.store->ReadOnly()) return disk_status::WriteProtected;
  return disk_status::Ok;
}

// Floppies use CH alone: their firmware has no cylinder bits in CL.
Chs Decode(const Drive &d, const Regs &r) {
  Chs at;
  at.cylinder = d.IsFloppy() ? r.ch() : uint16_t((r.cl() & 0xC0) << 2 | r.ch());
  at.head = r.dh();
  at.sector = r.cl() & 0x3F;
  return at;
}

// The floppy controller moves its data by DMA, which cannot cross a 64 KiB
// physical boundary; the hard drives of this PC move theirs through ports.
bool CrossesDmaBoundary(const Drive &d, const Regs &r, uint8_t count) {
  return d.IsFloppy() && pc::dma::Crosses(Wrap(Linear(r.es, r.bx)),
                                          uint32_t(count) * pc::SectorBytes);
}

enum class Mode : uint8_t { Read, Write, Verify };

// What a sector that did not move reports, unless its fault names a status.
template <Mode mode>
constexpr uint8_t MediumFailure() {
  return mode == Mode::Write ? disk_status::WriteFault : disk_status::DataError;
}

// A floppy's writes stay behind no further than its track: the write of a
// track's last sector waits until the track is on the medium, and fails
// while sectors the medium refused are left lost. So a floppy that refuses
// a sector fails a write of the pass, as it does on DOS, and the program
// says so and stops, instead of finishing as if every sector were written.
bool FloppyTrackLanded(Drive &d, Chs at) {
  if (!d.IsFloppy() || d.bytes || at.sector != d.geometry.sectors) return true;
  d.store->Push();
  return d.store->Lost().count == 0;
}

// Moves one sector; a fault moves its partial bytes and fails.
template <Mode mode>
uint8_t TransferSector(Drive &d, Chs at, uint8_t *buffer) {
  constexpr bool write = mode == Mode::Write;
  if (!Addressable(d, at)) return disk_status::SectorNotFound;
  const uint64_t lba = LinearSector(d, at);
  const Fault *fault = d.faults.empty() ? nullptr : FaultFor(d, at, write);
  const size_t bytes =
      fault ? (fault->partialBytes < pc::SectorBytes ? fault->partialBytes
                                                     : pc::SectorBytes)
            : pc::SectorBytes;
  const bool moved = write ? WriteMedium(d, lba, buffer, bytes)
                           : ReadMedium(d, lba, buffer, bytes);
  if (!moved) return MediumFailure<mode>();
  if (write && !FloppyTrackLanded(d, at)) return MediumFailure<mode>();
  if (!fault) return disk_status::Ok;
  if (fault->status) return fault->status;
  return MediumFailure<mode>();
}

// A verify reads each sector and drops its bytes; its outcomes are not the
// program's transfers and are not noted.
template <Mode mode>
void Note(uint8_t number, const Drive &d, Chs at, bool ok) {
  if (mode != Mode::Verify)
    NoteSectorOutcome(number, d.geometry, at, mode == Mode::Write, ok);
}

template <Mode mode>
void NoteRefused(uint8_t number, const Drive &d, Chs at, uint8_t count) {
  if (mode != Mode::Verify)
    NoteRefusedSectors(number, d.geometry, at, count, mode == Mode::Write);
}

// The call of nearly every sector of a pass: one sector of a hard drive
// with its medium in and no fault mapped, at an address it has. Every
// check of the full path but the medium's outcome passes for it.
template <Mode mode>
[[gnu::always_inline]] inline bool OneSimpleSector(const Drive *d,
                                                   const Regs &r, Chs &at) {
  if (!d || r.al() != 1 || d->IsFloppy() || d->media != Media::Present ||
      !d->faults.empty())
    return false;
  if (mode == Mode::Write && d->store->ReadOnly()) return false;
  at = Decode(*d, r);
  return Addressable(*d, at);
}

// 02h, 03h and 04h: AL sectors from CX/DH on DL. AL comes back as the
// number of sectors transferred before a failure. One copy per function,
// so that none of a sector's work asks which function it is.
template <Mode mode>
void Transfer(Regs &r, void *buffer) {
  constexpr bool write = mode == Mode::Write;
  const uint8_t number = r.dl(), count = r.al();
  Drive *d = FindDrive(number);
  uint8_t verified[mode == Mode::Verify ? pc::SectorBytes : 1];
  Chs at;
  if (OneSimpleSector<mode>(d, r, at)) {
    auto *sector =
        mode == Mode::Verify ? verified : static_cast<uint8_t *>(buffer);
    const uint64_t lba = LinearSector(*d, at);
    const bool moved = write ? WriteMedium(*d, lba, sector, pc::SectorBytes)
                             : ReadMedium(*d, lba, sector, pc::SectorBytes);
    Note<mode>(number, *d, at, moved);
    r.ax = moved ? 1 : 0;
    return Finish(r, number, moved ? disk_status::Ok : MediumFailure<mode>());
  }
  r.ax &= 0xFF00;  // AL: no sector transferred, unless one is
  if (!d) return Finish(r, number, MissingDriveStatus(number));
  if (count == 0) return Finish(r, number, disk_status::BadCommand);
  const uint8_t media = MediaStatus(*d, write);
  at = Decode(*d, r);
  if (media != disk_status::Ok) {
    NoteRefused<mode>(number, *d, at, count);
    return Finish(r, number, media);
  }
  if (CrossesDmaBoundary(*d, r, count)) {
    NoteRefused<mode>(number, *d, at, count);
    return Finish(r, number, disk_status::DmaBoundary);
  }
  auto *bytes = static_cast<uint8_t *>(buffer);
  for (uint8_t done = 0; done < count; ++done) {
    uint8_t *sector = mode == Mode::Verify
                          ? verified
                          : bytes + size_t(done) * pc::SectorBytes;
    const uint8_t status = TransferSector<mode>(*d, at, sector);
    Note<mode>(number, *d, at, status == disk_status::Ok);
    if (status != disk_status::Ok) {
      r.ax = done;
      return Finish(r, number, status);
    }
    NextSector(*d, at);
  }
  r.ax = count;
  Finish(r, number, disk_status::Ok);
}

}  // namespace

void Int13(Regs &r, void *buffer) {
  switch (r.ah()) {
    case 0x00:
      return Int13_00(r);
    case 0x02:
      return Int13_02(r, buffer);
    case 0x03:
      return Int13_03(r, buffer);
    case 0x04:
      return Int13_04(r, buffer);
    case 0x08:
      return Int13_08(r);
    default:
      return Finish(r, r.dl(), disk_status::BadCommand);
  }
}

void Int13_00(Regs &r) {
  const uint8_t number = r.dl();
  Finish(r, number,
         FindDrive(number) ? disk_status::Ok : MissingDriveStatus(number));
}

void Int13_02(Regs &r, void *buffer) {
  Transfer<Mode::Read>(r, buffer);
}
void Int13_03(Regs &r, void *buffer) {
  Transfer<Mode::Write>(r, buffer);
}
// The buffer is checked as for a read (a floppy's DMA runs in verify mode),
// but nothing reaches it.
void Int13_04(Regs &r, void *buffer) {
  Transfer<Mode::Verify>(r, buffer);
}

// 08h: CH cylinders-1 bits 7-0, CL bits 7-6 bits 9-8 and 5-0 sectors, DH
// heads-1, DL the number of drives of the kind; floppies also BL type and
// ES:DI the parameter table. A missing drive leaves the registers as passed.
void Int13_08(Regs &r) {
  const uint8_t number = r.dl();
  const Drive *d = FindDrive(number);
  if (!d) {
    r.ax = uint16_t(disk_status::BadParameters << 8 | (r.ax & 0xFF));
    r.carry = true;
    return;
  }
  const Geometry &g = d->geometry;
  const uint16_t lastCylinder = uint16_t((g.cylinders - 1) & 0x3FF);
  const uint8_t sectors = uint8_t(g.sectors & 0x3F);
  r.cx = uint16_t((lastCylinder & 0xFF) << 8 | (lastCylinder >> 2 & 0xC0) |
                  sectors);
  r.dx = uint16_t(uint8_t(g.heads - 1) << 8 |
                  (d->IsFloppy() ? drives.floppyCount : drives.hardDriveCount));
  if (d->IsFloppy()) {
    r.bx = uint16_t((r.bx & 0xFF00) | d->floppyType);
    r.es = pc::rom::Segment;
    r.di = layout::FloppyTable;
  }
  r.ax = 0;
  Finish(r, number, disk_status::Ok);
}

}  // namespace vpc
