#!/usr/bin/env bash
# Runs two builds of quivsort side by side on the same catalogues and reports
# every difference in what their users get: the final screen (standard
# output), standard error, the exit code, and every file left in the
# directory of the run (names, modes and bytes).
#
#   tools/differential_run.sh [--terminal] [--ignore-stderr] [--seed N] [--jobs N]
#                             [--keep] OLD NEW [CASES]
#   tools/differential_run.sh --self-test PROG
#
# OLD and NEW are paths to the two programs. The catalogues are the fixed
# edge catalogues below, sample catalogues of the project's own generator
# (build/tools/make_sample_catalogue, or the one in QUIV_TOOLS_DIR) and
# CASES random catalogues (default 200) drawn from the seed (default 1).
# Each is sorted and listed by both programs; the fixed and sample ones, and
# a share of the random ones, also with the other argument forms (the mode
# marker inside one argument, the name upper-cased, an earlier volmark.bak
# or listing file in the directory).
#
# Every run has a directory of its own holding a copy of the catalogue as
# volmark.dat, given by that relative name, with a fixed environment; OLD
# and NEW run one after the other at the same path, so a path shown or
# written cannot differ between them.
#
# --terminal also runs the fixed catalogues and a few samples on a terminal
# (an 80 x 25 tmux pane of a server of the runner's own) and compares the
# final pane with its colours, the cursor, the exit code and the files.
# --ignore-stderr leaves standard error out (for a change that changes the
# causes it prints on purpose; on the terminal it then goes to a file instead
# of the pane). --keep keeps the directory of every run (old/ and new/ with
# the files left, out, err and rc) and names it. --jobs sets how many cases
# run at once (default 8), --seed the random catalogues' seed. --self-test checks the runner itself: PROG
# against itself must show no difference, and each planted difference of a
# wrapper around PROG must be reported.
#
# Exit code: 0 when nothing differed, 1 when something did, 2 on bad usage.
set -euo pipefail

readonly kMarker=$'\u2591-\u2591'
readonly kRunSeconds=30
readonly kTerminalSeconds=30
readonly kAnyKeyQuestion="Press any key"
readonly kTerminalSettleRounds=50  # captures 0.1 s apart until two agree

usage() {
  sed -n '7,9p' "$0" | sed 's/^# \{0,1\}//' >&2
  exit 2
}

