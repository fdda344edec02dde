#!/usr/bin/python3
"""check_zip.py -- the zip a Windows player unpacks, as they find it: the program, README.txt, the
licence and the notices, every text with Windows line ends (older Notepad shows a text whose lines
end in LF alone as one long line), and README.txt's heading underlined to its full length.

Usage: check_zip.py ZIP...
"""
import os
import re
import sys
import zipfile


def problems(path):
    found = []
    folder = os.path.basename(path)[:-len(".zip")] + "/"
    with zipfile.ZipFile(path) as z:
        names = [n for n in z.namelist() if not n.endswith("/")]
        for expected in ("morvaltrek.exe", "README.txt", "LICENSE.txt"):
            if folder + expected not in names:
                found.append("no %s in the zip's folder %s" % (expected, folder))
        notices = [n for n in names if n.startswith(folder + "licences/")]
        if len(notices) < 4:
            found.append("%d notices in licences/, not 4: %s" % (len(notices), notices))
        for name in names:
            if not name.endswith(".txt"):
                continue
            text = z.read(name)
            if re.search(rb"(?<!\r)\n", text) or re.search(rb"\r(?!\n)", text):
                found.append("%s has a line end other than CR LF" % name)
            if not text.endswith(b"\r\n"):
                found.append("%s does not end its last line" % name)
        if folder + "README.txt" in names:
            lines = z.read(folder + "README.txt").decode("utf-8").split("\r\n")
            if not re.fullmatch("=+", lines[1]) or len(lines[1]) != len(lines[0]):
                found.append("README.txt's underline %r is not as long as its heading %r" % (lines[1], lines[0]))
    return found


def main():
    found = [problem for path in sys.argv[1:] for problem in problems(path)]
    for problem in found:
        print("FAIL: " + problem, file=sys.stderr)
    if found:
        sys.exit(1)
    print("the Windows zip: its texts with CR LF, README.txt's heading underlined: ok")


if __name__ == "__main__":
    main()
