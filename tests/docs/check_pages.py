#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# Copyright the kestova developers
"""The section 3 pages agree with the header and render cleanly.

Installs the build into a throw-away prefix and checks the installed pages:
  - every name of the version script opens a page with "man -M", and that
    page lists the name in NAME and has SYNOPSIS, RETURN VALUE and
    ATTRIBUTES;
  - every declaration in a SYNOPSIS is the header's, whitespace and the
    KESTOVA_API/KESTOVA_NOEXCEPT/KESTOVA_NORETURN macros aside, and every
    name in NAME is declared there;
  - the ATTRIBUTES table names every function of the page, and, once the
    header states thread-safety attributes ("Attributes: VALUE" in a section
    banner for the section, or in a declaration's own comment for it), gives
    each function the header's value; a function the header leaves without
    one is then a failure too;
  - kestova(3) refers to every family page and names every export;
  - .TH carries a date, and no merge left its conflict markers; groff -ww, man --warnings and mandoc -Tlint
    -Wwarning print nothing.

usage: check_pages.py BUILD_DIR CMAKE MANDIR HEADER VERSION_SCRIPT
Exit status 77 (a skip): man, groff or mandoc is missing (outside CI).
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

MACROS = ("KESTOVA_API", "KESTOVA_NOEXCEPT", "KESTOVA_NORETURN")
failures = []


def fail(message):
    failures.append(message)


def normalize(decl):
    """A declaration with the macros, comments and insignificant white space
    removed: "const char *f(int a)" and "const char* f( int a )" agree, but
    "constchar" does not."""
    for macro in MACROS:
        decl = re.sub(r"\b%s\b" % macro, " ", decl)
    decl = re.sub(r"/\*.*?\*/", " ", decl, flags=re.S)
    decl = re.sub(r"\s+", " ", decl).strip()
    decl = re.sub(r" ?([*(),\[\];]) ?", r"\1", decl)
    return decl.rstrip(";")


def declared_name(decl):
    m = re.search(r"(\w+)\s*\(", decl)
    if m:
        return m.group(1)
    m = re.search(r"(\w+)\s*(\[[^]]*\])?\s*;?\s*$", decl)
    return m.group(1) if m else None


def attribute_of(comment):
    for line in comment.splitlines():
        m = re.match(r"\s*(?:/\*|\*)?\s*Attributes:\s*(.*?)\s*(?:\*/)?\s*$", line)
        if m:
            return m.group(1).rstrip(".").strip()
    return None


def read_header(path):
    """{name: normalized declaration}, {function: attribute or None}, and
    whether the header states any attribute at all."""
    text = open(path, encoding="utf-8").read()
    decls, attrs = {}, {}
    section_attr = None
    any_attr = False
    pos = 0
    last_comment = None  # (text, end) of the last comment that is no banner
    token = re.compile(r"/\*.*?\*/|#[^\n]*(?:\\\n[^\n]*)*|[^;/#]*?;|\S", re.S)
    while True:
        m = token.search(text, pos)
        if not m:
            break
        piece = m.group(0)
        pos = m.end()
        if piece.startswith("/*"):
            if re.search(r"-{8,}", piece):  # a section banner
                section_attr = attribute_of(piece)
                last_comment = None
            else:
                last_comment = (piece, m.end())
            if attribute_of(piece):
                any_attr = True
            continue
        if "KESTOVA_API" not in piece or piece.startswith("#"):
            continue
        decl = normalize(piece)
        name = declared_name(decl)
        if name is None:
            fail("header: cannot tell the name of: %s" % piece.strip())
            continue
        decls[name] = decl
        own = None
        if last_comment and text[last_comment[1]:m.start()].strip() == "":
            own = attribute_of(last_comment[0])
        if "(" in decl:
            attrs[name] = own or section_attr
        last_comment = None
    return decls, attrs, any_attr


def version_script_names(path):
    text = re.sub(r"/\*.*?\*/", " ", open(path, encoding="utf-8").read(), flags=re.S)
    names = []
    # Each node: the names between "global:" and "local:" or its "}".
    for part in text.split("global:")[1:]:
        body = re.split(r"local:|}", part, maxsplit=1)[0]
        names += [n.strip() for n in body.split(";") if n.strip()]
    return names


def roff_args(rest):
    args, i = [], 0
    while i < len(rest):
        if rest[i] == " ":
            i += 1
        elif rest[i] == '"':
            j, arg = i + 1, ""
            while j < len(rest):
                if rest[j] == '"':
                    if rest[j + 1:j + 2] == '"':
                        arg += '"'
                        j += 2
                        continue
                    break
                arg += rest[j]
                j += 1
            args.append(arg)
            i = j + 1
        else:
            j = rest.find(" ", i)
            j = len(rest) if j < 0 else j
            args.append(rest[i:j])
            i = j
    return args


def unescape(text):
    text = re.sub(r"\\f[BIRP]", "", text)
    for esc, plain in (("\\-", "-"), ("\\(dq", '"'), ("\\&", ""), ("\\ ", " "),
                       ("\\(ha", "^"), ("\\[aq]", "'"), ("\\e", "\\")):
        text = text.replace(esc, plain)
    return text


def roff_line_text(line):
    """The text a SYNOPSIS line prints, or None for a request without text."""
    m = re.match(r"\.(B|I|BI|IB|BR|RB|IR|RI)\s+(.*)$", line)
    if m:
        args = roff_args(m.group(2))
        return unescape((" " if m.group(1) in ("B", "I") else "").join(args))
    if line.startswith(".") or line.startswith("'"):
        return None
    return unescape(line)


def sections(page_text):
    out, name = {}, None
    for line in page_text.splitlines():
        m = re.match(r'\.SH\s+"?([^"]*)"?\s*$', line)
        if m:
            name = m.group(1)
            out[name] = []
        elif name is not None:
            out[name].append(line)
    return out


def synopsis_declarations(lines):
    texts = []
    for line in lines:
        t = roff_line_text(line)
        if t is not None and not t.lstrip().startswith("#"):
            texts.append(t)
    joined = re.sub(r"/\*.*?\*/", " ", " ".join(texts), flags=re.S)
    return [normalize(d) for d in joined.split(";") if d.strip()]


def name_list(lines):
    text = unescape(" ".join(lines))
    return [n.strip() for n in text.split(" - ", 1)[0].split(",") if n.strip()]


def attribute_table(lines):
    """{function: value} from the ATTRIBUTES table."""
    text = "\n".join(lines)
    m = re.search(r"^\.TS\n(.*?)^\.TE", text, re.S | re.M)
    if not m:
        return None
    table = {}
    rows = re.findall(r"T\{\n(.*?)\nT\}\tThread safety\t(?:T\{\n(.*?)\nT\}|([^\n]*))", m.group(1), re.S)
    for names, block_value, line_value in rows:
        value = re.sub(r"\s+", " ", unescape(block_value or line_value)).strip()
        for fn in re.findall(r"\\fB(\w+)\\fP\(\)", names):
            table[fn] = value
    return table


def quiet_run(argv, what, env=None):
    r = subprocess.run(argv, capture_output=True, text=True, env=env)
    if r.returncode != 0 or r.stderr.strip():
        fail("%s: %s (status %d)" % (what, r.stderr.strip() or "failed", r.returncode))
    return r.stdout


def main():
    build, cmake, mandir, header, script = sys.argv[1:6]
    packages = {"man": "man-db", "groff": "groff", "mandoc": "mandoc"}
    for tool in ("man", "groff", "mandoc"):
        if shutil.which(tool) is None:
            # Status 77 is the test's skip; under CI=true every test must run.
            print("check_pages: %s is missing (Debian: %s; scripts/install-deps installs it)"
                  % (tool, packages[tool]))
            if os.environ.get("CI") == "true":
                print("CI=true: every test must run")
                return 1
            return 77
    decls, header_attrs, header_has_attrs = read_header(header)
    exported = version_script_names(script)

    tmp = tempfile.mkdtemp()
    try:
        prefix = os.path.join(tmp, "prefix")
        subprocess.run([cmake, "--install", build, "--prefix", prefix], check=True,
                       stdout=subprocess.DEVNULL)
        root = os.path.join(prefix, mandir)
        man3 = os.path.join(root, "man3")
        env = dict(os.environ, MANWIDTH="80", LC_ALL="C.UTF-8")

        families = {}  # page file -> names in its NAME line
        overview = ""
        for entry in sorted(os.listdir(man3)):
            path = os.path.join(man3, entry)
            text = open(path, encoding="utf-8").read()
            m = re.match(r"\.so\s+(\S+)\s*$", text)
            if m:
                target = os.path.join(root, m.group(1))
                if not os.path.isfile(target):
                    fail("%s: links to %s, which is not installed" % (entry, m.group(1)))
                continue
            if re.search(r"^(<{7}|={7}|>{7})( |$)", text, re.M):
                fail("%s: holds merge conflict markers" % entry)
            secs = sections(text)
            th = re.search(r"^\.TH\s+(\S+)\s+3\s+\"?(\d{4}-\d{2}-\d{2})\"?", text, re.M)
            if not th:
                fail("%s: .TH has no date" % entry)
            quiet_run(["groff", "-t", "-man", "-ww", "-z", path], "groff on " + entry)
            quiet_run(["mandoc", "-Tlint", "-Wwarning", path], "mandoc on " + entry)
            quiet_run(["man", "--warnings", "-l", path], "man on " + entry, env)
            if entry == "kestova.3":
                overview = text
                continue
            for needed in ("NAME", "SYNOPSIS", "RETURN VALUE", "ERRORS", "ATTRIBUTES", "SEE ALSO"):
                if needed not in secs:
                    fail("%s: no %s section" % (entry, needed))
            if "NAME" not in secs or "SYNOPSIS" not in secs:
                continue
            names = name_list(secs["NAME"])
            families[entry] = names
            page_decls = {}
            for decl in synopsis_declarations(secs["SYNOPSIS"]):
                page_decls[declared_name(decl)] = decl
            for fn, decl in page_decls.items():
                if fn not in decls:
                    fail("%s: SYNOPSIS declares %s, which the header does not" % (entry, fn))
                elif decl != decls[fn]:
                    fail("%s: SYNOPSIS has\n    %s\n  the header has\n    %s" % (entry, decl, decls[fn]))
            for n in names:
                if n not in page_decls:
                    fail("%s: %s is in NAME but not in SYNOPSIS" % (entry, n))
            table = attribute_table(secs.get("ATTRIBUTES", [])) or {}
            for n in names:
                if n in decls and "(" not in decls[n]:
                    continue  # a variable
                if n not in table:
                    fail("%s: ATTRIBUTES has no row for %s" % (entry, n))
                elif header_has_attrs and header_attrs.get(n) is None:
                    fail("header: %s has no Attributes line (its own or its section's)" % n)
                elif header_has_attrs and table[n] != header_attrs[n]:
                    fail("%s: ATTRIBUTES gives %s \"%s\", the header \"%s\""
                         % (entry, n, table[n], header_attrs[n]))

        # The overview maps every family page and names every export.
        for page in families:
            if not re.search(r"^\.BR %s \(3\)" % re.escape(page[:-2]), overview, re.M):
                fail("kestova.3: no entry for the page %s" % page)
        for n in exported:
            if not re.search(r"\b%s\b" % re.escape(n), overview):
                fail("kestova.3: does not name %s" % n)

        listed = {n: page for page, names in families.items() for n in names}
        for n in exported:
            if n not in listed:
                fail("%s: no page lists it in NAME" % n)
            if not os.path.isfile(os.path.join(man3, n + ".3")):
                fail("%s: no page %s.3" % (n, n))
                continue
            out = quiet_run(["man", "--warnings", "-M", root, "3", n], "man " + n, env)
            for heading in ("SYNOPSIS", "RETURN VALUE", "ATTRIBUTES"):
                if heading not in out:
                    fail("man %s: no %s" % (n, heading))
            if not re.search(r"\b%s\b" % re.escape(n), out.split("SYNOPSIS", 1)[-1]):
                fail("man %s: the page does not declare it" % n)
        for n in decls:
            if n not in exported:
                fail("header declares %s, which the version script does not export" % n)
    finally:
        shutil.rmtree(tmp)

    if not header_has_attrs:
        print("check_pages: the header states no Attributes yet; the pages' values were not compared")
    for f in failures:
        print("FAIL " + f)
    if failures:
        return 1
    print("check_pages: %d names, %d family pages: pages match the header and render cleanly"
          % (len(exported), len(families)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
