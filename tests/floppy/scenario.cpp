#include "tests/floppy/scenario.h"

namespace floppy_test {

const Type Types[4] = {
    {'1', vpc::Floppy360K, 40, 9, "360K"},
    {'2', vpc::Floppy720K, 80, 9, "720K"},
    {'3', vpc::Floppy1200K, 80, 15, "1.2M"},
    {'4', vpc::Floppy1440K, 80, 18, "1.44M"},
};

const Type &TypeOf(char key) {
  // Keys '1' to '4' only, with Types kept in key order: '3' gives index 2.
  return Types[key - '1'];
}

size_t BlockOf(const Type &t, uint16_t cylinder, uint8_t head, uint8_t sector) {
  // Both heads of a cylinder come before the next cylinder, and sectors count from 1: 360K
  // cylinder 12, head 1, sector 5 is (24 + 1) * 9 + 4 = 229.
  return (size_t(cylinder) * 2 + head) * t.sectors + (sector - 1);
}

Bytes Pattern(size_t bytes, uint8_t seed) {
  Bytes out(bytes);
  for (size_t i = 0; i < bytes; ++i) {
    const size_t block = i / 512;
    // Only the low byte is kept, so block * 7 alone would repeat after 256 blocks; the block >> 8
    // term shifts block 256 by 13 against block 0.
    out[i] =
        uint8_t(seed * 59 + block * 7 + (block >> 8) * 13 + (i % 512) * 3 + 1);
  }
  return out;
}

vpc::DriveConfig FloppyWith(uint8_t number, const Type &t, Bytes medium) {
  vpc::DriveConfig d = vpc::FloppyDrive(number, t.firmwareType);
  d.store = store::MakeMemoryStore(std::move(medium));
  return d;
}

vpc::Config Machine(const Folder &folder, const Type &t,
                    const std::string &keys) {
  vpc::Config config;
  vpc::FolderDrive c;
  c.letter = 'C';
  c.folder = folder.path();
  config.folders = {c};
  config.defaultDrive = 'C';
  config.drives = {FloppyWith(0x00, t, Pattern(t.Bytes(), 1))};
  config.keyScript = keys;
  return config;
}

std::string DialogKeys(const Type &t, char direction, char drive) {
  return std::string{t.key, direction, drive};
}

std::vector<std::string> Rows(const harness::Result &r) {
  std::vector<std::string> rows;
  for (int row = 1; row <= 25; ++row) rows.push_back(r.Row(row));
  return rows;
}

int RowOf(const harness::Result &r, const std::string &text) {
  for (int row = 25; row >= 1; --row)
    if (r.Row(row) == text) return row;
  return 0;
}

int FinalRow(const harness::Result &r) {
  for (int row = 25; row >= 1; --row) {
    const std::string text = r.Row(row);
    // Matches the row's end, since a declined overwrite leaves the message behind the question.
    if (text.ends_with("Operation completed.") ||
        text.ends_with("Operation failed."))
      return row;
  }
  return 0;
}

std::string Progress(const harness::Result &r, int first) {
  std::string progress;
  // Without a final message this is 0 and the result stays empty.
  const int last = FinalRow(r);
  for (int row = first; row < last; ++row) progress += r.Row(row);
  return progress;
}

std::vector<vpc::Entry> FloppyTransfers(const harness::Result &r, uint8_t ah) {
  std::vector<vpc::Entry> transfers;
  // Failed attempts and retries count too.
  for (const vpc::Entry &e : r.Calls(0x13, ah))
    if (e.in.dl() < 0x80) transfers.push_back(e);
  return transfers;
}

}  // namespace floppy_test
