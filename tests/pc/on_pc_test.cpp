// on-pc's host side: the DOS's records taken apart however they arrive, the
// key words as the PCs' keyboards type them, the boot CD's layout, the
// options, and the IDE commands out of QEMU's trace.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>

#include "host/on_pc/boot_cd.h"
#include "host/on_pc/ide_trace.h"
#include "host/on_pc/options.h"
#include "host/on_pc/pc_keys.h"
#include "host/on_pc/pc_output.h"

namespace {

using onpc::PcEvent;

// One record is the mark byte, a kind letter, the fields with their leading space, and a line
// feed. The raw bytes of a screen or a file are not part of it: the caller appends them after the
// line feed.
std::string Record(char kind, const std::string &fields) {
  return std::string(1, pcdos::RecordMark) + kind + fields + "\n";
}

// A hard drive's geometry, a wait, its screen, the exit, a file whose bytes
// hold the record mark and line feeds, and the end.
std::string Stream() {
  // ScreenBytes covers two bytes for each cell and the cursor and glyph bytes set below the loop.
  std::string screen(pcdos::ScreenBytes, '\0');
  for (int i = 0; i < pcdos::ScreenCells; ++i) {
    // Character first, attribute second, as in video memory. Cell 27 gets 'A' + 27 % 26 = 'B' with
    // 1Fh, which ExpectStream looks for as the word 1F42h.
    screen[2 * i] = char('A' + i % 26);
    screen[2 * i + 1] = 0x1F;
  }
  screen[pcdos::ScreenCells * 2] = 5;      // column
  screen[pcdos::ScreenCells * 2 + 1] = 7;  // row
  screen[pcdos::ScreenCells * 2 + 2] = 1;  // shown
  screen[pcdos::ScreenCells * 2 + 3] = 1;  // own glyphs
  // The contents imitate an exit record on purpose. A reader that looked for marks inside the 8
  // counted bytes, instead of skipping by size, would report a second exit and cut the file short.
  const std::string file = std::string("a\n") + pcdos::RecordMark + "X 1\nz";
  // Numeric fields are read as hex: 10 and 3F must come out as 16 heads and 63 sectors, and the
  // file's attributes 21 as 21h. The size is written in decimal, but 8 reads the same in both.
  return Record('G', " 80 5 10 3F") + Record('K', " 1 3C") + Record('S', "") +
         screen + Record('X', " 1") +
         Record('F', " 21 " + std::to_string(file.size()) + " TAVO-IMG.FIL") +
         file + Record('E', "");
}

void ExpectStream(const std::vector<PcEvent> &all) {
  // The fatal check stops the indexing below when events are missing. It leaves only this helper,
  // so the calling test goes on.
  ASSERT_EQ(all.size(), 6u);
  EXPECT_EQ(all[0].kind, PcEvent::Kind::Geometry);
  EXPECT_EQ(all[0].drive, 0x80u);
  EXPECT_EQ(all[0].cylinders, 5u);
  EXPECT_EQ(all[0].heads, 16u);
  EXPECT_EQ(all[0].sectors, 63u);
  // Drops the geometry, so from here e[0] is the second record of the stream, the key wait.
  const std::vector<PcEvent> e(all.begin() + 1, all.end());
  EXPECT_EQ(e[0].kind, PcEvent::Kind::KeyWait);
  EXPECT_TRUE(e[0].check);
  EXPECT_EQ(e[0].tail, 0x3Cu);
  EXPECT_EQ(e[1].kind, PcEvent::Kind::Screen);
  EXPECT_EQ(e[1].screen.cells[27], 0x1F00 | 'B');
  EXPECT_EQ(e[1].screen.cursorColumn, 5);
  EXPECT_EQ(e[1].screen.cursorRow, 7);
  EXPECT_TRUE(e[1].screen.cursorVisible);
  EXPECT_TRUE(e[1].screen.hebrewLetters);
  EXPECT_EQ(e[2].kind, PcEvent::Kind::Exit);
  EXPECT_EQ(e[2].exitCode, 1);
  EXPECT_EQ(e[3].kind, PcEvent::Kind::File);
  EXPECT_EQ(e[3].text, "TAVO-IMG.FIL");
  EXPECT_EQ(e[3].attributes, 0x21);
  EXPECT_EQ(std::string(e[3].bytes.begin(), e[3].bytes.end()),
            std::string("a\n") + pcdos::RecordMark + "X 1\nz");
  EXPECT_EQ(e[4].kind, PcEvent::Kind::Done);
}

TEST(PcOutput, TakesRecordsWholeOrByteByByte) {
  const std::string s = Stream();
  onpc::PcOutput whole;
  std::vector<PcEvent> events;
  whole.Feed(reinterpret_cast<const uint8_t *>(s.data()), s.size(), events);
  ExpectStream(events);
  onpc::PcOutput pieces;
  std::vector<PcEvent> more;
  // Feeding single bytes puts a break at every possible place: after the mark, within a field,
  // inside the screen and inside the file. Feed appends to the vector, so the events of all calls
  // gather in more.
  for (char c : s) pieces.Feed(reinterpret_cast<const uint8_t *>(&c), 1, more);
  ExpectStream(more);
  // Every byte belonged to a record, so no part of the screen or the file may turn up as stray
  // output.
  EXPECT_EQ(pieces.Stray(), "");
}

TEST(PcOutput, KeepsBytesOutsideRecordsApart) {
  const std::string s = "boot" + Record('!', " the CD could not be read");
  onpc::PcOutput out;
  std::vector<PcEvent> events;
  out.Feed(reinterpret_cast<const uint8_t *>(s.data()), s.size(), events);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, PcEvent::Kind::Failure);
  EXPECT_EQ(events[0].text, "the CD could not be read");
  EXPECT_EQ(out.Stray(), "boot");
}

