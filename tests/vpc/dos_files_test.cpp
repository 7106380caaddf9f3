// DOS file services of the virtual PC through the seam, on host folders
// mapped as drive letters: the name jail, the handle services, attributes,
// sharing, directory search, free space, the drive query and full names.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "disk/machine/machine.h"
#include "tests/harness/harness.h"
#include "tests/harness/temp_folder.h"
#include "vpc/dos_attributes.h"

namespace {

using machine::DosResult;

// The terminating null is not copied, so "inner" gives exactly five bytes and a read's count can
// be compared with the text's length.
std::vector<uint8_t> Bytes(const std::string &s) {
  return {s.begin(), s.end()};
}

// The bytes run 1, 14, 27 and so on, modulo 256. As 13 is odd, 256 bytes in a row all differ, so
// data read from a slightly wrong offset does not compare equal.
std::vector<uint8_t> Counting(size_t n) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = uint8_t(i * 13 + 1);
  return v;
}

// A scratch folder holding drive C's folder DRIVE (with SUB\INNER.TXT,
// README.TXT and a host name DOS cannot spell) and, beside it, a decoy that
// no DOS name may reach, with a symbolic link to it inside the drive.
class DosFiles : public testing::Test {
 protected:
  void SetUp() override {
    outer_.Write("OUTSIDE.TXT", Bytes("decoy"));
    outer_.Write("DRIVE/README.TXT", Bytes("readme"));
    outer_.Write("DRIVE/SUB/INNER.TXT", Bytes("inner"));
    // The twelve letters before the dot exceed DOS's eight, so this file exists on the host but
    // has no DOS name.
    outer_.Write("DRIVE/verylongname.txt", Bytes("long"));
    ASSERT_EQ(symlink((outer_ / "OUTSIDE.TXT").c_str(),
                      (outer_ / "DRIVE/LINK.TXT").c_str()),
              0);
    // The last two values are the free space, left unset here, and the read-only flag. Tests
    // change them through folders[0], which has to happen before Boot() as the machine is built
    // from config_ there.
    config_.folders = {{'C', outer_ / "DRIVE", std::nullopt, false}};
  }

  // Boots a machine on config_; the test calls the seam while it lives.
  std::unique_ptr<harness::Machine> Boot() {
    // The machine is held by pointer so that a test can end it with reset() and then look at the
    // host files it left, or boot a second one on the same folder.
    auto m = std::make_unique<harness::Machine>(config_);
    // An ASSERT_ macro returns without a value and cannot be used in a function that returns one,
    // so a boot error is recorded here and the test goes on.
    EXPECT_EQ(m->bootError(), "");
    return m;
  }

  // Multiplies sectors per cluster, free clusters and bytes per sector; the cast keeps the product
  // in 32 unsigned bits. DL is 0 for the default drive and 3 for C:. An unknown drive answers AX =
  // FFFFh, which makes the product meaningless, so tests of that case look at AX itself.
  uint32_t FreeBytes(uint8_t dl) {
    const machine::DosFreeSpaceRegs r = machine::DosGetFreeSpace(dl);
    return uint32_t(r.ax) * r.bx * r.cx;
  }

  harness::TempFolder outer_;
  vpc::Config config_;
};

// Open and create have separate codes because a bad last part of a name is "file not found" (02h)
// to an open but "path not found" (03h) to a create.
struct HostileName {
  const char *label;
  std::string name;
  uint16_t openError, createError;
};

// Each names something outside the folder, a device, or no valid DOS name;
// none may open or create a host file.
std::vector<HostileName> HostileNames(const std::string &outer) {
  // The codes fall into groups. A bad drive, directory or missing last part gives 03h to both
  // calls, and a device name gives 05h to both, even with an extension or behind a directory. A
  // last part that breaks the 8.3 rules gives 02h and 03h. The symbolic link is a valid name, so
  // an open does not find it (02h), while a create is denied (05h) rather than writing through it.
  return {
      {"ParentOfRelative", "..\\OUTSIDE.TXT", 0x03, 0x03},
      {"ParentOfRoot", "C:\\..\\OUTSIDE.TXT", 0x03, 0x03},
      {"ParentTwiceFromSub", "SUB\\..\\..\\OUTSIDE.TXT", 0x03, 0x03},
      {"ForwardSlashes", "C:/../OUTSIDE.TXT", 0x03, 0x03},
      {"HostAbsolutePath", outer + "/OUTSIDE.TXT", 0x03, 0x03},
      {"HostTmp", "/tmp/OUTSIDE.TXT", 0x03, 0x03},
      {"NetworkName", "\\\\HOST\\SHARE\\OUTSIDE.TXT", 0x03, 0x03},
      {"UnmappedDrive", "D:\\OUTSIDE.TXT", 0x03, 0x03},
      {"UnmappedFloppy", "A:\\OUTSIDE.TXT", 0x03, 0x03},
      {"NotALetter", "1:\\OUTSIDE.TXT", 0x03, 0x03},
      {"Console", "CON", 0x05, 0x05},
      {"NullWithExtension", "nul.txt", 0x05, 0x05},
      {"AuxInSub", "SUB\\AUX", 0x05, 0x05},
      {"SerialPort", "C:\\COM1", 0x05, 0x05},
      {"PrinterPort", "LPT3.DAT", 0x05, 0x05},
      {"Clock", "CLOCK$", 0x05, 0x05},
      {"DeviceAsDirectory", "PRN\\X.TXT", 0x03, 0x03},
      {"SymbolicLink", "LINK.TXT", 0x02, 0x05},
      {"NameTooLong", "VERYLONGNAME.TXT", 0x02, 0x03},
      {"ExtensionTooLong", "README.TEXT", 0x02, 0x03},
      {"TwoDots", "A.B.C", 0x02, 0x03},
      {"Blank", "READ ME.TXT", 0x02, 0x03},
      {"Wildcard", "READ*.TXT", 0x02, 0x03},
      {"QuestionMark", "README.TX?", 0x02, 0x03},
      {"Punctuation", "A<B>.TXT", 0x02, 0x03},
      {"Colon", "SUB\\A:B", 0x02, 0x03},
      {"AttributeStore", ".DOSATTR", 0x02, 0x03},
      {"Empty", "", 0x03, 0x03},
      {"RootOnly", "C:\\", 0x03, 0x03},
      {"DriveOnly", "C:", 0x03, 0x03},
      {"TrailingBackslash", "SUB\\", 0x03, 0x03},
      {"DoubleBackslash", "SUB\\\\INNER.TXT", 0x03, 0x03},
      {"DirectoryDots", "SUB\\..", 0x03, 0x03},
      {"FileAsDirectory", "README.TXT\\X", 0x03, 0x03},
      {"LongerThanDos", "C:\\" + std::string(200, 'A'), 0x03, 0x03},
  };
}