# ---------------------------------------------------------------------------
# Edge catalogues. perl writes the bytes: code page 437 text, slots of 80
# bytes with a little-endian length word.
write_edge_catalogues() {  # DIR RANDOM_COUNT SEED
  perl - "$@" <<'PERL'
use strict;
use warnings;
my ($dir, $random_count, $seed) = @ARGV;
my $C = "\xB0\xB0\xB0";   # control mark
my $D = "\xB1\xB1\xB1";   # delete mark

sub slot {                 # text, optional length word, slack byte
  my ($text, $length, $slack) = @_;
  $length = length($text) unless defined $length;
  $slack = "\x00" unless defined $slack;
  my $s = pack('v', $length) . $text;
  return $s . ($slack x (80 - length($s))) if length($s) < 80;
  return substr($s, 0, 80);
}
sub header {
  my ($carried) = @_;
  $carried = '    ' unless defined $carried;
  my $h = $C . '   31     0  ' . (' ' x 4) . '12345      ' . substr($carried . '    ', 0, 4)
        . '<-----QUIV Control Header - Reference only..  ';
  return substr($h . (' ' x 78), 0, 78);
}
sub record {               # name, amount, band, rest
  my ($name, $amount, $band, $rest) = @_;
  $rest = '' unless defined $rest;
  my $t = substr($name . (' ' x 12), 0, 12) . '  ' . substr($amount . (' ' x 9), 0, 9)
        . substr($band . '   ', 0, 3) . $rest;
  return substr($t, 0, 78) if length($t) > 78;
  return $t . (' ' x (78 - length($t)));
}
sub put {                  # name, bytes
  my ($name, $bytes) = @_;
  open(my $f, '>:raw', "$dir/$name.dat") or die "$dir/$name.dat: $!";
  print $f $bytes;
  close($f) or die;
}
sub plain {                # records of the given texts after a header, slots full
  my ($head, @texts) = @_;
  return join('', map { slot($_) } ($head, @texts));
}
sub zeros { my ($n) = @_; return map { record("ZERO$_", '0', 1 + $_ % 9) } 1 .. $n; }
sub some { my ($n, $from) = @_; $from //= 0;
  return map { record(sprintf('NAME%04d', ($_ * 7919) % 1000), ($_ * 37) % 5000, 1 + $_ % 120,
                      "entry $_") } $from .. $from + $n - 1; }

srand($seed);
put('edge_deleted', plain(header(), some(10),
    record('DELETED ONE', 5, 3, $D), record("X$D", 7, 4), record('DEL END', 9, 5, (' ' x 40) . $D),
    some(8, 50)));
put('edge_all_deleted', plain(header(), map { record("GONE $_", $_, $_, $D) } 1 .. 12));
put('edge_blank_end', plain(header(), some(12), record(' BLANK NAME', 100, 5), some(12, 30)));
put('edge_blank_first', plain(header(), record(' FIRST', 1, 1), some(15)));
put('edge_empty_texts', plain(header(), some(5), '', '', some(5, 20), '', record('AFTER', 2, 2)));
put('edge_short_texts', join('', slot(header()),
    map { my $t = record("SHORT$_", $_ * 3, $_ % 12, 'tail'); slot(substr($t, 0, 1 + ($_ * 11) % 77), undef, "\xAA") } 1 .. 40));
put('edge_short_last', join('', map { slot($_) } header(), some(12)) . pack('v', 20) . substr(record('LAST', 1, 1), 0, 20));
put('edge_sum_max', plain(header(), zeros(9), record('A', '999999999', 1), record('B', '999999999', 2),
    record('C', '147483649', 3) , record('D', '-0', 4)));
put('edge_sum_just_over', plain(header(), zeros(9), record('A', '999999999', 1), record('B', '999999999', 2),
    record('C', '147483649.5', 3)));
put('edge_sum_over', plain(header(), map { record("Z$_", '999999999', $_) } 1 .. 12));
put('edge_sum_min', plain(header(), record('M1', '-2.147E9', 1), record('M2', '-483648', 2), zeros(9)));
put('edge_sum_under', plain(header(), record('M1', '-2.147E9', 1), record('M2', '-483649', 2), zeros(9)));
put('edge_sum_halves', plain(header(), map { record("H$_", ('0.5', '1.5', '2.5', '-0.5', '-1.5', '.25', '1E3', '1D2', '&H1F', '&O17', '&17', '2 000', '1 5', '12abc', '1,000', 'abc', '', "\t7")[$_ % 18], 1) } 0 .. 35));
put('edge_amount_int_ok', plain(header(), some(9), record('P', '32767%', 1), record('Q', '99&', 2), record('R', '1.5!', 3), record('S', '2.5#', 4)));
put('edge_amount_int_bad', plain(header(), some(9), record('P', '1.5%', 1)));
put('edge_amount_int_big', plain(header(), some(9), record('P', '40000%', 1)));
put('edge_bands', plain(header(), map { record("BAND$_", $_, ('  7', '9.5', '100', 'abc', '7  ', ' 7 ', '-1', '0', '10', '99', '999', '1E3', '&HA', '1.5', '0.4', '', '5', '150')[$_ % 18]) } 0 .. 119));
put('edge_bands_small', plain(header(), map { record("SB$_", $_, ('  7', '9.5', '100', '50', '150', '3')[$_ % 6]) } 0 .. 9));
put('edge_bands_tiny_texts', plain(header(), map { substr(record("TB$_", $_, '9.5'), 0, 23 + $_ % 4) } 0 .. 14));
for my $c (['42', '  42'], ['neg', '-7  '], ['frac', '9.5 '], ['text', 'abcd'], ['exp', '1E2 '],
           ['big', '1000'], ['negbig', '-999'], ['half', '12.5'], ['blank', '    ']) {
  put("edge_carried_$c->[0]", plain(header($c->[1]), some(12)));
}
put('edge_header_short', plain($C, some(12)));
put('edge_header_mark_late', plain('old header text ' . $C . ' here', some(12)));
put('edge_names_bytes', plain(header(), map { record($_, 1, 1) }
    ("\x90clair", 'ALPHA', 'apple', 'ZEBRA', "\xB0box", '', 'a', 'A', "\x7Ftilde", "\x01low", 'SAME', 'SAME', 'SAME', 'same', "SAME\xFF", 'SAME ')));
put('edge_text_controls', plain(header(), some(9), record("CR\rLF\nX", 1, 1, "tab\there\x00nul"), record("\x1BESC", 2, 2, "\x07bell")));
put('edge_empty', '');
put('edge_nine_records', plain(header(), some(9)) );
put('edge_799_bytes', substr(plain(header(), some(12)), 0, 799));
put('edge_800_bytes', substr(plain(header(), some(12)), 0, 800));
put('edge_no_mark', plain(substr(header(), 3) . 'xxx', some(12)));
put('edge_two_marks', plain("\xB0\xB0 \xB0 header", some(12)));
put('edge_mid_slot', substr(plain(header(), some(14)), 0, 80 * 12 + 40));
put('edge_mid_length_word', substr(plain(header(), some(14)), 0, 80 * 12 + 1));
put('edge_over_4500', plain(header(), some(4501)));
put('edge_4500', plain(header(), some(4500)));
put('edge_4500_then_blank', plain(header(), some(4500), record(' END', 0, 0), some(20)));
put('edge_length_79', join('', map { slot($_) } header(), some(12)) . slot(record('LONG', 1, 1), 79));
put('edge_length_ffff', join('', map { slot($_) } header(), some(6)) . slot('x', 0xFFFF) . join('', map { slot($_) } some(6)));
put('edge_header_length_79', join('', slot(header(), 79), map { slot($_) } some(12)));
put('edge_length_past_end', join('', map { slot($_) } header(), some(12)) . pack('v', 60) . 'only a few bytes');

# Random catalogues: a mixture of the features above.
my @bands = ('  7', '9.5', '100', 'abc', '5  ', ' 42', '999', '1E3', '-3', '', '0.5', '12');
my @amounts = ('12', '-7', '0.5', '1.5', '2 000', 'abc', '1E4', '&H10', '', '1234567', '-99999');
for my $i (1 .. $random_count) {
  my $n = int(rand() < 0.1 ? 8 + rand(8) : rand() < 0.15 ? 100 + rand(4500) : 9 + rand(300));
  my @texts;
  for my $r (1 .. $n) {
    my $name = join('', map { chr(rand() < 0.05 ? 128 + int(rand(128)) : 65 + int(rand(8))) } 1 .. 1 + int(rand(12)));
    $name = ' ' . $name if rand() < 0.004;
    my $t = record($name, $amounts[int(rand(@amounts))], $bands[int(rand(@bands))], 'r' . $r);
    $t = substr($t, 0, int(rand(79))) if rand() < 0.2;
    $t = substr($t, 0, 30) . $D . substr($t, 33) if rand() < 0.05 && length($t) > 33;
    push(@texts, $t);
  }
  my $head = header(('  ' . int(rand(20)), '-3  ', '    ')[int(rand(3))]);
  my $bytes = join('', slot($head), map { slot($_, undef, rand() < 0.5 ? "\x00" : "\x5A") } @texts);
  $bytes = substr($bytes, 0, length($bytes) - int(rand(80))) if rand() < 0.2;
  put(sprintf('random_%04d', $i), $bytes);
}
PERL
}

