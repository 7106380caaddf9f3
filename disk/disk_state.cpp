#include "disk/disk_state.h"

namespace disk {

uint8_t SectorRoom[2 * pc::SectorBytes];
uint8_t *SectorBuffer = SectorRoom;
bool DiskOK = false;
uint16_t CurCylinders, CurHeads, CurSectors;
bool DirectIOAllowed = false;
bool ATClassMachine = false;
bool IDEPresent[2] = {true, true};
bool BiosOnlyDrive[2] = {false, false};
bool DosTenOrLater = false;
uint8_t HardDriveCount = 0;
bool ActivePartitionFound = false;

}  // namespace disk