TEST_F(DosFiles, HostileNamesNeverReachAHostFile) {
  // The listing is taken before the boot, so files made by the boot itself would show up in the
  // comparison as well.
  const std::vector<std::string> before = outer_.Listing();
  auto m = Boot();
  for (const HostileName &c : HostileNames(outer_.path())) {
    SCOPED_TRACE(c.label);
    // Mode 02h asks for reading and writing.
    const DosResult open = machine::DosOpen(c.name.c_str(), 0x02);
    EXPECT_TRUE(open.carry);
    EXPECT_EQ(open.ax, c.openError);
    const DosResult create = machine::DosCreate(c.name.c_str(), 0);
    EXPECT_TRUE(create.carry);
    EXPECT_EQ(create.ax, c.createError);
    EXPECT_TRUE(machine::DosGetAttributes(c.name.c_str()).carry);
    // An accepted change would have to be stored in the drive's folder, which the listing at the
    // end would show.
    EXPECT_TRUE(machine::DosSetAttributes(c.name.c_str(), 0x01).carry);
  }
  // The machine is ended first, so the listing also covers anything written while it shuts down.
  m.reset();
  EXPECT_EQ(outer_.Listing(), before);  // nothing made, and no .dosattr
  EXPECT_EQ(outer_.Read("OUTSIDE.TXT"), Bytes("decoy"));
}

// DOS names are upper case; host names of any case that are valid DOS
// names answer to them.
TEST_F(DosFiles, NamesMatchHostFilesInAnyCase) {
  outer_.Write("DRIVE/zo.ini", Bytes("lower"));
  auto m = Boot();
  // The buffer is larger than the file, so the count of 5 comes from the file's length and not
  // from the request.
  char buffer[16] = {};
  for (const char *name : {"ZO.INI", "c:\\zo.ini", "C:/Zo.Ini"}) {
    SCOPED_TRACE(name);
    const DosResult f = machine::DosOpen(name, 0x00);
    ASSERT_FALSE(f.carry);
    EXPECT_EQ(machine::DosRead(f.ax, buffer, sizeof buffer).ax, 5);
    EXPECT_EQ(std::string(buffer, 5), "lower");
    machine::DosClose(f.ax);
  }
  // A "." in the middle of a path stays in the same directory, and directory names match in any
  // case just as file names do.
  const DosResult inner = machine::DosOpen("sub\\.\\inner.txt", 0x00);
  ASSERT_FALSE(inner.carry);
  EXPECT_EQ(machine::DosRead(inner.ax, buffer, sizeof buffer).ax, 5);
  EXPECT_EQ(std::string(buffer, 5), "inner");
}