# ---------------------------------------------------------------------------
# One case: the catalogue CAT run as VARIANT by OLD and then NEW, in one
# directory, moved aside after each run; differences go to RESULT.
program_env() {  # HOME COMMAND...: runs COMMAND in the fixed environment of every run
  local home=$1
  shift
  env -i PATH=/usr/bin:/bin HOME="$home" LANG=C.UTF-8 LC_ALL=C.UTF-8 TERM=dumb "$@"
}

prepare_dir() {  # DIR CAT VARIANT
  local dir=$1 cat=$2 variant=$3
  mkdir "$dir"
  cp "$cat" "$dir/volmark.dat"
  case $variant in
    sort_oldbak) printf 'an earlier backup\r\n' >"$dir/volmark.bak" ;;
    list_oldlist) head -c 3000 /dev/zero | tr '\0' 'L' >"$dir/list.txt" ;;
  esac
}

run_variant() {  # PROG DIR VARIANT (in DIR); returns the program's exit code
  local prog=$1 dir=$2 variant=$3
  local -a args=(volmark.dat)
  cd "$dir"
  case $variant in
    sort | sort_oldbak) ;;
    sort_upper) args=(VOLMARK.DAT) ;;
    list | list_oldlist) args=(volmark.dat "$kMarker") ;;
    list_onearg) args=("volmark.dat $kMarker") ;;
    list_upper) args=(VOLMARK.DAT "$kMarker") ;;
    *) echo "unknown variant $variant" >&2; return 99 ;;
  esac
  if [[ $variant == sort* ]]; then
    program_env "$dir" timeout -k 5 "$kRunSeconds" "$prog" "${args[@]}" </dev/null
    return
  fi
  # The keys come through a pipe; a program that ends before reading them
  # may end the writer by SIGPIPE, which is not the program's exit code.
  printf 'list.txt\n' | program_env "$dir" timeout -k 5 "$kRunSeconds" "$prog" "${args[@]}"
  return "${PIPESTATUS[1]}"
}

