#!/usr/bin/env python3
"""Writes the game's man page (section 6, gzip-compressed as Debian ships them) from its --help
text, so the page lists exactly the flags the binary takes.

  packaging/manpage.py BINARY VERSION OUT.6.gz
"""
import gzip
import re
import subprocess
import sys

HEAD = r""".TH WALLHOPPERS 6 "" "WallHoppers {version}" "Games"
.SH NAME
wallhoppers \- one\-touch arcade game in an endless shaft
.SH SYNOPSIS
.B wallhoppers
.RI [ options ]
.SH DESCRIPTION
A bird runs sideways in an endless vertical shaft, bounces off the walls, and every tap kicks it
upward. Spikes and vines grow from the walls; bees, leaves and launcher pens float in the middle;
coin flowers and three power\-ups wait to be taken.
.PP
Without options the game opens a window. A click, a touch, Space or Up is a tap; in the skin shop
Left, Right and the mouse wheel move the row, Enter chooses and Escape closes it; elsewhere Escape
saves and quits. F11 switches full screen on and off.
.SH OPTIONS
"""

TAIL = r""".SH ENVIRONMENT
.TP
.B XDG_DATA_HOME
when an absolute path, the data directory is
.IR $XDG_DATA_HOME/wallhoppers .
.TP
.B HOME
otherwise the data directory is
.IR $HOME/.local/share/wallhoppers .
.TP
.B WALLHOPPERS_RESOURCES
the asset folder, when no
.B \-\-resources
is given.
.SH FILES
.TP
.I /usr/share/wallhoppers/
the pictures, the font and the sounds (found beside the executable's own prefix).
.TP
.I UserDefault.sqlite
in the data directory: the best distances, the coin total and the chosen skin.
.TP
.I wallhoppers.log
in the data directory: every log line of the run, with the two runs before as
.I wallhoppers.log.1
and
.IR wallhoppers.log.2 .
.TP
.I wallhoppers.lock
in the data directory: held while a copy of the game runs on it.
.SH EXIT STATUS
0 after a normal end; 1 when the data directory is in use or cannot be made, when no window can be
opened, or when a file named on the command line (events, dump, screenshot, record) cannot be
written; 2 for a refused flag or replay, no display, no asset folder, no default data directory,
and for an error nothing caught.
"""


def roff(text):
    """Plain text as roff: backslashes and minus signs escaped, no line starting a request."""
    text = text.replace("\\", "\\e").replace("-", "\\-")
    return re.sub(r"^([.'])", r"\\&\1", text)


def options(help_text):
    """(flag, argument, description) per option of the --help text."""
    entries = []
    for line in help_text.splitlines()[1:]:
        # A flag, at most one word of argument after a single space, then the description.
        match = re.match(r"^  (-\S+)(?: (\S+))?(?:\s+(.*))?$", line)
        if match:
            entries.append([match.group(1), match.group(2) or "", match.group(3) or ""])
        elif line.startswith("    ") and entries:
            entries[-1][2] = (entries[-1][2] + " " + line.strip()).strip()
    return entries


def page(help_text, version):
    out = [HEAD.format(version=version)]
    for flag, argument, description in options(help_text):
        out.append(".TP\n")
        out.append("\\fB%s\\fR" % roff(flag) + (" \\fI%s\\fR" % roff(argument) if argument else "") + "\n")
        out.append(roff(description) + "\n")
    out.append(TAIL)
    return "".join(out)


def main():
    binary, version, target = sys.argv[1:4]
    help_text = subprocess.run([binary, "--help"], check=True, capture_output=True, text=True).stdout
    if not options(help_text):
        sys.exit("manpage.py: no options found in the --help text")
    # mtime 0 and no file name: the same text gives the same bytes.
    with open(target, "wb") as raw, gzip.GzipFile(filename="", mode="wb", fileobj=raw, compresslevel=9, mtime=0) as f:
        f.write(page(help_text, version).encode())


if __name__ == "__main__":
    main()
