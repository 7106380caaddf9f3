// Shared pieces of the disk scenarios: the entry that runs the start-up up
// to and including the census, and what it hands back (the disk services'
// flags and counts, through spare words of the firmware's communication
// area, tests/harness/report.h).
#pragma once

#include <cstdint>

#include "console/environment.h"
#include "disk/census.h"
#include "disk/disk_state.h"
#include "disk/program_start.h"
#include "tests/harness/harness.h"
#include "tests/harness/report.h"

namespace disk_test {

struct DiskReport {
  uint16_t dosVersion = 0;
  uint8_t hardDriveCount = 0;
  bool diskOK = false, directIOAllowed = false, atClass = false;
  bool tenOrLater = false, nt = false, activePartition = false;
  bool idePresent[2] = {}, biosOnly[2] = {};
};

// In the child: the state as the disk services leave it.
inline void ReportDiskState() {
  const bool flags[] = {disk::DiskOK,
                        disk::DirectIOAllowed,
                        disk::ATClassMachine,
                        disk::DosTenOrLater,
                        console::RunningUnderNT,
                        disk::ActivePartitionFound,
                        disk::IDEPresent[0],
                        disk::IDEPresent[1],
                        disk::BiosOnlyDrive[0],
                        disk::BiosOnlyDrive[1]};
  uint16_t bits = 0;
  for (int i = 0; i < 10; ++i) bits = uint16_t(bits | flags[i] << i);
  harness::Report(0, disk::DosVersion);
  harness::Report(1, disk::HardDriveCount);
  harness::Report(2, bits);
}

// In the test: what the child reported.
inline DiskReport ReportedDiskState(const harness::Result &r) {
  DiskReport d;
  d.dosVersion = harness::Reported(r, 0);
  d.hardDriveCount = uint8_t(harness::Reported(r, 1));
  const uint16_t bits = harness::Reported(r, 2);
  auto bit = [bits](int i) { return (bits >> i & 1) != 0; };
  d.diskOK = bit(0);
  d.directIOAllowed = bit(1);
  d.atClass = bit(2);
  d.tenOrLater = bit(3);
  d.nt = bit(4);
  d.activePartition = bit(5);
  d.idePresent[0] = bit(6);
  d.idePresent[1] = bit(7);
  d.biosOnly[0] = bit(8);
  d.biosOnly[1] = bit(9);
  return d;
}

// The programs' start-up order up to the census, then the census; reports
// the disk state and exits with code 0.
inline void CensusEntry() {
  disk::StartServices();
  ReportDiskState();
  machine::DosExit(0);
}

}  // namespace disk_test