// argv from words, for ParseOptions.
std::string Parse(std::vector<std::string> words, onpc::Options &o) {
  // The word at index 0 stands for the program's own name. It goes in before the pointers are
  // taken, since inserting later would move the strings that argv points to.
  words.insert(words.begin(), "on-pc");
  std::vector<char *> argv;
  for (std::string &w : words) argv.push_back(w.data());
  return onpc::ParseOptions(int(argv.size()), argv.data(), o);
}

// Options and names in any order: an option is refused the second time
// also across a name, where the scan is taken up again.
TEST(OnPcOptions, EachOptionOnceAndItsValueChecked) {
  struct Case {
    std::vector<std::string> words;
    std::string error;
  };
  // The first error found is compared word for word. An abbreviation such as --ide-tr counts as
  // the full option and is reported under its full name; 4294967296 is one more than 32 bits hold;
  // --help may be repeated.
  const Case cases[] = {
      {{"--dos", "5.0", "qemu", "--dos", "6.0", "X.COM"}, "--dos given twice"},
      {{"qemu", "--keys", "a", "X.COM", "--keys=b"}, "--keys given twice"},
      {{"qemu", "X.COM", "--ide-trace", "t", "--ide-tr", "u"},
       "--ide-trace given twice"},
      {{"qemu", "X.COM", "--pc-args", "-s", "--pc-args", "-S"},
       "--pc-args given twice"},
      {{"qemu", "X.COM", "--throttle-writes", "0"},
       "--throttle-writes takes bytes a second from 1 to 4294967295, not 0"},
      {{"qemu", "X.COM", "--throttle-writes", "4294967296"},
       "--throttle-writes takes bytes a second from 1 to 4294967295, not "
       "4294967296"},
      {{"qemu", "X.COM", "--ide-trace="}, "--ide-trace needs a value"},
      {{"qemu", "X.COM", "--help", "--help"}, ""},
  };
  for (const Case &c : cases) {
    // Fresh options for each case, so nothing set by one case reaches the next.
    onpc::Options o;
    EXPECT_EQ(Parse(c.words, o), c.error) << c.words.back();
  }
  onpc::Options o;
  ASSERT_EQ(Parse({"--throttle-writes", "512", "qemu", "--ide-trace", "t.txt",
                   "X.COM", "--", "/A"},
                  o),
            "");
  EXPECT_EQ(o.writeBytesPerSecond, 512u);
  EXPECT_EQ(o.ideTraceFile, "t.txt");
  EXPECT_EQ(o.program, "X.COM");
  // What follows the bare -- goes to the program as its command tail, with a space in front of it.
  EXPECT_EQ(o.tail, " /A");
}

