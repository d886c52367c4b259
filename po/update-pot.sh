#!/usr/bin/env bash
# Extracts every player-visible text into po/lumen.pot and merges it into the translations:
# the texts marked in the sources (N_ and the scene builders' text arguments) and the clear
# messages of the shipped stage files, each with its numbers made {0}, {1}, ... (the template
# the game looks up). Run after changing a visible text, then translate what msgmerge marks.
set -euo pipefail
cd "$(dirname "$0")/.."

sources=$(ls app/*.cpp app/*.h stages/*.cpp services/*.cpp | sort)
keywords=(-kN_ -klabel:3 -ktextButton:4 -kiconButton:8 -ksetLabel:2 -ksetMessage:1 -kaddLabel:3 -ktoggleRow:4)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# shellcheck disable=SC2086
xgettext --from-code=UTF-8 --language=C++ --no-wrap --add-comments=TRANSLATORS: \
  --package-name=lumen --msgid-bugs-address=lumen@example.org \
  "${keywords[@]}" -o "$tmp/code.pot" $sources 2>"$tmp/warnings"
# Empty texts ("" clears a label) are the only warnings expected.
grep -v -e 'Empty msgid' -e 'gettext("") returns' -e 'meta information' "$tmp/warnings" >&2 || true
sed -i 's/charset=CHARSET/charset=UTF-8/' "$tmp/code.pot"
# The header is the catalogue's own entry: without the places of those empty texts.
python3 - "$tmp/code.pot" <<'PY'
import sys
path = sys.argv[1]
entries = open(path, encoding='utf-8').read().split('\n\n')
for i, entry in enumerate(entries):
    lines = entry.split('\n')
    if 'msgid ""' in lines and lines[lines.index('msgid ""') + 1] == 'msgstr ""':
        entries[i] = '\n'.join(l for l in lines if not l.startswith('#:'))
open(path, 'w', encoding='utf-8').write('\n\n'.join(entries))
PY
# Texts without a letter (numbers, signs) are never translated.
msggrep --no-wrap --msgid -E -e '[A-Za-z]' -o "$tmp/code.pot" "$tmp/code.pot"

python3 - "$tmp/stages.pot" assets/BeadListData_S.xml assets/BeadListData_B.xml <<'PY'
import re, sys, xml.etree.ElementTree as ET
number = re.compile(r'\d+(?:,\d{3}(?!\d))*')
def template(text):
    count = iter(range(1000))
    return number.sub(lambda m: '{%d}' % next(count), text)
seen = {}
for path in sys.argv[2:]:
    for stage in ET.parse(path).getroot().iter('Stage'):
        text = stage.get('ClearFlag') or ''
        if text: seen.setdefault(template(text), path)
def quote(s): return '"' + s.replace('\\', '\\\\').replace('"', '\\"') + '"'
with open(sys.argv[1], 'w', encoding='utf-8') as out:
    out.write('msgid ""\nmsgstr ""\n"Content-Type: text/plain; charset=UTF-8\\n"\n\n')
    for text, path in sorted(seen.items()):
        out.write('#. A stage clear message; {N} are its numbers.\n#: %s\nmsgid %s\nmsgstr ""\n\n' % (path, quote(text)))
PY

# The menu entry's name, generic name, comment and keywords, and the AppStream summary and
# description (the ITS rules of the appstream package): msgfmt --desktop and --xml merge their
# translations back at build time.
xgettext --from-code=UTF-8 --no-wrap --language=Desktop -o "$tmp/desktop.pot" packaging/io.github.lumen.Lumen.desktop
xgettext --from-code=UTF-8 --no-wrap -o "$tmp/metainfo.pot" packaging/io.github.lumen.Lumen.metainfo.xml

msgcat --no-wrap --use-first -o po/lumen.pot "$tmp/code.pot" "$tmp/stages.pot" "$tmp/desktop.pot" "$tmp/metainfo.pot"
for po in po/*.po; do
  [ -e "$po" ] && msgmerge --quiet --no-wrap --update --backup=none "$po" po/lumen.pot
done
echo "po/lumen.pot: $(grep -c '^msgid ' po/lumen.pot) entries (with the header)"