# The files a run left: one line each, type, mode and name.
file_list() { (cd "$1" && find . -mindepth 1 -printf '%y %m %P\n' | LC_ALL=C sort); }

text_diff() {  # OLD NEW [CP437]; control bytes but tab and line feed are shown as \xHH,
  # and with CP437 the text is shown from code page 437 (as a listing holds it)
  local show=(cat)
  [[ ${3:-} == CP437 ]] && show=(iconv -c -f CP437 -t UTF-8)
  diff -a -u --label old --label new "$1" "$2" | sed -n '3,24p' |
    perl -pe 's/([\x00-\x08\x0B-\x1F\x7F])/sprintf("\\x%02X", ord($1))/ge; s/^/      /' |
    "${show[@]}" || true
}

bytes_diff() {  # OLD NEW: where they first differ, by record slot, and the rows of a dump that differ
  local said at
  said=$(cmp "$1" "$2" 2>&1 || true)
  [[ $said =~ byte\ ([0-9]+) ]] || return 0
  at=$((BASH_REMATCH[1] - 1))
  [[ $said == *EOF* ]] && at=$((at + 1))
  echo "      first difference at byte $at (record $((at / 80 + 1)), byte $((at % 80)) of its slot);" \
    "sizes $(stat -c %s "$1") and $(stat -c %s "$2")"
  diff <(od -A d -t x1z -v -w16 "$1") <(od -A d -t x1z -v -w16 "$2") | head -12 | sed 's/^/      /' || true
}

