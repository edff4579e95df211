#!/usr/bin/env bash
# Builds the demo's data from demo/snippets.txt into a directory:
#   OUT/src/NNNN.PAS        snippet texts (CR LF line ends)
#   OUT/src/packet.manifest the manifest of the demo packet (for `vrn pack`)
#   OUT/PACKET.VRN          the demo packet
#   OUT/collection/         the demo collection before the update
# usage: make-demo-data.sh VRN OUT
set -euo pipefail
vrn=$1
out=$2
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$out/src" "$out/collection"

# Writes one snippet text: a small Pascal routine with a comment block.
write_snippet() {  # file title contributor keywords name what
  local file=$1 title=$2 contributor=$3 keywords=$4 name=$5 what=$6
  {
    printf '{ %s }\n' "$title"
    printf '{ Written for the VORN collection demo by %s. }\n' "$contributor"
    printf '{ Keywords: %s }\n\n' "$keywords"
    printf 'unit %s;\n\ninterface\n\n' "$name"
    printf '{ %s%s. }\n' "$(tr '[:lower:]' '[:upper:]' <<<"${what:0:1}")" "${what:1}"
    printf 'procedure %s(var Value: LongInt);\n\nimplementation\n\n' "$name"
    printf 'procedure %s(var Value: LongInt);\nvar\n  I: Integer;\nbegin\n' "$name"
    printf '  { %s }\n' "$what"
    printf '  for I := 1 to %d do\n    Value := Value + I * %d;\n' "${#name}" "${#title}"
    printf 'end;\n\nend.\n'
  } | sed 's/$/\r/' >"$file"
}

n=0
: >"$out/src/packet.manifest"
echo "# file|archive|title|contributor|keywords|date|attribute" >>"$out/src/packet.manifest"
coll_n=0
while IFS='|' read -r kind archive title contributor keywords name what id; do
  case "$kind" in ''|'#'*) continue ;; esac
  if [ "$kind" = packet ]; then
    n=$((n + 1))
    file=$(printf '%04d.PAS' "$n")
    write_snippet "$out/src/$file" "$title" "$contributor" "$keywords" "$name" "$what"
    printf '%s|%s|%s|%s|%s|1997-05-01 12:00:00|32\n' "$file" "$archive" "$title" "$contributor" "$keywords" \
      >>"$out/src/packet.manifest"
  else
    coll_n=$((coll_n + 1))
    dir="$out/src/collection-$coll_n"
    mkdir -p "$dir"
    count=$(find "$out/collection" -maxdepth 1 -name "$archive" -printf x 2>/dev/null | wc -c)
    existing=0
    if [ "$count" -gt 0 ]; then
      existing=$("$vrn" list --json "$out/collection/$archive" | sed -n 's/.*"entryCount": *\([0-9]*\).*/\1/p' | head -n 1)
      existing=${existing:-0}
    fi
    file=$(printf '%04d.PAS' $((existing + 1)))
    write_snippet "$dir/$file" "$title" "$contributor" "$keywords" "$name" "$what"
    printf '\032' >>"$dir/$file"
    "$vrn" add --title "$title" --contributor "$contributor" --keywords "$keywords" \
      --archive-name "$archive" --id "${id:-auto}" --date "1997-04-01 12:00:00" \
      "$out/collection/$archive" "$dir/$file" >/dev/null
  fi
done <"$here/snippets.txt"

"$vrn" pack "$out/src/packet.manifest" --title "VORN DEMO UPDATE : 05/01/97" -o "$out/PACKET.VRN" >/dev/null