TEST_F(DosFiles, CreateWriteSeekReadAndClose) {
  outer_.Write("DRIVE/NEW.DAT", Counting(3000));  // create truncates it
  auto m = Boot();
  const std::vector<uint8_t> data = Counting(600);
  const DosResult f = machine::DosCreate("NEW.DAT", 0);
  ASSERT_FALSE(f.carry);
  EXPECT_GE(f.ax, 5);  // 0 to 4 are DOS's standard handles
  const DosResult w = machine::DosWrite(f.ax, data.data(), 600);
  EXPECT_FALSE(w.carry);
  EXPECT_EQ(w.ax, 600);

  // Method 2 counts from the end of the file. Had the create kept the old 3000 bytes, the position
  // would be 3000 and not 600.
  const machine::DosSeekRegs end = machine::DosSeek(2, f.ax, 0, 0);
  EXPECT_FALSE(end.carry);
  EXPECT_EQ(uint32_t(end.dx) << 16 | end.ax, 600u);  // the length
  // The distance is signed and passed high word first: FFFFFE00h is -512, counted by method 1 from
  // the current position.
  const machine::DosSeekRegs back = machine::DosSeek(1, f.ax, 0xFFFF, 0xFE00);
  EXPECT_EQ(uint32_t(back.dx) << 16 | back.ax, 88u);  // 600 - 512
  EXPECT_EQ(machine::DosSeek(0, f.ax, 0, 100).ax, 100);
  std::vector<uint8_t> read(1000);
  const DosResult r = machine::DosRead(f.ax, read.data(), 1000);
  EXPECT_FALSE(r.carry);
  // From position 100 only 500 of the 1000 bytes asked for are left; a short count at the end of
  // the file is no error.
  EXPECT_EQ(r.ax, 500);
  // Drops the half of the buffer that the read did not fill, so that the vectors can be compared
  // whole.
  read.resize(500);
  EXPECT_EQ(read, std::vector<uint8_t>(data.begin() + 100, data.end()));
  EXPECT_EQ(machine::DosRead(f.ax, read.data(), 10).ax, 0);  // at the end

  EXPECT_TRUE(machine::DosSeek(0, f.ax, 0xFFFF, 0xFFFF).carry);  // before 0
  // Methods 0, 1 and 2 exist; 3 is answered with 01h, invalid function.
  EXPECT_EQ(machine::DosSeek(3, f.ax, 0, 0).ax, 0x01);
  // A write of no bytes cuts the file at the pointer.
  machine::DosSeek(0, f.ax, 0, 250);
  EXPECT_EQ(machine::DosWrite(f.ax, data.data(), 0).ax, 0);
  EXPECT_FALSE(machine::DosClose(f.ax).carry);

  // The handle is gone.
  const DosResult again = machine::DosClose(f.ax);
  EXPECT_TRUE(again.carry);
  EXPECT_EQ(again.ax, 0x06);
  EXPECT_EQ(machine::DosRead(f.ax, read.data(), 1).ax, 0x06);
  // Handle 1 is DOS's standard output, but the file services here answer it as an invalid handle
  // (06h), like the closed one.
  EXPECT_EQ(machine::DosWrite(1, data.data(), 1).ax, 0x06);
  m.reset();
  EXPECT_EQ(outer_.Read("DRIVE/NEW.DAT"),
            std::vector<uint8_t>(data.begin(), data.begin() + 250));
}

// One call moves any count, in as many pieces as the DOS takes it: every
// byte lands where it belongs, the last of an odd count too.
TEST_F(DosFiles, LongReadsAndWritesKeepEveryByte) {
  auto m = Boot();
  const std::vector<uint8_t> data = Counting(50001);
  const DosResult f = machine::DosCreate("BIG.DAT", 0);
  EXPECT_EQ(machine::DosWrite(f.ax, data.data(), 50001).ax, 50001);
  machine::DosSeek(0, f.ax, 0, 1);
  std::vector<uint8_t> read(60000, 0xEE);
  EXPECT_EQ(machine::DosRead(f.ax, read.data(), 60000).ax, 50000);
  EXPECT_EQ(std::vector<uint8_t>(read.begin(), read.begin() + 50000),
            std::vector<uint8_t>(data.begin() + 1, data.end()));
  EXPECT_EQ(read[50000], 0xEE);  // nothing past what the file holds
  EXPECT_EQ(machine::DosSeek(1, f.ax, 0, 0).ax, uint16_t(50001));
  machine::DosClose(f.ax);
  m.reset();
  EXPECT_EQ(outer_.Read("DRIVE/BIG.DAT"), data);
}

// The low three bits of the mode are the access (0 read, 1 write, 2 both) and bits 4 to 6 the
// sharing mode, so 42h is read and write, deny none.
struct AccessCase {
  const char *label;
  uint16_t attributes;  // of README.TXT before the open
  uint8_t mode;
  uint16_t error;  // 0: the open works
};

// DosFiles is already a testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base. The other parameterized fixtures below do the
// same.
class OpenModes : public DosFiles,
                  public testing::WithParamInterface<AccessCase> {};

TEST_P(OpenModes, AccessFollowsTheModeAndTheReadOnlyAttribute) {
  const AccessCase &c = GetParam();
  auto m = Boot();
  ASSERT_FALSE(machine::DosSetAttributes("README.TXT", c.attributes).carry);
  const DosResult f = machine::DosOpen("README.TXT", c.mode);
  EXPECT_EQ(f.carry, c.error != 0);
  if (c.error) {
    // After a refused open AX holds the error and not a handle, so the test must end before it
    // reads or writes.
    EXPECT_EQ(f.ax, c.error);
    return;
  }
  const uint8_t access = c.mode & 7;
  char byte = 'x';
  const DosResult r = machine::DosRead(f.ax, &byte, 1);
  const DosResult w = machine::DosWrite(f.ax, "W", 1);
  // Reading fails only on a handle opened for writing, and writing only on one opened for reading;
  // with access 2 both work.
  EXPECT_EQ(r.carry, access == 1);
  EXPECT_EQ(w.carry, access == 0);
  // AX is checked only when the call failed. On success it holds a count, so 05h is put in its
  // place and the comparison holds.
  EXPECT_EQ(r.carry ? r.ax : 0x05, 0x05);
  EXPECT_EQ(w.carry ? w.ax : 0x05, 0x05);
  machine::DosClose(f.ax);
}