compare_outputs() {  # BASE (holding old/ and new/ with dir, out, err, rc); RESULT
  local base=$1 result=$2 differed=0 a b name
  report() { echo "  $1" >>"$result"; differed=1; }
  if ! cmp -s "$base/old/rc" "$base/new/rc"; then
    report "exit code: old $(cat "$base/old/rc"), new $(cat "$base/new/rc")"
  fi
  for stream in out err; do
    [[ $stream == err && -n ${IGNORE_STDERR:-} ]] && continue
    if ! cmp -s "$base/old/$stream" "$base/new/$stream"; then
      if [[ $stream == err ]]; then
        report "standard error"
      elif [[ -f $base/old/cursor ]]; then
        report "the pane (text and colours)"
      else
        report "standard output (the final screen)"
      fi
      text_diff "$base/old/$stream" "$base/new/$stream" >>"$result"
    fi
  done
  if [[ -f $base/old/cursor ]] && ! cmp -s "$base/old/cursor" "$base/new/cursor"; then
    report "cursor: old $(cat "$base/old/cursor"), new $(cat "$base/new/cursor")"
  fi
  a=$(file_list "$base/old/dir")
  b=$(file_list "$base/new/dir")
  if [[ $a != "$b" ]]; then
    report "files left"
    diff -u --label old --label new <(echo "$a") <(echo "$b") | sed -n '3,20p' | sed 's/^/      /' >>"$result" || true
  fi
  while read -r _ _ name; do
    [[ -f $base/old/dir/$name && -f $base/new/dir/$name ]] || continue
    if ! cmp -s "$base/old/dir/$name" "$base/new/dir/$name"; then
      report "bytes of $name"
      case $name in
        *.txt) text_diff "$base/old/dir/$name" "$base/new/dir/$name" CP437 >>"$result" ;;
        *) bytes_diff "$base/old/dir/$name" "$base/new/dir/$name" >>"$result" ;;
      esac
    fi
  done <<<"$a"
  return $differed
}

run_case() {  # ID CAT VARIANT
  local id=$1 cat=$2 variant=$3 base="$WORK/runs/$1" side prog rc
  mkdir -p "$base"
  for side in old new; do
    prog=$OLD
    [[ $side == new ]] && prog=$NEW
    prepare_dir "$base/d" "$cat" "$variant"
    rc=0
    (run_variant "$prog" "$base/d" "$variant") >"$base/$side.out" 2>"$base/$side.err" || rc=$?
    mkdir "$base/$side"
    mv "$base/d" "$base/$side/dir"
    mv "$base/$side.out" "$base/$side/out"
    mv "$base/$side.err" "$base/$side/err"
    echo "$rc" >"$base/$side/rc"
  done
  local result="$WORK/results/$id"
  if ! compare_outputs "$base" "$result.body"; then
    { echo "DIFFERENCE in $(basename "$cat" .dat) / $variant"; cat "$result.body"; } >"$result"
  fi
  rm -f "$result.body"
  [[ -n ${KEEP:-} ]] || rm -rf "$base"
}

