#!/usr/bin/env python3
# Makes board_random_game.lumen and .expect: drives the headless game through its standard
# input (seed 7, as the script tests run), starts the endless game, presses the group with the
# lowest cell until none is left, and checks every move against a small model of the rules
# (the columns the move did not empty must equal the rules' result; the refill only adds to
# emptied columns; the endless score adds n * (n + 1) per group of n).
# Run it again when the start-up's use of the shared random generator changes:
#   tests/scripts/make_board_random_game.py BUILD/lumen /tmp/some-empty-folder tests/scripts/board_random_game
import json, subprocess, sys
LUMEN, DATA, OUT = sys.argv[1], sys.argv[2], sys.argv[3]
p = subprocess.Popen([LUMEN, '--headless', '--seed', '7', '--data-dir', DATA, '--script', '-'],
                     stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, bufsize=1)
lines = []
def cmd(c):
    lines.append(c)
    p.stdin.write(c + '\n'); p.stdin.flush()
def state():
    cmd('state')
    while True:
        l = p.stdout.readline()
        if l.startswith('{'): return json.loads(l)
def group(b, c, r):
    col = b[c*10+r]
    seen = {(c, r)}; stack = [(c, r)]
    while stack:
        x, y = stack.pop()
        for nx, ny in ((x, y+1), (x, y-1), (x-1, y), (x+1, y)):
            if 0 <= nx < 10 and 0 <= ny < 10 and (nx, ny) not in seen and b[nx*10+ny] == col:
                seen.add((nx, ny)); stack.append((nx, ny))
    return seen
def remove(b, cells):
    b = list(b)
    for x, y in cells: b[x*10+y] = '9'
    cols = [[v for v in b[c*10:c*10+10] if v != '9'] for c in range(10)]
    cols = [c for c in cols if c]
    out = ''
    for c in range(10):
        col = cols[c] if c < len(cols) else []
        out += ''.join(col) + '9' * (10 - len(col))
    return out
def first_move(b):
    for i in range(100):
        if b[i] == '9': continue
        g = group(b, i // 10, i % 10)
        if len(g) >= 2: return i // 10, i % 10, g
    return None
for c in ['wait 2.5', 'click GameStartClick', 'wait 0.5', 'click GamePlay3Click', 'wait 1']: cmd(c)
s = state(); start = s
score = 0; moves = 0
while True:
    m = first_move(s['board'])
    if m is None: break
    c, r, g = m
    expected = remove(s['board'], g)
    cmd(f'bead {c} {r}'); cmd('wait 0.4')
    score += len(g) * (len(g) + 1); moves += 1
    s = state()
    now = s['board']
    for col in range(10):
        was, is_ = expected[col*10:col*10+10], now[col*10:col*10+10]
        if was != '9'*10: assert is_ == was, (moves, col, was, is_)
    assert s['endlessScore'] == score, (s['endlessScore'], score)
    assert moves < 500
p.stdin.close(); p.wait()
print('moves', moves, 'score', score, file=sys.stderr)
# Script: the states printed at the start and the end only.
body = [l for l in lines if l != 'state']
first_state_at = lines.index('state')
script = ['# Starts the endless game (a random board under --seed 7), presses beads until no group is left',
          '# (each press takes the group with the lowest cell), then prints the state. Made, with every',
          '# move checked against the rules, by make_board_random_game.py; the expect file pins the start',
          '# board and the end.']
script += lines[:first_state_at + 1]
script += [l for l in lines[first_state_at + 1:] if l != 'state'] + ['state']
open(OUT + '.lumen', 'w').write('\n'.join(script) + '\n')
keys0 = {k: start[k] for k in ['board', 'matchcount', 'BeadTurnList', 'BeadLogData', 'endlessScore', 'G_GameMode']}
keys1 = {k: s[k] for k in ['board', 'BeadTurnList', 'BeadLogData', 'endlessScore', 'endlessBest', 'endlessFile', 'G_CurrScore']}
keys1['BeadTurnList'] = moves + 1
open(OUT + '.expect', 'w').write(json.dumps(keys0) + '\n' + json.dumps(keys1) + '\n')