// Bit 0 of the attributes, read-only, blocks any access that includes writing, whatever other bits
// are set (21h adds archive). Hidden and system (06h) block nothing. Access code 3 and sharing
// code 5, the 50h in the last row, are undefined and give 0Ch, invalid access.
INSTANTIATE_TEST_SUITE_P(
    Modes, OpenModes,
    testing::Values(AccessCase{"Read", 0x20, 0x00, 0},
                    AccessCase{"Write", 0x20, 0x01, 0},
                    AccessCase{"ReadWriteDenyNone", 0x20, 0x42, 0},
                    AccessCase{"ReadOnlyFileRead", 0x01, 0x00, 0},
                    AccessCase{"ReadOnlyFileWrite", 0x01, 0x01, 0x05},
                    AccessCase{"ReadOnlyFileReadWrite", 0x21, 0x02, 0x05},
                    AccessCase{"HiddenSystemFile", 0x06, 0x02, 0},
                    AccessCase{"AccessCodeThree", 0x20, 0x03, 0x0C},
                    AccessCase{"SharingCodeFive", 0x20, 0x50, 0x0C}),
    [](const auto &info) { return std::string(info.param.label); });

struct SharingCase {
  const char *label;
  uint8_t first, second;
  bool conflict;
};

class Sharing : public DosFiles,
                public testing::WithParamInterface<SharingCase> {};

TEST_P(Sharing, SecondOpenOfAFile) {
  const SharingCase &c = GetParam();
  auto m = Boot();
  const DosResult a = machine::DosOpen("README.TXT", c.first);
  ASSERT_FALSE(a.carry);
  // The other spelling shows that the conflict is found by the file and not by the text of its
  // name.
  const DosResult b = machine::DosOpen("readme.txt", c.second);
  EXPECT_EQ(b.carry, c.conflict);
  if (c.conflict) {
    EXPECT_EQ(b.ax, 0x20);
    // Closing the first lifts the conflict.
    machine::DosClose(a.ax);
    // The same mode is tried again, so the open handle was the only reason for the refusal.
    EXPECT_FALSE(machine::DosOpen("README.TXT", c.second).carry);
  }
}

// A conflict arises when either open denies an access the other has. 22h denies writing: a second
// open with 40h (read) passes, one with 41h (write) fails. It works backwards too: 31h denies
// reading and fails while a 40h reader is open, and 20h denies writing and fails while a 42h
// writer is open.
INSTANTIATE_TEST_SUITE_P(
    Modes, Sharing,
    testing::Values(SharingCase{"CompatibilityTwice", 0x02, 0x02, false},
                    SharingCase{"DenyNoneTwice", 0x42, 0x42, false},
                    SharingCase{"DenyWriteThenRead", 0x22, 0x40, false},
                    SharingCase{"DenyWriteThenWrite", 0x22, 0x41, true},
                    SharingCase{"DenyAllThenRead", 0x10, 0x40, true},
                    SharingCase{"DenyReadThenRead", 0x31, 0x40, true},
                    SharingCase{"ReaderThenDenyRead", 0x40, 0x31, true},
                    SharingCase{"WriterThenDenyWrite", 0x42, 0x20, true}),
    [](const auto &info) { return std::string(info.param.label); });

// The inner block ends the first machine, so the second has to find the attributes in what was
// stored on the host.
TEST_F(DosFiles, AttributesAreKeptBesideTheDataAcrossBoots) {
  {
    auto m = Boot();
    // A host file with no stored attributes shows just the archive bit, 20h, and a directory shows
    // 10h.
    EXPECT_EQ(machine::DosGetAttributes("README.TXT").ax, 0x20);
    EXPECT_EQ(machine::DosGetAttributes("SUB").ax, 0x10);
    // 27h is archive, system, hidden and read-only together (20h + 4 + 2 + 1).
    EXPECT_FALSE(machine::DosSetAttributes("README.TXT", 0x27).carry);
    EXPECT_FALSE(machine::DosSetAttributes("SUB\\INNER.TXT", 0x01).carry);
    // A directory or volume-label bit cannot be set.
    const DosResult bad = machine::DosSetAttributes("README.TXT", 0x10);
    EXPECT_TRUE(bad.carry);
    EXPECT_EQ(bad.ax, 0x05);
    // A directory is no file to open or create.
    EXPECT_EQ(machine::DosOpen("SUB", 0x00).ax, 0x05);
    EXPECT_EQ(machine::DosCreate("SUB", 0x00).ax, 0x05);
    // A read-only file cannot be created over.
    const DosResult create = machine::DosCreate("SUB\\INNER.TXT", 0);
    EXPECT_TRUE(create.carry);
    EXPECT_EQ(create.ax, 0x05);
  }
  auto m = Boot();
  EXPECT_EQ(machine::DosGetAttributes("c:\\readme.txt").ax, 0x27);
  EXPECT_EQ(machine::DosGetAttributes("SUB\\INNER.TXT").ax, 0x01);
  // The refused create must not have emptied the file, and storing its attributes must not have
  // changed its data.
  EXPECT_EQ(outer_.Read("DRIVE/SUB/INNER.TXT"), Bytes("inner"));
  // Create gives the attributes asked for, plus the archive bit; writing a
  // file sets the archive bit again when it is closed.
  const DosResult f = machine::DosCreate("NEW.TXT", 0x02);
  machine::DosClose(f.ax);
  EXPECT_EQ(machine::DosGetAttributes("NEW.TXT").ax, 0x22);
  // The archive bit is cleared first; otherwise the 20h read at the end could be left over from
  // the create.
  machine::DosSetAttributes("NEW.TXT", 0x00);
  const DosResult g = machine::DosOpen("NEW.TXT", 0x02);
  machine::DosWrite(g.ax, "x", 1);
  machine::DosClose(g.ax);
  EXPECT_EQ(machine::DosGetAttributes("NEW.TXT").ax, 0x20);
}