# The same on a terminal: a tmux server of its own, 80 x 25, whose pane runs
# the program and then writes its exit code; the pane is captured with its
# colours once the code is there and two captures agree.
run_terminal_case() {  # ID CAT VARIANT
  local id=$1 cat=$2 variant=$3 base="$WORK/runs/$1" side prog socket script keys args errors
  mkdir -p "$base"
  for side in old new; do
    prog=$OLD
    [[ $side == new ]] && prog=$NEW
    prepare_dir "$base/d" "$cat" "$variant"
    socket="qdiff_$$_${id}_$side"
    keys=""
    case $variant in
      sort) args="volmark.dat" ;;
      list) args="volmark.dat '$kMarker'"; keys="printf 'list.txt\\n' |" ;;
    esac
    # Standard error goes to the pane as a user sees it, or to a file of its
    # own when it is left out of the comparison.
    errors=""
    [[ -n ${IGNORE_STDERR:-} ]] && errors="2>'$base/err.part'"
    script="cd '$base/d' && $keys env -i PATH=/usr/bin:/bin HOME='$base/d' LANG=C.UTF-8 LC_ALL=C.UTF-8 TERM=\"\$TERM\" '$prog' $args $errors; echo \$? >'$base/rc.part'; mv '$base/rc.part' '$base/rc'; exec sleep $((kTerminalSeconds * 4))"
    (unset TMUX; tmux -L "$socket" -f /dev/null new-session -d -x 80 -y 25 /bin/sh -c "$script")
    # The sort takes its keys from the terminal: where it stops to ask for
    # a key (after an error), it gets one, typed once the question shows.
    local waited=0 last="" now="" asked=""
    while [[ ! -f $base/rc ]] && ((waited < kTerminalSeconds * 20)); do
      sleep 0.05
      waited=$((waited + 1))
      if [[ $variant == sort && -z $asked ]] && ((waited % 4 == 0)) &&
          tmux -L "$socket" capture-pane -p | grep -qF "$kAnyKeyQuestion"; then
        tmux -L "$socket" send-keys Space
        asked=1
      fi
    done
    [[ -f $base/rc ]] || echo timeout >"$base/rc"
    now=$(tmux -L "$socket" capture-pane -p -e; tmux -L "$socket" display-message -p '#{cursor_x},#{cursor_y}')
    local settle=0
    while [[ $now != "$last" ]] && ((settle < kTerminalSettleRounds)); do
      last=$now
      settle=$((settle + 1))
      sleep 0.1
      now=$(tmux -L "$socket" capture-pane -p -e; tmux -L "$socket" display-message -p '#{cursor_x},#{cursor_y}')
    done
    mkdir "$base/$side"
    tmux -L "$socket" capture-pane -p -e >"$base/$side/out"
    tmux -L "$socket" display-message -p '#{cursor_x},#{cursor_y}' >"$base/$side/cursor"
    local socket_path
    socket_path=$(tmux -L "$socket" display-message -p '#{socket_path}')
    tmux -L "$socket" kill-server 2>/dev/null || true
    rm -f "$socket_path"
    if [[ -f $base/err.part ]]; then mv "$base/err.part" "$base/$side/err"; else : >"$base/$side/err"; fi
    mv "$base/rc" "$base/$side/rc"
    mv "$base/d" "$base/$side/dir"
  done
  local result="$WORK/results/$id"
  if ! compare_outputs "$base" "$result.body"; then
    { echo "DIFFERENCE on the terminal in $(basename "$cat" .dat) / $variant"; cat "$result.body"; } >"$result"
  fi
  rm -f "$result.body"
  [[ -n ${KEEP:-} ]] || rm -rf "$base"
}