// QEMU's trace of a boot: the CD's commands on the secondary channel, the
// firmware's and the program's on the primary, the drive selected by the
// drive/head register (CHS and LBA forms), a command lost while busy.
TEST(IdeTrace, PrimaryChannelsCommandsByTheDriveSelected) {
  // The ends of the port-write lines: p names the bus behind ports 1F0h-1F7h, s the one behind
  // 170h-177h. The command lines carry no port, so the bus address is what ties them to a channel.
  const std::string p = "bus 0x55aa00; IDEState 0x55aa88",
                    s = "bus 0x55bb00; IDEState 0x55bb88";
  std::istringstream trace(
      "ide_exec_cmd IDE exec cmd: bus 0x55aa00; state 0x55aa88; cmd 0xec\n"
      "ide_ioport_write IDE PIO wr @ 0x176 (Device/Head); val 0xb0; " +
      s +
      "\n"
      "ide_ioport_write IDE PIO wr @ 0x177 (Command); val 0xa0; " +
      s +
      "\n"
      "ide_exec_cmd IDE exec cmd: bus 0x55bb00; state 0x55bb88; cmd 0xa0\n"
      "ide_ioport_write IDE PIO wr @ 0x1f6 (Device/Head); val 0xb0; " +
      p +
      "\n"
      "ide_exec_cmd IDE exec cmd: bus 0x55aa00; state 0x55aa98; cmd 0xec\n"
      "ide_ioport_write IDE PIO wr @ 0x1f6 (Device/Head); val 0xe0; " +
      p +
      "\n"
      "12@1700000000.000001:ide_exec_cmd IDE exec cmd: bus 0x55aa00; state "
      "0x55aa88; cmd 0x20\n"
      "ide_ioport_write IDE PIO wr @ 0x1f2 (Sector Count); val 0x1; " +
      p +
      "\n"
      "ide_exec_cmd IDE exec cmd: bus 0x55aa00; state 0x55aa88; cmd 0x31\n"
      "ide_exec_cmd IDE exec cmd: bus 0x55aa00; state 0x55aa88; cmd 0x21\n"
      "ide_ioport_write IDE PIO wr @ 0x1f6 (Device/Head); val 0xf3; " +
      p +
      "\n"
      "ide_exec_cmd IDE exec cmd: bus 0x55aa00; state 0x55aa98; cmd 0x30\n");
  // Bit 4 of the drive/head value picks the drive: B0h and F3h give hd1, E0h gives hd0. The first
  // EC comes before any port write on its bus and yields no line, and neither does the secondary
  // channel's A0. The timestamp before one line and the sector count write change nothing.
  EXPECT_EQ(onpc::IdeCommands(trace),
            "hd1 EC\nhd0 20\nhd0 31\nhd0 21\nhd1 30\n");
}