// The mask lists the special attributes a search accepts. Files with none of the hidden, system or
// directory bits match under any mask.
struct SearchCase {
  const char *label;
  const char *pattern;
  uint16_t mask;
  const char *found;  // null: 12h, no more files
};

class FindFirst : public DosFiles,
                  public testing::WithParamInterface<SearchCase> {};

// In the root: HIDDEN.SYS (hidden, system), NOEXT, README.TXT, SUB\; in
// SUB only INNER.TXT besides "." and "..".
TEST_P(FindFirst, MatchesTheNameAndTheAttributeMask) {
  const SearchCase &c = GetParam();
  outer_.Write("DRIVE/HIDDEN.SYS", Bytes("h"));
  outer_.Write("DRIVE/NOEXT", Bytes("0123456789"));
  auto m = Boot();
  // The host file itself is plain; it becomes hidden and system only through this call, so it must
  // come before the search.
  machine::DosSetAttributes("HIDDEN.SYS", 0x06);
  // The name starts at offset 30 and needs up to 13 bytes (8 + dot + 3 + null), which makes 43.
  uint8_t dta[43];
  // With no zero in the buffer beforehand, the string comparison passes only if the search writes
  // the name's terminating null.
  std::memset(dta, 0xEE, sizeof dta);
  machine::DosSetDta(dta);
  const DosResult r = machine::DosFindFirst(c.pattern, c.mask);
  if (!c.found) {
    EXPECT_TRUE(r.carry);
    EXPECT_EQ(r.ax, 0x12);
    return;
  }
  ASSERT_FALSE(r.carry);
  EXPECT_STREQ(reinterpret_cast<const char *>(dta + 30), c.found);
}

// Each special attribute of a file must be in the mask: HIDDEN.SYS has 06h, so 02h does not find
// it while 06h and 3Fh do. A "*" alone means an empty extension, which matches NOEXT but not
// README.TXT. With 10h a subdirectory's "." comes first; without it the dot entries are skipped
// and INNER.TXT is found.
INSTANTIATE_TEST_SUITE_P(
    Patterns, FindFirst,
    testing::Values(
        SearchCase{"AllFiles", "C:\\*.*", 0x00, "NOEXT"},
        SearchCase{"HiddenNeedsTheMask", "HIDDEN.*", 0x00, nullptr},
        SearchCase{"HiddenWithMask", "HIDDEN.*", 0x06, "HIDDEN.SYS"},
        SearchCase{"HiddenNeedsBothBits", "HIDDEN.*", 0x02, nullptr},
        SearchCase{"EveryAttribute", "H*.*", 0x3F, "HIDDEN.SYS"},
        SearchCase{"DirectoryNeedsTheMask", "SU?", 0x00, nullptr},
        SearchCase{"DirectoryWithMask", "SU?", 0x10, "SUB"},
        SearchCase{"StarIsNamesWithoutExtension", "*", 0x00, "NOEXT"},
        SearchCase{"StarDotTxt", "*.TXT", 0x00, "README.TXT"},
        SearchCase{"QuestionMarks", "R?????.T?T", 0x00, "README.TXT"},
        SearchCase{"ExactLowerCase", "readme.txt", 0x00, "README.TXT"},
        SearchCase{"NoMatch", "*.INI", 0x3F, nullptr},
        SearchCase{"SubDirectoryDot", "SUB\\*.*", 0x10, "."},
        SearchCase{"SubDirectoryFiles", "SUB\\*.*", 0x00, "INNER.TXT"},
        SearchCase{"HostNameDosCannotSpell", "VERYLO*.*", 0x3F, nullptr},
        SearchCase{"LinkIsInvisible", "LINK.*", 0x3F, nullptr}),
    [](const auto &info) { return std::string(info.param.label); });

TEST_F(DosFiles, FindFirstFillsTheTransferAreaAndReportsBadPaths) {
  outer_.Write("DRIVE/NOEXT", Counting(70000));
  auto m = Boot();
  uint8_t dta[43] = {};
  machine::DosSetDta(dta);
  ASSERT_FALSE(machine::DosFindFirst("NOEXT", 0x00).carry);
  EXPECT_EQ(dta[21], 0x20);
  EXPECT_EQ(dta[26] | dta[27] << 8 | dta[28] << 16 | dta[29] << 24, 70000);
  EXPECT_STREQ(reinterpret_cast<const char *>(dta + 30), "NOEXT");
  // The search's own state: the drive (1 = A), the pattern's form, the mask.
  EXPECT_EQ(dta[0], 3);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(dta + 1), 11),
            "NOEXT      ");
  ASSERT_FALSE(machine::DosFindFirst("*.T?T", 0x06).carry);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(dta + 1), 11),
            "????????T?T");
  EXPECT_EQ(dta[12], 0x06);
  for (const char *bad : {"NOSUCH\\*.*", "..\\*.*", "D:\\*.*", "C:\\"}) {
    SCOPED_TRACE(bad);
    const DosResult r = machine::DosFindFirst(bad, 0x3F);
    EXPECT_TRUE(r.carry);
    EXPECT_EQ(r.ax, 0x03);
  }
}

// Before any 1Ah, the record goes to the PSP's own area at 80h, where a
// program finds its command tail.
TEST_F(DosFiles, FindFirstWithoutATransferAreaFillsThePsp) {
  auto m = Boot();
  ASSERT_FALSE(machine::DosFindFirst("README.TXT", 0x00).carry);
  const uint16_t psp = machine::DosGetPsp();
  EXPECT_EQ(machine::PeekByte(psp, 0x80 + 21), 0x20);
  EXPECT_EQ(machine::PeekWord(psp, 0x80 + 26), 6);
  char name[13] = {};
  machine::CopyFromFar(name, psp, 0x80 + 30, sizeof name);
  EXPECT_STREQ(name, "README.TXT");
}

