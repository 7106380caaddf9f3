#!/usr/bin/perl
# Renders the attributes of a 4000-byte text screen (B800:0000) as text, one
# line per row: "ROW AA:FIRST-LAST ...", a run of columns (1-based) in
# attribute AA (hex). Rows 1 to 6 list every cell; from row 7 on, blank cells
# are left out (a scroll may fill them with any attribute) and a row with no
# text reads "-".
#   screen_attributes.pl SCREEN.BIN
use strict;
use warnings;

open(my $in, '<:raw', $ARGV[0]) or die "screen_attributes: cannot open $ARGV[0]\n";
my $screen = do { local $/; <$in> };
close $in;
length($screen) == 4000 or die "screen_attributes: $ARGV[0] is not 4000 bytes\n";

for my $row (0 .. 24) {
  my @runs;    # [attribute, first column, last column]
  for my $col (0 .. 79) {
    my ($char, $attr) = unpack('CC', substr($screen, ($row * 80 + $col) * 2, 2));
    next if $row >= 6 && ($char == 0x20 || $char == 0);
    if (@runs && $runs[-1][0] == $attr) {
      $runs[-1][2] = $col + 1;
    } else {
      push @runs, [$attr, $col + 1, $col + 1];
    }
  }
  printf "%d %s\n", $row + 1,
    @runs ? join(' ', map { sprintf('%02X:%d-%d', @$_) } @runs) : '-';
}
