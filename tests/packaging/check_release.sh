#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Copyright the kestova developers
# scripts/release refuses what must not be released, before it changes
# anything, and makes a release of the rest: a dirty work tree (a changed or an untracked file), a NEWS.md
# without a dated entry for the version, a version not above the last
# release tag or tagged already, a version that is no MAJOR.MINOR.PATCH.
# Each case runs in a scratch repository that holds the script and the
# files it reads.
# usage: check_release.sh SOURCE_DIR
set -euo pipefail
src=$1
. "$src/tests/support/missing_tool.sh"
command -v git > /dev/null 2>&1 || skip_or_fail release_refusals git
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export GIT_AUTHOR_NAME=test GIT_AUTHOR_EMAIL=test@example.invalid
export GIT_COMMITTER_NAME=test GIT_COMMITTER_EMAIL=test@example.invalid
export GIT_CONFIG_GLOBAL=/dev/null GIT_CONFIG_NOSYSTEM=1

# repo DIR NEWS_HEADING: a repository with the release script, version
# 0.2.0, a tag v0.2.0 and NEWS.md's newest entry under NEWS_HEADING.
repo() {
  mkdir -p "$1/scripts" "$1/debian"
  cp "$src/scripts/release" "$1/scripts/"
  printf 'project(kestova VERSION 0.2.0 LANGUAGES C)\n' > "$1/CMakeLists.txt"
  printf '# kestova\n\n%s\n\n- A change.\n\n## 0.2.0 (2027-01-02)\n\n- The last release.\n' "$2" > "$1/NEWS.md"
  printf 'kestova (0.2.0-1) unstable; urgency=medium\n\n  * New upstream release.\n\n -- t <t@example.invalid>  Sat, 02 Jan 2027 10:00:00 +0000\n' > "$1/debian/changelog"
  printf 'Maintainer: t <t@example.invalid>\n' > "$1/debian/control"
  git -C "$1" init -q
  git -C "$1" add .
  git -C "$1" commit -q -m start
  git -C "$1" tag -a -m 0.2.0 v0.2.0
}

status=0
n=0
# refuses WHAT NEWS_HEADING VERSION PREPARE MESSAGE: in a fresh repository
# with NEWS_HEADING, after the shell command PREPARE, scripts/release
# VERSION fails, saying MESSAGE, and leaves the commits and the files as
# they were, tags included.
refuses() {
  local dir=$tmp/$((n += 1)) got=0
  repo "$dir" "$2"
  (cd "$dir" && eval "$4")
  local before after
  before=$(cd "$dir" && git rev-parse HEAD && git tag -l && git status --porcelain && cat CMakeLists.txt debian/changelog)
  (cd "$dir" && scripts/release "$3") > "$dir.out" 2>&1 || got=$?
  after=$(cd "$dir" && git rev-parse HEAD && git tag -l && git status --porcelain && cat CMakeLists.txt debian/changelog)
  if [ $got -eq 0 ]; then
    echo "FAIL: $1: release $3 goes ahead"; cat "$dir.out"; status=1
  elif ! grep -qF -e "$5" "$dir.out"; then
    echo "FAIL: $1: release $3 fails without saying \"$5\":"; cat "$dir.out"; status=1
  elif [ "$before" != "$after" ]; then
    echo "FAIL: $1: release $3 refused but changed the repository"; status=1
  else
    echo "ok: $1: $(head -n 1 "$dir.out")"
  fi
}

dated='## 0.3.0 (2027-01-04)'
refuses "a changed file" "$dated" 0.3.0 'echo "- More." >> NEWS.md' "uncommitted or untracked files"
refuses "an untracked file" "$dated" 0.3.0 'touch stray.c' "uncommitted or untracked files"
refuses "a staged file" "$dated" 0.3.0 'echo x > new.c && git add new.c' "uncommitted or untracked files"
refuses "an undated entry" '## 0.3.0' 0.3.0 : "NEWS.md has no dated entry for 0.3.0"
refuses "only an Unreleased part" '## Unreleased' 0.3.0 : "NEWS.md has no dated entry for 0.3.0"
refuses "the date of another version only" '## 0.3.1 (2027-01-04)' 0.3.0 : "NEWS.md has no dated entry for 0.3.0"
refuses "a date that is none" '## 0.3.0 (2027-02-30)' 0.3.0 : "which is no date"
refuses "the last release's version" "$dated" 0.2.0 : "the tag v0.2.0 exists already"
refuses "a version below the last release" '## 0.1.9 (2027-01-04)' 0.1.9 : "0.1.9 is not above the last release, v0.2.0"
refuses "a version below by its numbers, above as text" '## 0.9.0 (2027-01-04)' 0.9.0 \
  'git tag -a -m 0.10.0 v0.10.0' "0.9.0 is not above the last release, v0.10.0"
