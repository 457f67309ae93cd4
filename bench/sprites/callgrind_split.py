#!/usr/bin/env python3
"""Self instructions of a callgrind output file split into the program's own share and the GL
driver's: prints "<own> <driver> <total>". The driver is every Mesa, LLVM, X and GL library object
and llvmpipe's generated code (no object), and what the C and C++ runtimes do when the driver calls
them (the vertex upload's memcpy, for one); the rest (the executable, the engine or SFML, SDL, the
runtimes called from there) is the program's own."""
import re
import sys

DRIVER = re.compile(r"(dri|gallium|mesa|llvm|LLVM|libGL|libEGL|libgl|libglapi|libX|libxcb|libdrm|"
                    r"libexpat|libz|libzstd|libelf|libsensors|libffi|libwayland|libgbm|\?\?\?)")
LOADER = re.compile(r"(ld-linux|vgpreload|valgrind)")
RUNTIME = re.compile(r"(libc\.so|libstdc\+\+|libm\.so|libgcc_s|libpthread)")


def is_driver(name):
    return name in ("???", "") or bool(DRIVER.search(name.rsplit("/", 1)[-1]))


def main(path):
    names = {}          # "(id)" -> object name, from the name compression
    current = None      # the object of the cost lines that follow
    skip_next = False   # the line after calls= is an inclusive call cost, not self cost
    per_object = {}
    moved = 0           # runtime cost called from the driver, counted as the driver's
    callee = None
    events = None
    with open(path, errors="replace") as f:
        for line in f:
            if line.startswith("events:"):
                events = line.split()[1:]
                continue
            if line.startswith("ob="):
                current = resolve(names, line[3:].strip())
                continue
            if line.startswith(("cob=", "cfi=", "cfl=", "cfn=")):
                if line.startswith("cob="):
                    callee = resolve(names, line[4:].strip())
                continue
            if line.startswith("calls="):
                skip_next = True
                continue
            if line[:1].isdigit() or line[:1] in "+-*":
                if skip_next:
                    skip_next = False
                    parts = line.split()
                    if (len(parts) >= 2 and current is not None and callee is not None and is_driver(current)
                            and RUNTIME.search(callee)):
                        moved += int(parts[1])
                    callee = None
                    continue
                parts = line.split()
                if len(parts) >= 2 and current is not None:
                    per_object[current] = per_object.get(current, 0) + int(parts[1])
    if events and events[0] != "Ir":
        sys.exit("callgrind_split: the first event is not Ir")
    own = driver = 0
    for name, cost in per_object.items():
        if LOADER.search(name):
            continue
        if is_driver(name):
            driver += cost
        else:
            own += cost
    moved = min(moved, own)
    print(own - moved, driver + moved, own + driver)


def resolve(names, text):
    m = re.match(r"\((\d+)\)\s*(.*)", text)
    if not m:
        return text
    key, name = m.group(1), m.group(2)
    if name:
        names[key] = name
    return names.get(key, "???")


if __name__ == "__main__":
    main(sys.argv[1])