TEST(PcKeys, KeyWordsAsTheKeyboardsTypeThem) {
  struct Case {
    uint16_t word;
    std::vector<uint8_t> scanCodes;
    std::string terminal;
  };
  // The high byte of a word is the scan code, the low byte the character. 314Eh is 'N', so Shift
  // (2Ah) goes before 31h; 2E03h is Ctrl-C, so Ctrl (1Dh) goes before 2Eh. 1E00h has no character
  // and needs Alt (38h); it has no terminal bytes.
  const Case cases[] = {
      {0x316E, {0x31}, "n"},          {0x314E, {0x2A, 0x31}, "N"},
      {0x0221, {0x2A, 0x02}, "!"},    {0x0B30, {0x0B}, "0"},
      {0x1C0D, {0x1C}, "\r"},         {0x011B, {0x01}, "\x1b"},
      {0x0E08, {0x0E}, "\x7f"},       {0x3D00, {0x3D}, "\x1bOR"},
      {0x4400, {0x44}, "\x1b[21~"},   {0x4800, {0x48}, "\x1b[A"},
      {0x2E03, {0x1D, 0x2E}, "\x03"}, {0x1E00, {0x38, 0x1E}, ""},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(onpc::ScanCodesOf(c.word), c.scanCodes) << std::hex << c.word;
    EXPECT_EQ(onpc::TerminalBytesOf(c.word), c.terminal) << std::hex << c.word;
  }
}

TEST(BootCd, ElToritoCatalogLoadsTheDosAndTheRunBlockNamesItsPieces) {
  onpc::BootCd cd;
  memcpy(cd.run.magic, pcdos::RunMagic, sizeof pcdos::RunMagic);
  // None of the sizes fills its last sector, so rounding down anywhere would lose the end of a
  // piece: 3000 bytes need 6 sectors of 512, 5000 need 3 CD sectors and 20000 need 10.
  cd.dos.assign(3000, 0xD0);
  cd.program.assign(5000, 0xC0);
  cd.run.fileCount = 1;
  cd.fileBytes.push_back(std::vector<uint8_t>(20000, 0xF1));
  const std::vector<uint8_t> image = onpc::CdImage(cd);
  const size_t S = pcdos::CdSectorBytes;
  ASSERT_EQ(image.size() % S, 0u);
  EXPECT_EQ(memcmp(&image[17 * S + 1], "CD001", 5), 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(&image[17 * S + 7]), 11),
            "EL TORITO S");
  EXPECT_EQ(memcmp(&image[17 * S + 7], onpc::ElToritoIdentifier, 23), 0);
  // The boot record holds the catalog's sector number in little-endian order; the low 16 bits are
  // enough for an image this small.
  const uint32_t catalog = image[17 * S + 0x47] | image[17 * S + 0x48] << 8;
  const uint8_t *c = &image[catalog * S];
  uint16_t sum = 0;
  // The sum is kept to 16 bits, so it comes to 0 when the checksum word cancels the others.
  for (int i = 0; i < 32; i += 2) sum = uint16_t(sum + (c[i] | c[i + 1] << 8));
  EXPECT_EQ(sum, 0) << "the validation entry's words must sum to 0";
  EXPECT_EQ(c[32], 0x88);
  EXPECT_EQ(c[32 + 6] | c[32 + 7] << 8, 6);  // 512-byte sectors of the DOS
  EXPECT_EQ(c[32 + 8], pcdos::DosSector);
  EXPECT_EQ(image[pcdos::DosSector * S + 2999], 0xD0);
  pcdos::RunBlock run;
  memcpy(&run, &image[pcdos::RunBlockSector * S], sizeof run);
  // The test set only the magic and the file count; sizes and sectors in the run block are filled
  // in by CdImage.
  EXPECT_EQ(run.programSize, 5000u);
  EXPECT_EQ(image[run.programSector * S], 0xC0);
  EXPECT_EQ(image[run.programSector * S + 4999], 0xC0);
  // The program takes sectors +0 to +2, so the file may start at +3 at the earliest.
  EXPECT_GT(run.files[0].sector, run.programSector + 2);
  EXPECT_EQ(image[run.files[0].sector * S + 19999], 0xF1);
  // The DOS reads a file in pieces of 8 sectors: the last one is on the CD.
  EXPECT_LE((run.files[0].sector + 16) * S, image.size());
}

}  // namespace