# ---------------------------------------------------------------------------
# shellcheck disable=SC2016  # the planted wrappers' bodies expand when they run
self_test() {  # PROG
  local prog work status=0 out
  prog=$(realpath "$1")
  work=$(mktemp -d)
  trap 'rm -rf "$work"' RETURN
  # Each wrapper runs PROG and then changes one thing users get. The bodies
  # are the wrappers' own code, expanded when they run.
  plant() {  # NAME BODY-AFTER-RUN
    cat >"$work/$1" <<EOF
#!/usr/bin/env bash
"$prog" "\$@"
rc=\$?
$2
exit \$rc
EOF
    chmod +x "$work/$1"
  }
  plant listing_byte '[[ -s list.txt ]] && printf "#" | dd of=list.txt bs=1 seek=7 conv=notrunc status=none'
  plant catalogue_byte '[[ -f volmark.bak && $(stat -c %s volmark.dat) -gt 300 ]] && printf "#" | dd of=volmark.dat bs=1 seek=300 conv=notrunc status=none'
  plant backup_byte '[[ -s volmark.bak ]] && printf "#" | dd of=volmark.bak bs=1 seek=$(( $(stat -c %s volmark.bak) - 1 )) conv=notrunc status=none'
  plant exit_code '[[ $rc == 2 ]] && rc=1'
  plant stray_file '[[ $rc == 1 ]] && : >volmark.tmp'
  plant file_mode '[[ -f volmark.bak ]] && chmod 600 volmark.bak'
  plant stderr_text '[[ $rc != 0 ]] && echo "one more word" >&2'
  cat >"$work/screen_text" <<EOF
#!/usr/bin/env bash
"$prog" "\$@" | sed 's/Records\\.\\.\\./Records ../'
exit \${PIPESTATUS[0]}
EOF
  chmod +x "$work/screen_text"
  if out=$(bash "$0" "$prog" "$prog" 20 2>&1); then
    echo "self-test: the program against itself: no difference (right)"
  else
    echo "self-test: the program against itself showed differences (wrong):"
    echo "$out" | head -30
    status=1
  fi
  local name expect
  for name in listing_byte:'bytes of list.txt' catalogue_byte:'bytes of volmark.dat' \
      backup_byte:'bytes of volmark.bak' exit_code:'exit code' stray_file:'files left' \
      file_mode:'files left' stderr_text:'standard error' screen_text:'standard output'; do
    expect=${name#*:}
    name=${name%%:*}
    out=$(bash "$0" "$prog" "$work/$name" 5 2>&1) && { echo "self-test: $name not caught (wrong)"; status=1; continue; }
    if grep -qF "  $expect" <<<"$out"; then
      echo "self-test: $name caught as '$expect' in $(grep -c '^DIFFERENCE' <<<"$out") cases (right)"
    else
      echo "self-test: $name caught, but not as '$expect' (wrong):"
      echo "$out" | head -20
      status=1
    fi
  done
  if bash "$0" --ignore-stderr "$prog" "$work/stderr_text" 5 >/dev/null 2>&1; then
    echo "self-test: stderr_text with --ignore-stderr: no difference (right)"
  else
    echo "self-test: stderr_text with --ignore-stderr still differs (wrong)"
    status=1
  fi
  if command -v tmux >/dev/null; then
    if bash "$0" --terminal "$prog" "$prog" 0 >/dev/null 2>&1; then
      echo "self-test: on the terminal, the program against itself: no difference (right)"
    else
      echo "self-test: on the terminal, the program against itself differs (wrong)"
      status=1
    fi
    # On a terminal: one cell's colour changed after the run (the cursor put
    # back), and the cursor left one column further on.
    plant cell_colour '[[ -t 1 ]] && printf "\e7\e[1;80H\e[45m \e[0m\e8"'
    plant cursor_moved '[[ -t 1 ]] && printf "\e[C"'
    for name in cell_colour:'the pane' cursor_moved:'cursor'; do
      expect=${name#*:}
      name=${name%%:*}
      out=$(bash "$0" --terminal "$prog" "$work/$name" 0 2>&1) &&
        { echo "self-test: $name on the terminal not caught (wrong)"; status=1; continue; }
      if grep -q "^DIFFERENCE on the terminal" <<<"$out" && ! grep -q "^DIFFERENCE in" <<<"$out" &&
          grep -qF "  $expect" <<<"$out"; then
        echo "self-test: $name on the terminal caught as '$expect' in $(grep -c '^DIFFERENCE' <<<"$out") cases (right)"
      else
        echo "self-test: $name on the terminal caught, but not as '$expect' alone (wrong):"
        echo "$out" | head -20
        status=1
      fi
    done
  fi
  return $status
}

# ---------------------------------------------------------------------------
if [[ ${1:-} == --run-case || ${1:-} == --run-terminal-case ]]; then
  mode=$1
  shift
  if [[ $mode == --run-case ]]; then run_case "$@"; else run_terminal_case "$@"; fi
  exit 0
fi

terminal="" seed=1 jobs=8
IGNORE_STDERR="" KEEP=""
while [[ $# -gt 0 ]]; do
  case $1 in
    --terminal) terminal=1; shift ;;
    --ignore-stderr) IGNORE_STDERR=1; shift ;;
    --seed) seed=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    --keep) KEEP=1; shift ;;
    --self-test) [[ $# -eq 2 ]] || usage; self_test "$2"; exit $? ;;
    -h | --help)  # the comment at the top, on standard output
      awk 'NR > 1 && /^#/ { sub(/^# ?/, ""); print; next } NR > 1 { exit }' "$0"
      exit 0 ;;
    -*) usage ;;
    *) break ;;
  esac
