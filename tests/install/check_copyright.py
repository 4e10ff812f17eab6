#!/usr/bin/python3
"""Reads a copyright file as Debian's machine-readable format and checks what a reader of it
relies on: the format's header, every Files paragraph with its copyright and licence, a first
paragraph that covers every file, and the text of every licence that is named without one.

usage: check_copyright.py COPYRIGHT

Run with Debian's own Python, which has python3-debian (scripts/setup installs it). Prints what
is wrong and exits with 1, or exits with 0.
"""

import sys

import debian.copyright


def problems(path):
    with open(path, encoding="utf-8") as source:
        try:
            copyright = debian.copyright.Copyright(source, strict=True)
        except (debian.copyright.Error, ValueError) as error:
            return ["not in the machine-readable format: %s" % error]
    found = []
    files = list(copyright.all_files_paragraphs())
    if not files:
        found.append("no Files paragraph")
    elif files[0].files != ("*",):
        found.append("the first Files paragraph is not 'Files: *'")
    texts = {paragraph.license.synopsis for paragraph in copyright.all_license_paragraphs()
             if paragraph.license.text.strip()}
    for paragraph in files:
        name = " ".join(paragraph.files)
        if not paragraph.copyright:
            found.append("Files: %s has no Copyright" % name)
        if paragraph.license is None:
            found.append("Files: %s has no License" % name)
        elif not paragraph.license.text.strip() and paragraph.license.synopsis not in texts:
            found.append("Files: %s names the licence %s, whose text is nowhere"
                         % (name, paragraph.license.synopsis))
    return found


def main():
    found = problems(sys.argv[1])
    for problem in found:
        print("%s: %s" % (sys.argv[1], problem))
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
