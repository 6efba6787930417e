/*
 * Holds the whole help text of the meter simulator as one literal and hands it out as a view.
 * Nothing is formatted at run time, so the defaults, ranges and reply layouts in it are plain
 * words that the compiler cannot compare with the code behind them. The tariff hours are one such
 * case: TariffZones in tariff_schedule.cpp starts tariff 2 at 17 * 60, or at 20 * 60 for months 4
 * to 9, and the text says 17:00 and 20:00. A change to those zones therefore has to be repeated
 * here by hand, and in the table of tariff_schedule.h.
 */
#include "tools/metersim/usage.h"

namespace metersim {

// The view points into a string literal, which lives as long as the program, so a caller may keep
// it and has nothing to free. The length is found by looking for the terminating zero when the
// view is made, so a zero character inside the text would cut the help short. That length counts
// bytes, not characters: in UTF-8 the plus-minus signs and the three Cyrillic mode letters take
// two bytes each, which matters to code that wraps or aligns the text by size.
std::string_view UsageText() {
    // The text begins right behind the opening parenthesis, so no blank line comes first, and it
    // ends with a newline. Backslashes and quotes stand as written, but a closing parenthesis
    // directly followed by a double quote would end the literal. The record rule worked through: r
    // = 1488 gives s = 1487, so day 31 and slot 47, which is 23:30; r = 1489 gives s = 0, day 1 at
    // 00:00 of an even month. With p(k) = 200, which is 2 kW, a half hour adds 1000 Wh, and the
    // energy field 50 * 200 = 10000 tenths says the same.
    return R"(metersim - simulated electricity meters for trelmo's tests, benchmarks and demo

Usage: metersim [options]

Lines (each carries a bus of meters; a meter answers only requests with its address):
  --tcp [NAME=]HOST:PORT[,baud=N][,MODE]
        A TCP port in front of a bus, as an Ethernet converter. PORT 0 takes a free port (see the
        ready line). NAME defaults to PORT as given. Every connection is served on its own, and
        each answer (each part of a split answer) arrives in one packet once it has crossed the
        wire. MODE: normal, refuse, drop, stall (see the endpoint command).
  --pty [NAME=]LINK|-[,baud=N][,stall]
        A pseudo-terminal; LINK is a symbolic link made to its slave device ("-" for none) and
        removed at exit. NAME defaults to pty0, pty1, ... in order. Bytes are readable one by
        one as they cross the wire.
  --gsm [NAME=]LINK|-[,baud=N][,creg=N]
        A pseudo-terminal with a GSM modem on it: AT commands with echo, "AT+CREG?" answered
        with state N (default 1), "ATD" dialling the line's numbers, "+++" and "ATH".
  --site NAME[,baud=N]
        A line of meters reached only by telephone (no endpoint of its own).
  --number GSM:NUMBER=SITE[,gateway|modem][,answers=A+B+...][,fault=KIND]
        A number the GSM line can dial, reaching the meters of SITE through a Mercury-228
        gateway (default) or a modem passing bytes through. answers: connect (default), busy,
        nocarrier, silence, one per dial, the last repeating. fault (gateway answers): badcrc,
        wrongnumber, twopackets (the answer before and this one in one piece).
  --baud N        line speed for pacing, 10 bits per byte (default 9600; 0 = no pacing). An
                  answer starts once the request has crossed the wire.
Meters:
  --meter LINE:AAA:PPPPP[,seed=N][,dtr]
        A meter with the three-character address AAA and five-character password PPPPP on
        LINE. seed defaults to FNV-1a of the address; dtr makes profile records ten times finer
        (PSCh-3TA.07.xxx.2).
  --fault METER=KIND[,OPTION...]   a fault from the start (see the fault command)
  --mode-letters latin|cp1251      bytes for the Cyrillic mode letters Р, О, С: P, O, C or
                                   0xD0, 0xCE, 0xD1 (default latin)
Clock:
  --time YYYY-MM-DDThh:mm:ss   start the meters' clock at this time (default: host local time)
  --freeze                     keep the clock standing, so values stay fixed
Control and output:
  --control HOST:PORT|PATH     control commands on a loopback TCP port (0: a free one) or a
                               Unix socket (mode 0600)
  --config FILE                options from FILE, one per line without "--" ("meter b:001:00000");
                               blank lines and lines starting with # are skipped
  --print-expected             print what every meter answers now as JSON, then exit
  --print-profile              print every meter's 2976 profile records, then exit
  --help

Once everything listens, one line goes to standard output:
  ready NAME=tcp:HOST:PORT NAME=pty:/dev/pts/N ... [control=tcp:HOST:PORT|control=unix:PATH]
SIGINT and SIGTERM end the program cleanly.

METER in commands: LINE:AAA, AAA (that address on every line) or * (every meter); quote an
address with blanks: "b:  1".

Control commands (one per line; answer lines, then "ok" or "error: ..."):
  status                              clock, lines, meters and their faults
  fault METER KIND [ms=N] [bytes=N] [count=N] [cmd=TEXT]
        KIND: none, silent, badsum (sum one too high), wrongecho (echo "Q"), split (first
        `bytes` (3) characters, a pause of `ms` (1000), the rest), slow (answer `ms` (1000)
        later), garbage (8..24 random bytes). count=N: only the next N answers; cmd=TEXT: only
        requests whose command starts with TEXT (cmd=? for profile records).
  endpoint NAME normal|refuse|drop|stall
        refuse: TCP port closed, connections dropped; drop: connections closed on accept;
        stall: requests taken, nothing answered (a pty can be normal or stall)
  drop NAME                           close the TCP line's current connections once
  clock [set TIME | freeze | run]     show or change the meters' clock
  expected [METER]                    the --print-expected JSON on one line
  profile METER                       the --print-profile lines
  quit

Answers (after "~" and the address; sums as usual):
  R      R + 8-digit serial                  =M  M + 5 digits, 10 W (Psum)
  36     36 + P(5) ±Pa ±Pb ±Pc Q(5) ±Qa ±Qb ±Qc, W/var, each ± field a sign and 5 digits
  37     36 characters: Ia Ib Ic (6 digits, 0.1 mA), Ua Ub Uc (6 digits, mV); 45 in all
  1F     1F + 4 digits, 0.01 Hz              I, L  letter + 6 digits (kWh, kW)
  E W V U / X Y O N   letter + 12 digits: energy of tariff 1..4 / its over-limit part, 0.01 Wh
  [Tmm   [ + 12 digits, 0.01 Wh at the start of the 1st of month mm (T = B F L P)
  30dt   30dt + tariff letter + 10 digits, Wh at the start of today (d=0) or yesterday (d=1)
  D      D + weekday (0 Sunday) + hhmmssddmmyy;   \P \F \T  \ + letter + hhmmssddmmyy
  C      C + 2 digits    Z  Z + Y|N + S|W (season)    GS  G + mode letter (T F P O C)
  ^S     ^ + f1 1 f2 2 f3 3 f4 4 + 2-digit seconds + f5 f6 f7 (f = Y|N)
  <S _S  letter + O (allowed) | N          ]Rkk  ] + ddmm ("0000" unused)
  >dzmm  > + hhmm + 3-digit minutes + B|F|L|M     Bdmm Fdmm  letter + hhmm ("0000" unused)
  ?nnnn  ? + 0 + 6 hex digits energy (0.1 Wh) + 4 hex digits power (10 W); dtr: 0.01 Wh, 1 W
  Wrong password: N + P; unknown command: N + C; argument out of range: N + A.

Values (all deterministic from the seed and the clock; --print-expected shows them):
  Half-hour mean power p(k) = base * hour shape * (70 % on Saturday and Sunday) * (1 +- 10 %
  jitter) in 10 W units, base = 2..25 kW from the seed. Instantaneous powers, currents and
  reactive powers are those of the running half hour, split over the phases by seed-derived
  shares and power factors; voltages (220..235 V) and frequency (49.98..50.02 Hz) change
  every minute. Energy registers start 2020-01-01 at seed-derived counts and add 5 * p(k) Wh per
  half hour to the tariff of the zone it starts in (over-limit registers: half hours above
  the power limit, 130 % of the base load). Tariff zones: working days 07:00 tariff 1, 17:00
  (20:00 April..September) tariff 2, 23:00 tariff 3; weekends and holidays 07:00 tariff 4,
  23:00 tariff 3. Profile record r covers odd months (r <= 1488) or even months, day
  (s div 48) + 1, time (s mod 48) * 30 min, s = (r - 1) mod 1488; it holds the latest finished
  half hour of that slot, so slots of the running month not yet reached hold the month two
  before. Energy field = 50 * p(k), power field = p(k).
)";
}

}  // namespace metersim