done
[[ $# -eq 2 || $# -eq 3 ]] || usage
OLD=$(realpath "$1")
NEW=$(realpath "$2")
cases=${3:-200}
[[ $cases =~ ^[0-9]+$ ]] || usage
for prog in "$OLD" "$NEW"; do
  [[ -x $prog ]] || { echo "$prog: not an executable program" >&2; exit 2; }
done
root=$(cd "$(dirname "$0")/.." && pwd)
sampler=${QUIV_TOOLS_DIR:-$root/build/tools}/make_sample_catalogue
[[ -x $sampler ]] || { echo "$sampler is missing: build the project first" >&2; exit 2; }
[[ -z $terminal ]] || command -v tmux >/dev/null || { echo "--terminal needs tmux" >&2; exit 2; }

WORK=$(mktemp -d)
if [[ -n $KEEP ]]; then
  echo "differential run: keeping every run's directory under $WORK" >&2
else
  trap 'rm -rf "$WORK"' EXIT
fi
export OLD NEW WORK IGNORE_STDERR KEEP
mkdir "$WORK/cats" "$WORK/runs" "$WORK/results"

write_edge_catalogues "$WORK/cats" "$cases" "$seed"
for size in 9 10 99 100 1000 4500; do
  for names in sample distinct equal; do
    for s in 1 $((seed + 7)); do
      "$sampler" "$WORK/cats/sample_${names}_${size}_$s.dat" "$size" "$s" "$names"
    done
  done
done

# The runner's own check that runs really run: OLD sorts a sample catalogue,
# shows a screen and leaves the backup. Two programs that never ran would
# agree on everything.
mkdir "$WORK/check"
prepare_dir "$WORK/check/d" "$WORK/cats/sample_sample_100_1.dat" sort
(run_variant "$OLD" "$WORK/check/d" sort) >"$WORK/check/out" 2>&1 || true
if [[ ! -s $WORK/check/out || ! -s $WORK/check/d/volmark.bak ]]; then
  echo "differential run: $OLD did not sort a sample catalogue; its output:" >&2
  head -20 "$WORK/check/out" >&2
  exit 2
fi

# The case list: every catalogue sorted and listed; the fixed and sample
# ones, and every fourth random one in turn, in the other forms too.
extras=(sort_upper sort_oldbak list_onearg list_upper list_oldlist)
n=0
{
  for cat in "$WORK"/cats/*.dat; do
    name=$(basename "$cat" .dat)
    variants=(sort list)
    if [[ $name == random_* ]]; then
      ((n % 4 == 0)) && variants+=("${extras[(n / 4) % ${#extras[@]}]}")
      n=$((n + 1))
    else
      variants+=("${extras[@]}")
    fi
    for v in "${variants[@]}"; do
      echo "--run-case $name.$v $cat $v"
    done
  done
  if [[ -n $terminal ]]; then
    for cat in "$WORK"/cats/edge_*.dat "$WORK"/cats/sample_sample_{9,100,4500}_1.dat; do
      name=$(basename "$cat" .dat)
      for v in sort list; do
        echo "--run-terminal-case term.$name.$v $cat $v"
      done
    done
  fi
} >"$WORK/cases"

total=$(wc -l <"$WORK/cases")
xargs -P "$jobs" -L 1 bash "$0" <"$WORK/cases" || { echo "differential run: the runner itself failed" >&2; exit 2; }

found=$(find "$WORK/results" -type f | wc -l)
if ((found > 0)); then
  cat "$WORK"/results/*
  echo "differential run: $found of $total cases differ (old $OLD, new $NEW); by what differed:"
  cat "$WORK"/results/* | grep '^  [^ ]' | sed 's/^  //; s/:.*//' | LC_ALL=C sort |
    uniq -c | sed 's/^ */  /'
  exit 1
fi
echo "differential run: no difference in $total cases (old $OLD, new $NEW)"