refuses "no version" "$dated" 0.3 : "0.3 is no version MAJOR.MINOR.PATCH"
refuses "a version with a leading zero" "$dated" 0.03.0 : "is no version MAJOR.MINOR.PATCH"

# goes_ahead WHAT CHANGELOG_TOP EXPECTED_TOP: with a dated entry for 0.3.0
# and debian/changelog's newest entry CHANGELOG_TOP (none: empty), release
# 0.3.0 sets the version, leaves EXPECTED_TOP as the newest changelog line,
# commits that as "Release 0.3.0", runs scripts/dist on the commit (here a
# stand-in that records how it was run and writes the tarball) and tags
# the commit v0.3.0, annotated, unsigned (no signing key).
goes_ahead() {
  local dir=$tmp/$((n += 1)) got=0
  repo "$dir" "$dated"
  cat > "$dir/scripts/dist" <<'DIST'
#!/bin/sh
set -eu
echo "$@" > dist.args
git rev-parse HEAD >> dist.args
mkdir -p "$1"
echo tarball > "$1/kestova-0.3.0.tar.gz"
echo "sum  kestova-0.3.0.tar.gz" > "$1/kestova-0.3.0.tar.gz.sha256"
DIST
  chmod +x "$dir/scripts/dist"
  if [ -n "$2" ]; then
    printf '%s\n\n  * Begun.\n\n -- t <t@example.invalid>  Sun, 03 Jan 2027 10:00:00 +0000\n\n' "$2" |
      cat - "$dir/debian/changelog" > "$dir/cl" && mv "$dir/cl" "$dir/debian/changelog"
  fi
  printf 'dist.args\n' > "$dir/.gitignore"
  git -C "$dir" add . && git -C "$dir" commit -q -m "before 0.3.0"
  (cd "$dir" && scripts/release 0.3.0 "$dir.dist") > "$dir.out" 2>&1 || got=$?
  local problem=
  [ $got -eq 0 ] || problem="release exits $got"
  [ -n "$problem" ] || grep -qx 'project(kestova VERSION 0.3.0 LANGUAGES C)' "$dir/CMakeLists.txt" ||
    problem="CMakeLists.txt: $(cat "$dir/CMakeLists.txt")"
  [ -n "$problem" ] || [ "$(head -n 1 "$dir/debian/changelog")" = "$3" ] ||
    problem="debian/changelog begins: $(head -n 1 "$dir/debian/changelog")"
  [ -n "$problem" ] || [ "$(sed -n '/^ -- /{p;q}' "$dir/debian/changelog" | sed 's/.*>  //')" != "Sun, 03 Jan 2027 10:00:00 +0000" ] ||
    problem="the changelog entry keeps its old date"
  [ -n "$problem" ] || [ "$(git -C "$dir" log -1 --format=%s)" = "Release 0.3.0" ] ||
    problem="last commit: $(git -C "$dir" log -1 --format=%s)"
  [ -n "$problem" ] || [ -z "$(git -C "$dir" status --porcelain)" ] || problem="files left uncommitted: $(git -C "$dir" status --porcelain)"
  [ -n "$problem" ] || [ "$(git -C "$dir" cat-file -t v0.3.0 2> /dev/null)" = tag ] || problem="no annotated tag v0.3.0"
  [ -n "$problem" ] || [ "$(git -C "$dir" rev-parse 'v0.3.0^{commit}')" = "$(git -C "$dir" rev-parse HEAD)" ] ||
    problem="v0.3.0 is not the release commit"
  [ -n "$problem" ] || [ "$(cat "$dir/dist.args")" = "$(printf '%s HEAD\n%s' "$dir.dist" "$(git -C "$dir" rev-parse HEAD)")" ] ||
    problem="scripts/dist ran as: $(cat "$dir/dist.args" 2> /dev/null)"
  if [ -n "$problem" ]; then
    echo "FAIL: $1: $problem"; cat "$dir.out"; status=1
  else
    echo "ok: $1: $(tail -n 2 "$dir.out" | head -n 1)"
  fi
}
goes_ahead "a release with a new changelog entry" "" "kestova (0.3.0-1) unstable; urgency=medium"
goes_ahead "a release of a begun changelog entry" "kestova (0.3.0-1) UNRELEASED; urgency=medium" \
  "kestova (0.3.0-1) unstable; urgency=medium"
exit $status
