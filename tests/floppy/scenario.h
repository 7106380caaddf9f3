// Shared pieces of the flpimage scenarios: a scratch folder as drive C:,
// floppies with recognisable data, the four types, and views of a run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/harness/harness.h"
#include "tests/harness/temp_folder.h"
#include "vpc/config.h"

namespace floppy_test {

using Bytes = std::vector<uint8_t>;

struct Type {
  char key;  // the dialog's answer
  vpc::FloppyType firmwareType;
  uint16_t cylinders, sectors;
  const char *name;
  size_t Blocks() const { return size_t(cylinders) * 2 * sectors; }
  size_t Bytes() const { return Blocks() * 512; }
};

extern const Type Types[4];  // 360K, 720K, 1.2M, 1.44M
const Type &TypeOf(char key);

// Block of a sector in image order.
size_t BlockOf(const Type &t, uint16_t cylinder, uint8_t head, uint8_t sector);

// Bytes whose every 512-byte block differs from every other, and from the
// blocks of another seed.
Bytes Pattern(size_t bytes, uint8_t seed);

// A folder of its own for drive C:, with the image file's name at hand.
class Folder : public harness::TempFolder {
 public:
  std::string Image() const { return *this / "TAVO-IMG.FIL"; }
  bool HasImage() const { return Exists("TAVO-IMG.FIL"); }
  Bytes ReadImage() const { return Read("TAVO-IMG.FIL"); }
  void WriteImage(const Bytes &bytes) const { Write("TAVO-IMG.FIL", bytes); }
};

// A floppy drive of type t holding medium (its size may differ).
vpc::DriveConfig FloppyWith(uint8_t number, const Type &t, Bytes medium);

// A PC with folder as drive C: (the default drive), floppy drive A: of type
// t holding a pattern (seed 1), and keys.
vpc::Config Machine(const Folder &folder, const Type &t,
                    const std::string &keys);

// The keys of the whole dialog: type, direction, drive.
std::string DialogKeys(const Type &t, char direction, char drive = 'a');

// The rows of the screen, trailing blanks removed.
std::vector<std::string> Rows(const harness::Result &r);
// The row holding exactly text (1-based), searched from the bottom; 0: none.
int RowOf(const harness::Result &r, const std::string &text);
// The progress characters: rows from first up to the final message's row,
// joined (the empty row before the message dropped).
std::string Progress(const harness::Result &r, int first = 8);

// The final message row's text: "Operation completed." or "Operation failed."
// and where it stands.
int FinalRow(const harness::Result &r);

// Firmware transfers (13h 02h and 03h) to floppy drives.
std::vector<vpc::Entry> FloppyTransfers(const harness::Result &r, uint8_t ah);

// The first row of progress: after the banner (2 rows), an empty row, the
// three questions and the empty row of the image file's creation.
constexpr int ProducingStartRow = 8;
// Writing back: no empty row before the pass.
constexpr int WritingStartRow = 7;

}  // namespace floppy_test
