// Build tool: a program's manual page from its template, with the OPTIONS
// and EXIT STATUS entries made from the tables --help prints.
//   man_page drvclone|flpimage|on-pc TEMPLATE OUTPUT
// puts them in place of TEMPLATE's comment lines that ask for them.
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "host/drvclone/options.h"
#include "host/flpimage/options.h"
#include "host/on_pc/options.h"

// A line starting with .\" is a comment in roff, so a mark left in place would vanish from the
// formatted page unnoticed; the count in main guards against that. The whole line must match,
// without a trailing blank.
constexpr const char *OptionsMark = ".\\\" man_page: OPTIONS";
constexpr const char *StatusesMark = ".\\\" man_page: EXIT STATUS";

int main(int argc, char **argv) {
  if (argc != 4) {
    std::cerr << "usage: man_page drvclone|flpimage|on-pc TEMPLATE OUTPUT\n";
    return 2;
  }
  const std::string program = argv[1];
  const bool drvclone = program == "drvclone", onPc = program == "on-pc";
  // The choices below fall to flpimage when neither flag is set, so any other name has to be
  // refused here.
  if (!drvclone && !onPc && program != "flpimage") {
    std::cerr << "man_page: no such program " << program << "\n";
    return 2;
  }
  const std::string options =
      host::OptionsManual(onPc       ? onpc::OnPcOptionTable()
                          : drvclone ? host::DrvcloneOptionTable()
                                     : host::FlpimageOptionTable());
  const std::string statuses =
      onPc ? host::ExitStatusManual(onpc::OnPcExitStatuses,
                                    std::size(onpc::OnPcExitStatuses))
      : drvclone
          ? host::ExitStatusManual(host::DrvcloneExitStatuses,
                                   std::size(host::DrvcloneExitStatuses))
          : host::ExitStatusManual(host::FlpimageExitStatuses,
                                   std::size(host::FlpimageExitStatuses));
  const int marks = 2;
  std::ifstream in(argv[2]);
  // The page is gathered in memory, so OUTPUT is not touched when the template is refused.
  std::ostringstream page;
  int replaced = 0;
  for (std::string line; std::getline(in, line);) {
    if (line == OptionsMark || line == StatusesMark) {
      // No newline is added, unlike for a copied line: the inserted text has to end its own last
      // line.
      page << (line == OptionsMark ? options : statuses);
      ++replaced;
    } else {
      page << line << "\n";
    }
  }
  // A template that did not open leaves eof unset, so this catches a failed open as well as a read
  // error.
  if (!in.eof() || replaced != marks) {
    std::cerr << "man_page: " << argv[2] << " is unreadable or lacks a mark\n";
    return 1;
  }
  std::ofstream out(argv[3]);
  out << page.str();
  // Closed before the test, as a failed write may show only when the buffer is flushed.
  out.close();
  if (!out) {
    std::cerr << "man_page: cannot write " << argv[3] << "\n";
    return 1;
  }
  return 0;
}
