#!/usr/bin/env bash
# Links and files planted under the names the update writes to: the
# rebuild's temporary file beside each archive (".)2(", also a dangling link
# for an archive the update creates), the work file's name in the current
# directory and in TMPDIR, and the temporary snippet files' names in the
# collection and the current directory. None of their targets may be read
# into, written, created or touched; the update succeeds and gives the
# collection an unplanted run gives. The work directory has a fresh name
# each run.
#
# usage: planted_links.sh BUILD_DIR [FIXTURES_DIR]     (exit 77: skipped)
set -u
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
vrn=$build/vrn

scratch=$(mktemp -d "${TMPDIR:-/tmp}/vplant.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
failures=0
check() {  # WHAT CONDITION...
  local what=$1
  shift
  if "$@"; then echo "ok: $what"; else echo "FAIL: $what"; failures=$((failures + 1)); fi
}
archives() { (cd "$1" && for f in *.VRN; do [ -L "$f" ] || sha256sum "$f"; done); }

bash "$source_dir/demo/make-demo-data.sh" "$vrn" "$scratch/demo" > /dev/null || exit 1
"$vrn" installer "$scratch/demo/PACKET.VRN" -o "$scratch/installer" > /dev/null || exit 1
cp -r "$scratch/demo/collection" "$scratch/reference"
mkdir -p "$scratch/tmp-ref"
TMPDIR=$scratch/tmp-ref VORN_FS_TRACE=$scratch/trace-ref "$scratch/installer" --batch "$scratch/reference" \
  > /dev/null 2>&1 < /dev/null || { echo "the unplanted run fails"; exit 1; }

coll=$scratch/coll
cwd=$scratch/cwd
tmp=$scratch/tmp
victims=$scratch/victims
mkdir -p "$cwd" "$tmp" "$victims"
cp -r "$scratch/demo/collection" "$coll"
# plant LINK NAME: a symbolic link LINK to a victim file of that name with
# old contents and an old time stamp.
plant() {
  printf 'victim %s: must stay as it is\n' "$2" > "$victims/$2"
  touch -d '2001-02-03 04:05:06' "$victims/$2"
  ln -s "$victims/$2" "$1"
}
for a in "$scratch/reference"/*.VRN; do
  name=$(basename "$a" .VRN)
  if [ -e "$coll/$name.VRN" ]; then
    plant "$coll/$name.)2(" "rebuild-$name"
  else
    # An archive the update creates: the link dangles, its target must not appear.
    ln -s "$victims/created-$name" "$coll/$name.)2("
  fi
done
plant "$cwd/VORN9705.DDD" work-file-cwd
plant "$tmp/VORN9705.DDD" work-file-tmp
for n in 0001 0002 0003 0004 0005 0006 0007 0008; do
  plant "$coll/$n.PAS" "snippet-coll-$n"
  plant "$cwd/$n.PAS" "snippet-cwd-$n"
done
before=$(cd "$victims" && stat -c '%n %s %Y' * && sha256sum *)
links_before=$(cd "$cwd" && for f in * ; do readlink "$f"; done; cd "$coll" && for f in *.PAS; do readlink "$f"; done)

(cd "$cwd" && TMPDIR=$tmp VORN_FS_TRACE=$scratch/trace "$scratch/installer" --batch "$coll" \
  > "$scratch/out" 2> "$scratch/err" < /dev/null)
rc=$?
check "the update succeeds with the links planted" test "$rc" = 0 -a ! -s "$scratch/err"
check "no victim is changed, touched or created" test "$before" = "$(cd "$victims" && stat -c '%n %s %Y' * && sha256sum *)"
check "the archives are those of an unplanted run" test "$(archives "$scratch/reference")" = "$(archives "$coll")"
check "the rebuild's temporary names are free again" test -z "$(find "$coll" -name '*.)2(')"
check "the planted work-file and snippet links are left as they were" \
  test "$links_before" = "$(cd "$cwd" && for f in * ; do readlink "$f"; done; cd "$coll" && for f in *.PAS; do readlink "$f"; done)" \
  -a -L "$tmp/VORN9705.DDD"

# The work file lives in a directory made for the run, named afresh each time.
work_ref=$(grep -m1 -o '[^ ]*/VORN9705.DDD' "$scratch/trace-ref")
work=$(grep -m1 -o '[^ ]*/VORN9705.DDD' "$scratch/trace")
work_dir=$(dirname "$work")
check "the work file is in a fresh directory under TMPDIR ($work)" \
  test "$(dirname "$work_dir")" = "$tmp" -a "$work_dir" != "$tmp" \
  -a "$(basename "$work_dir")" != "$(basename "$(dirname "$work_ref")")"
check "the temporary snippet files were written in that directory only" \
  test -z "$(grep -E '^(create|open) .*[0-9]{4}\.PAS$' "$scratch/trace" | grep -v " $work_dir/")"
check "the work directory is gone" test -z "$(find "$tmp" -mindepth 1 -not -name VORN9705.DDD)"

echo "$failures failures"
[ "$failures" = 0 ]