struct FreeCase {
  const char *label;
  uint64_t configured;
  uint16_t perCluster, clusters;  // AX, and BX and DX: all of it is free
};

class FreeSpace : public DosFiles,
                  public testing::WithParamInterface<FreeCase> {};

// The fewest sectors a cluster that keep the clusters within FFFFh, up to
// 64; past 2 GiB both counts stop at FFFFh.
TEST_P(FreeSpace, ReportedInWholeClustersBelowTwoGibibytes) {
  const FreeCase &c = GetParam();
  config_.folders[0].freeBytes = c.configured;
  auto m = Boot();
  const machine::DosFreeSpaceRegs r = machine::DosGetFreeSpace(3);
  EXPECT_EQ(r.cx, 512);
  EXPECT_EQ(r.ax, c.perCluster);
  EXPECT_EQ(r.bx, c.clusters);
  EXPECT_EQ(r.dx, c.clusters);
  EXPECT_GE(int32_t(uint32_t(r.ax) * r.bx * r.cx), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, FreeSpace,
    testing::Values(FreeCase{"None", 0, 1, 0},
                    FreeCase{"Floppy", 1474560, 1, 2880},
                    FreeCase{"OneByteLess", 1474559, 1, 2879},
                    FreeCase{"ThirtyTwoMegabytes", 32u << 20, 2, 32768},
                    FreeCase{"JustBelowTwoGibibytes", 0x7FFF0000u, 64, 65534},
                    FreeCase{"TwoGibibytes", 2ull << 30, 64, 65535},
                    FreeCase{"ThreeGibibytes", 3ull << 30, 64, 65535},
                    FreeCase{"Terabyte", 1ull << 40, 64, 65535}),
    [](const auto &info) { return std::string(info.param.label); });

// The cluster is the drive's, as its format set it: it stays as the free
// space shrinks below the size that would take a smaller one. Space a
// create gives back from a file older than the run counts in the whole.
TEST_F(DosFiles, TheClusterFollowsTheDriveNotWhatIsLeft) {
  outer_.Write("DRIVE/OLD.FIL", Counting(3000));
  config_.folders[0].freeBytes = (32u << 20) + 1024;  // 65538 sectors
  {
    auto m = Boot();
    const DosResult f = machine::DosCreate("IMAGE.FIL", 0);
    machine::DosWrite(f.ax, Counting(2048).data(), 2048);
    const machine::DosFreeSpaceRegs r = machine::DosGetFreeSpace(3);
    EXPECT_EQ(r.ax, 2);
    EXPECT_EQ(r.bx, 32767);  // 65534 sectors
    EXPECT_EQ(r.dx, 32769);
  }
  config_.folders[0].freeBytes = 0;
  auto m = Boot();
  machine::DosClose(machine::DosCreate("OLD.FIL", 0).ax);
  const machine::DosFreeSpaceRegs r = machine::DosGetFreeSpace(3);
  EXPECT_EQ(r.bx, 5);  // 3000 bytes: 5 whole sectors
  EXPECT_EQ(r.dx, 5);
}

TEST_F(DosFiles, WritesTakeTheFreeSpaceAndStopWhenItIsGone) {
  config_.folders[0].freeBytes = 10240;
  config_.defaultDrive = 'C';
  auto m = Boot();
  EXPECT_EQ(FreeBytes(0), 10240u);                    // 0: the default drive
  EXPECT_EQ(machine::DosGetFreeSpace(4).ax, 0xFFFF);  // D: is not mapped
  // Drive numbers run from 1 for A: to 26 for Z:, so 27 is no letter at all.
  EXPECT_EQ(machine::DosGetFreeSpace(27).ax, 0xFFFF);
  const std::vector<uint8_t> block = Counting(6144);
  const DosResult f = machine::DosCreate("IMAGE.FIL", 0);
  EXPECT_EQ(machine::DosWrite(f.ax, block.data(), 6144).ax, 6144);
  EXPECT_EQ(FreeBytes(3), 4096u);
  // Rewriting what is there takes nothing; growing takes what is left, and
  // a full disk gives a short count without the carry, as DOS does.
  machine::DosSeek(0, f.ax, 0, 0);
  EXPECT_EQ(machine::DosWrite(f.ax, block.data(), 6144).ax, 6144);
  // The pointer stands at 6144, the end of the file, so every byte now needs new space: of 6144
  // asked for, the 4096 that are left are written.
  const DosResult w = machine::DosWrite(f.ax, block.data(), 6144);
  EXPECT_FALSE(w.carry);
  EXPECT_EQ(w.ax, 4096);
  EXPECT_EQ(machine::DosWrite(f.ax, block.data(), 512).ax, 0);
  EXPECT_EQ(FreeBytes(3), 0u);
  machine::DosClose(f.ax);
  // Creating over the file gives its space back.
  machine::DosClose(machine::DosCreate("IMAGE.FIL", 0).ax);
  // The file had grown to all 10240 bytes, so emptying it frees the full amount.
  EXPECT_EQ(FreeBytes(3), 10240u);
  m.reset();
  EXPECT_TRUE(outer_.Read("DRIVE/IMAGE.FIL").empty());
}

// A file another program cuts short while it is open: a read that gets
// fewer bytes than DOS knows the file to hold before it fails; a read at
// the file's own end is short without failing, as always.
struct CutShortCase {
  const char *label;
  uint32_t cutTo;     // the host file's new length
  uint16_t readAt;    // where the 512-byte read starts
  bool fails;         // else it returns what is there
  uint16_t returned;  // bytes, when it does not fail
};

class CutShort : public DosFiles,
                 public testing::WithParamInterface<CutShortCase> {};

TEST_P(CutShort, AReadShortOfTheLengthFails) {
  const CutShortCase &c = GetParam();
  outer_.Write("DRIVE/IMAGE.FIL", Counting(3000));
  auto m = Boot();
  const DosResult f = machine::DosOpen("IMAGE.FIL", 0x00);
  ASSERT_FALSE(f.carry);
  // The cut is made on the host after the open, so DOS still takes the file to be 3000 bytes long.
  ASSERT_EQ(truncate((outer_ / "DRIVE/IMAGE.FIL").c_str(), c.cutTo), 0);
  machine::DosSeek(0, f.ax, 0, c.readAt);
  std::vector<uint8_t> block(512);
  const DosResult r = machine::DosRead(f.ax, block.data(), 512);
  EXPECT_EQ(r.carry, c.fails);
  // A failing read gives 05h in AX and not the number of bytes it did get.
  EXPECT_EQ(r.ax, c.fails ? 0x05 : c.returned);
}

// What counts is how many bytes DOS expects. Cut to 700, a read at 512 should give 512 bytes but
// finds 188 and fails. Cut to 1100, it ends at 1024 and is whole. At 2560 only 440 bytes remain of
// the 3000, so 440 is a full answer when nothing was cut, while a cut to 2600 leaves 40 and fails.
INSTANTIATE_TEST_SUITE_P(
    Cases, CutShort,
    testing::Values(CutShortCase{"WithinTheBlock", 700, 512, true, 0},
                    CutShortCase{"BeforeTheBlock", 0, 512, true, 0},
                    CutShortCase{"BeforeTheLastBlock", 2600, 2560, true, 0},
                    CutShortCase{"BehindTheBlock", 1100, 512, false, 512},
                    CutShortCase{"NotAtAll", 3000, 2560, false, 440}),
    [](const auto &info) { return std::string(info.param.label); });

TEST_F(DosFiles, ReadOnlyFolderRefusesEveryChange) {
  config_.folders[0].readOnly = true;
  auto m = Boot();
  EXPECT_EQ(machine::DosCreate("NEW.TXT", 0).ax, 0x05);
  // The file carries no read-only attribute; the folder's setting alone refuses the write access.
  EXPECT_EQ(machine::DosOpen("README.TXT", 0x02).ax, 0x05);
  EXPECT_EQ(machine::DosSetAttributes("README.TXT", 0x01).ax, 0x05);
  const DosResult f = machine::DosOpen("README.TXT", 0x00);
  EXPECT_FALSE(f.carry);
  m.reset();
  EXPECT_FALSE(outer_.Exists("DRIVE/NEW.TXT"));
  // The refused attribute change must not leave an attribute store behind either.
  EXPECT_FALSE(outer_.Exists("DRIVE/.dosattr"));
}

// A store of the attributes that is no regular file (a FIFO would hang the
// open) is neither read nor written: setting one fails, and the failure is
// kept for the front end to report.
TEST_F(DosFiles, AStoreThatIsNoFileIsNeverOpenedAndItsFailureKept) {
  ASSERT_EQ(mkfifo((outer_ / "DRIVE/.dosattr").c_str(), 0644), 0);
  auto m = Boot();
  EXPECT_EQ(machine::DosGetAttributes("README.TXT").ax, 0x20);
  EXPECT_EQ(machine::DosSetAttributes("README.TXT", 0x01).ax, 0x05);
  EXPECT_NE(vpc::AttributeStoreFailure().find("DRIVE/.dosattr: not a regular"),
            std::string::npos)
      << vpc::AttributeStoreFailure();
  m.reset();
  EXPECT_FALSE(outer_.Exists("DRIVE/.dosattr.new"));
}

TEST_F(DosFiles, HandleTableHoldsFifteenFiles) {
  auto m = Boot();
  // The handles are left open on purpose, and each open of the same file takes an entry of its
  // own.
  for (int i = 0; i < 15; ++i)
    ASSERT_FALSE(machine::DosOpen("README.TXT", 0x00).carry) << i;
  const DosResult full = machine::DosOpen("README.TXT", 0x00);
  EXPECT_TRUE(full.carry);
  // 04h is "too many open files".
  EXPECT_EQ(full.ax, 0x04);
}

// A create that has no handle to give answers 04h before it cuts the file.
TEST_F(DosFiles, CreateWithEveryHandleTakenLeavesTheFile) {
  auto m = Boot();
  for (int i = 0; i < 15; ++i) machine::DosOpen("SUB\\INNER.TXT", 0x00);
  const DosResult create = machine::DosCreate("README.TXT", 0);
  EXPECT_TRUE(create.carry);
  EXPECT_EQ(create.ax, 0x04);
  m.reset();
  EXPECT_EQ(outer_.Read("DRIVE/README.TXT"), Bytes("readme"));
}

// A bad folder setting does not stop the Machine object from being built; the reason is then read
// from bootError(). Letters are compared without case, so 'C' and 'c' are the same drive and
// messages show the capital.
TEST(DosFolders, BootRefusesAFolderThatIsNoDirectoryOrALetterTwice) {
  harness::TempFolder outer;
  outer.Write("FILE", Bytes("x"));
  const struct {
    std::vector<vpc::FolderDrive> folders;
    const char *error;
  } cases[] = {
      {{{'C', outer / "MISSING", std::nullopt, false}}, "drive C: folder "},
      {{{'c', outer / "FILE", std::nullopt, false}}, "drive C: folder "},
      {{{'C', outer.path(), std::nullopt, false},
        {'c', outer.path(), std::nullopt, false}},
       "drive C: is mapped twice"},
      {{{'1', outer.path(), std::nullopt, false}}, "drive letter '1'"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.error);
    vpc::Config config;
    config.folders = c.folders;
    harness::Machine m(config);
    // rfind with position 0 finds the text only at the very start, so this checks how the message
    // begins and leaves its remainder open.
    EXPECT_EQ(m.bootError().rfind(c.error, 0), 0u) << m.bootError();
  }
}

// BL numbers drives from 1 for A:, with 0 for the default drive. DX is compared only when the call
// succeeds.
struct RemoteCase {
  const char *label;
  uint8_t bl;
  bool carry;
  uint16_t dx;
};

class DriveQuery : public DosFiles,
                   public testing::WithParamInterface<RemoteCase> {};

TEST_P(DriveQuery, MappedDrivesAnswerAndRemoteOnesSetBitTwelve) {
  const RemoteCase &c = GetParam();
  // F: maps a folder that also lies inside C:'s folder; only using one letter twice is refused.
  config_.folders.push_back({'F', outer_ / "DRIVE/SUB", std::nullopt, false});
  config_.remoteDrives = {14};  // N:
  auto m = Boot();
  const machine::DosIoctlRegs r = machine::DosIsDriveRemote(c.bl);
  EXPECT_EQ(r.carry, c.carry);
  if (c.carry)
    EXPECT_EQ(r.ax, 0x0F);
  else
    EXPECT_EQ(r.dx, c.dx);
}

// A: has no folder in this configuration and still answers as a local drive, whereas Q: (17) and
// 1Bh, one past Z:, give 0Fh, invalid drive. For N: the set bit 12 makes DX 1000h.
INSTANTIATE_TEST_SUITE_P(
    Drives, DriveQuery,
    testing::Values(RemoteCase{"Default", 0, false, 0},
                    RemoteCase{"A", 1, false, 0}, RemoteCase{"C", 3, false, 0},
                    RemoteCase{"MappedF", 6, false, 0},
                    RemoteCase{"RemoteN", 14, false, 0x1000},
                    RemoteCase{"UnknownQ", 17, true, 0},
                    RemoteCase{"Zero", 0x1B, true, 0}),
    [](const auto &info) { return std::string(info.param.label); });

// Rows that succeed leave the error out and get 0, which the test does not look at.
struct TruenameCase {
  const char *name;
  const char *full;  // null: the error
  uint16_t error = 0;
};

class FullName : public DosFiles,
                 public testing::WithParamInterface<TruenameCase> {};

TEST_P(FullName, IsBuiltFromTheNameOnAKnownDrive) {
  const TruenameCase &c = GetParam();
  // No folder is mapped as E:; the program's own path is what makes the drive known, as the row
  // with the same name shows.
  config_.programPath = "E:\\TOOLS\\FLPIMAGE.COM";
  auto m = Boot();
  char full[128];
  // The buffer starts without a zero, so the comparison also proves that the name is ended by a
  // null.
  std::memset(full, 0x55, sizeof full);
  const DosResult r = machine::DosTruename(c.name, full);
  if (!c.full) {
    EXPECT_TRUE(r.carry);
    EXPECT_EQ(r.ax, c.error);
    return;
  }
  ASSERT_FALSE(r.carry);
  EXPECT_STREQ(full, c.full);
}

// The name is worked out from its text: NO\SUCH need not exist and wildcards stay as they are.
// Letters become capitals, "." and "name\.." steps are removed and so is a trailing dot. A step
// above the root or an unknown drive gives 03h, and a part longer than eight letters 02h.
INSTANTIATE_TEST_SUITE_P(
    Names, FullName,
    testing::Values(
        TruenameCase{"c:\\tools\\..\\prog.com", "C:\\PROG.COM"},
        TruenameCase{"prog.com", "C:\\PROG.COM"}, TruenameCase{"A:x", "A:\\X"},
        TruenameCase{"E:\\TOOLS\\FLPIMAGE.COM", "E:\\TOOLS\\FLPIMAGE.COM"},
        TruenameCase{"C:/NO/SUCH/./FILE.", "C:\\NO\\SUCH\\FILE"},
        TruenameCase{"C:\\*.*", "C:\\*.*"}, TruenameCase{"C:\\", "C:\\"},
        TruenameCase{"Q:\\X", nullptr, 0x03},
        TruenameCase{"..\\X", nullptr, 0x03},
        TruenameCase{"C:\\LONGFILENAME", nullptr, 0x02}),
    [](const auto &info) {
      // Test names may hold only letters, digits and underscores, so other characters are
      // replaced. Different names could then look alike, which the index prevents: "A:x", the
      // third row, becomes A_x_2.
      std::string label;
      // The cast below is needed because isalnum is undefined for negative values, which a plain
      // char can have.
      for (char ch : std::string(info.param.name))
        label += std::isalnum(uint8_t(ch)) ? ch : '_';
      return label + "_" + std::to_string(info.index);
    });

}  // namespace
